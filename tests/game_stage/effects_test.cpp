// The background transition, the screen effects and the CG overlay.
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "stage_fixture.h"

namespace stage_test {
namespace {

using Effects = StageTest;

TEST_F(Effects, TransitionFramesCountTenthsOfASecond) {
  struct Case {
    int duration, sleepMs;
    double frames;
  };
  for (const Case c : {Case{10, 30, 33}, Case{2, 15, 13}, Case{10, 0, 1000}, Case{0, 30, 0}}) {
    frameSleepMs = c.sleepMs;
    StartAttackEffect(kRedPicture, 3, c.duration);
    EXPECT_DOUBLE_EQ(transitionFrames, c.frames) << c.duration << " at " << c.sleepMs;
    EXPECT_EQ(transitionMode, 3);
    EXPECT_STREQ(transitionName, kRedPicture);
    EXPECT_GT(transitionPicture, 0);
    EXPECT_GT(transitionCover, 0);
  }
  // Mode 1 keeps the frame count.
  StartAttackEffect(kRedPicture, 1, 99);
  EXPECT_DOUBLE_EQ(transitionFrames, 0);
}

TEST_F(Effects, RightSlideFinishesOnceAfter33Frames) {
  StartAttackEffect(kRedPicture, 3, 10);
  int finished = -1;
  for (int frame = 1; frame <= 60; ++frame) {
    DrawBackgroundTransition();
    if (transitionDone && finished < 0) finished = frame;
  }
  EXPECT_EQ(finished, 34);   // 33 moves after the first frame at offset 0
  EXPECT_DOUBLE_EQ(transitionOffsetX, 1920);
  int diagnostics = 0;
  for (const std::string& p : prints_) diagnostics += p.rfind("wait time: 30 finish time: ", 0) == 0;
  EXPECT_EQ(diagnostics, 1);
}

// A duration shorter than one frame (0, a missing field, or negative)
// uncovers the picture in the first frame, with finite offsets.
TEST_F(Effects, SubFrameDurationUncoversAtOnce) {
  UseScreen(192, 108);
  struct Case {
    int mode;
    double offX, offY;
  };
  for (int duration : {0, -3}) {
    for (const Case c : {Case{2, -192, 0}, Case{3, 192, 0}, Case{4, 0, -108}, Case{5, 0, 108}}) {
      StartAttackEffect(kRedPicture, c.mode, duration);
      ClearBack();
      DrawBackgroundTransition();
      ASSERT_TRUE(std::isfinite(transitionOffsetX) && std::isfinite(transitionOffsetY));
      EXPECT_DOUBLE_EQ(transitionOffsetX, c.offX) << "mode " << c.mode;
      EXPECT_DOUBLE_EQ(transitionOffsetY, c.offY) << "mode " << c.mode;
      for (auto [x, y] : {std::pair{0, 0}, std::pair{96, 54}, std::pair{191, 107}})
        EXPECT_EQ(Pixel(x, y), kRed) << "mode " << c.mode << " at " << x << "," << y;
      EXPECT_EQ(transitionDone, c.mode == 3);
    }
  }
}

TEST_F(Effects, MidSlideShowsCoverAndPicture) {
  UseScreen(192, 108);
  StartAttackEffect(kRedPicture, 3, 10);   // 33 frames
  ClearBack();
  for (int i = 0; i < 17; ++i) DrawBackgroundTransition();   // offset 192 / 33 x 16 = 93.09
  EXPECT_EQ(Pixel(92, 50), kRed);
  EXPECT_EQ(Pixel(94, 50), kBlack);
}

// Every slide starts with the cover over the whole screen, whatever the one
// before it left: a second slide in the same or the other direction moves
// again. Checked by the frames drawn on a 192 x 108 screen, 33 frames a slide.
TEST_F(Effects, EachSlideStartsCovered) {
  UseScreen(192, 108);
  struct Case {
    const char* name;
    int firstMode, secondMode;
    int coverX, pictureX;   // columns of cover and new picture after 17 frames
  };
  const Case cases[] = {
      {"right, right", 3, 3, 94, 92},   // cover from x 93.09 on
      {"right, left", 3, 2, 97, 99},    // cover up to x 98.9
      {"left, right", 2, 3, 94, 92},
      {"left, left", 2, 2, 97, 99},
  };
  for (const Case& c : cases) {
    ResetAreaGlobals();
    StartAttackEffect(kRedPicture, c.firstMode, 10);
    for (int i = 0; i < 40; ++i) DrawBackgroundTransition();

    StartAttackEffect(kWhitePicture, c.secondMode, 10);
    ClearBack();
    DrawBackgroundTransition();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{96, 54}, std::pair{191, 107}})
      EXPECT_EQ(Pixel(x, y), kBlack) << c.name << " first frame at " << x << "," << y;
    for (int i = 1; i < 17; ++i) DrawBackgroundTransition();
    EXPECT_EQ(Pixel(c.coverX, 50), kBlack) << c.name;
    EXPECT_EQ(Pixel(c.pictureX, 50), kWhite) << c.name;
    for (int i = 17; i < 40; ++i) DrawBackgroundTransition();
    EXPECT_EQ(Pixel(96, 54), kWhite) << c.name << " after the slide";
  }
}

// A transition without motion shows its picture uncovered, at the start of a
// run as after any slide; the slide after it starts covered again.
TEST_F(Effects, TransitionWithoutMotionShowsThePicture) {
  UseScreen(192, 108);
  for (int before : {1, 2, 3}) {
    ResetAreaGlobals();
    if (before != 1) {
      StartAttackEffect(kWhitePicture, before, 10);
      for (int i = 0; i < 40; ++i) DrawBackgroundTransition();
    }
    StartAttackEffect(kRedPicture, 0, 10);
    for (int frame = 0; frame < 3; ++frame) {
      ClearBack();
      DrawBackgroundTransition();
      for (auto [x, y] : {std::pair{0, 0}, std::pair{96, 54}, std::pair{191, 107}})
        EXPECT_EQ(Pixel(x, y), kRed) << "after mode " << before << " frame " << frame;
    }
  }
  StartAttackEffect(kWhitePicture, 3, 10);
  ClearBack();
  DrawBackgroundTransition();
  EXPECT_EQ(Pixel(96, 54), kBlack);
}

// A transition without motion shows no cover whatever the window size does
// while it is drawn (the settings screen opened from the story changes it).
TEST_F(Effects, TransitionWithoutMotionStaysUncoveredWhenTheWindowChanges) {
  struct Case {
    int fromWidth, fromHeight, toWidth, toHeight;
  };
  const Case cases[] = {{960, 540, 1280, 720}, {960, 540, 1920, 1080}, {1280, 720, 1920, 1080},
                        {1920, 1080, 960, 540}};
  for (const int mode : {0, 6}) {   // 6 names no slide either
    for (const Case c : cases) {
      const std::string name = "mode " + std::to_string(mode) + ", " + std::to_string(c.fromWidth) + " to " +
                               std::to_string(c.toWidth);
      UseScreen(c.fromWidth, c.fromHeight);
      ResetAreaGlobals();
      StartAttackEffect(kRedPicture, mode, 10);
      for (int i = 0; i < 3; ++i) DrawBackgroundTransition();
      ASSERT_EQ(SetScreenMode(c.toWidth, c.toHeight, 32, 60), 0) << name;
      game_env::SetScreenScale(c.toWidth, c.toHeight);
      for (int frame = 0; frame < 3; ++frame) {
        ClearBack();
        DrawBackgroundTransition();
        const int w = c.toWidth, h = c.toHeight;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w / 2, h / 2}, std::pair{w * 3 / 4, h / 2},
                            std::pair{w - 1, 0}, std::pair{w - 1, h - 1}})
          EXPECT_EQ(Pixel(x, y), kRed) << name << ", frame " << frame << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Effects, ResetLeavesABlackCoverAndNoPicture) {
  StartAttackEffect(kRedPicture, 3, 10);
  const GraphHandle picture = transitionPicture;
  ResetBackgroundTransition();
  EXPECT_EQ(transitionMode, 1);
  EXPECT_STREQ(transitionName, "");
  EXPECT_EQ(transitionPicture, -1);
  EXPECT_GT(transitionCover, 0);
  EXPECT_EQ(GetGraphDimensions(picture, nullptr, nullptr), -1);
}

TEST_F(Effects, FiltersNameTheTransitionNull) {
  for (int which = 0; which < 3; ++which) {
    ResetAreaGlobals();
    CopyBounded(transitionName, "black");
    if (which == 0) pastFlag = true;
    if (which == 1) overlayEffect = kEffectBlue;
    if (which == 2) overlayEffect = kEffectPast;
    DrawOverlayEffects();
    EXPECT_STREQ(transitionName, "null") << which;
  }
  ResetAreaGlobals();
  EXPECT_FALSE(IsScreenFilterActive());
  for (bool* flag : {&pastFlag, &blueFlag, &runFlag, &armourHudOn}) {
    *flag = true;
    EXPECT_TRUE(IsScreenFilterActive());
    *flag = false;
  }
}

TEST_F(Effects, RunningLinesAlternateEvery200Ms) {
  runFlag = true;
  runSwitchTime = GetMillisecondCounter();
  const int times[] = {0, 150, 201, 350, 401, 402, 700};
  const int frames[] = {0, 0, 1, 1, 1, 0, 1};
  int previous = 0;
  for (int i = 0; i < 7; ++i) {
    kit::test::AdvanceClock(times[i] - previous);
    previous = times[i];
    DrawOverlayEffects();
    EXPECT_EQ(runFrame, frames[i]) << "at " << times[i] << " ms";
  }
}

TEST_F(Effects, BloodRisesFor26FramesAndFadesOver85) {
  overlayEffect = kEffectBlood;
  scriptWait = true;
  int turned = -1, ended = -1;
  for (int frame = 1; frame <= 200 && ended < 0; ++frame) {
    DrawOverlayEffects();
    if (flashStep < 0 && turned < 0) turned = frame;
    if (overlayEffect == kEffectNone) ended = frame;
    if (ended < 0) {
      EXPECT_TRUE(scriptWait) << frame;
    }
  }
  EXPECT_EQ(turned, 26);
  EXPECT_EQ(ended, 25 + 85);
  EXPECT_FALSE(scriptWait);
}

TEST_F(Effects, TimePassedSweepsInAndOut) {
  UseScreen(192, 108);
  struct Case {
    const char* file;
    const char* name;
    bool shown;   // a new background comes up under the disc
  };
  // Two wipes with pictures in a row, then the spellings of "no picture".
  for (const Case c : {Case{kRedPicture, kRedPicture, true}, Case{kWhitePicture, kWhitePicture, true},
                       Case{"nul", "null", false}, Case{"", "null", false}, Case{"nullx", "nullx", false}}) {
    ClearSpriteSlots();
    StartTimePassedEffect(c.file);
    EXPECT_STREQ(timePassedName, c.name);
    EXPECT_TRUE(scriptWait);
    EXPECT_EQ(overlayEffect, kEffectTimePassed);
    int changed = -1, over = -1;
    for (int frame = 1; frame <= 201; ++frame) {
      DrawOverlayEffects();
      if (timePassedPhase == 1 && changed < 0) changed = frame;
      if (!timePassedOn && over < 0) over = frame;
    }
    EXPECT_EQ(changed, 100) << c.file;
    EXPECT_EQ(over, 200) << c.file;
    EXPECT_FALSE(scriptWait);
    EXPECT_EQ(overlayEffect, kEffectNone);   // cleared in frame 201
    EXPECT_EQ(spriteSlots[0].slot, c.shown ? 1 : 0) << c.file;
    if (c.shown) {
      EXPECT_STREQ(charaImages[0].file, c.file);
    }
  }
}

// The wipe as the window shows it, frame by frame from its start to its
// end, against the same frames drawn with the disc made as a draw target of
// twice the window's diagonal plus 10 on each side, around the disc's
// centre: the same pixels, over a backdrop of two colours, in windows of
// even and odd sizes, under the past filter's blend, in a wipe that follows
// one the quick return's replay played, and in a window made larger (its
// corners then beyond the disc) or smaller while the wipe runs.
TEST_F(Effects, TimePassedWipeShowsTheDiscOfTheWindowDiagonal) {
  struct Case {
    const char* what;
    int width, height;     // at the wipe's start
    int width2, height2;   // from frame 60 on
    bool past, afterReplayedWipe;
  };
  const Case cases[] = {
      {"even", 192, 108, 192, 108, false, false},
      {"odd", 191, 107, 191, 107, false, false},
      {"past filter", 192, 108, 192, 108, true, false},
      {"after a replayed wipe", 160, 90, 160, 90, false, true},
      {"grown", 96, 54, 400, 300, false, false},
      {"shrunk", 400, 300, 97, 55, false, false},
  };
  const auto backdrop = [] {
    SetBlendMode(0, 255);
    SetDrawBrightness(255, 255, 255);
    DrawFilledRectangle(0, 0, screenWidth, screenHeight, GetColorValue(255, 255, 255));
    DrawFilledRectangle(0, 0, screenWidth / 3, screenHeight, GetColorValue(40, 160, 220));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseScreen(c.width, c.height);
    ResetEffectsState();
    pastFlag = c.past;
    if (c.afterReplayedWipe) {
      StartTimePassedEffect("null");
      FinishHeldEffects();
    }
    StartTimePassedEffect("null");
    const int r = static_cast<int>(std::sqrt(1.0 * c.width * c.width + 1.0 * c.height * c.height));
    const int reference = CreateDrawTargetGraph(2 * (r + 10), 2 * (r + 10), 1);
    ASSERT_GT(reference, 0);
    ASSERT_EQ(SetDrawTarget(reference), 0);
    SetBlendMode(0, 255);
    SetDrawBrightness(255, 255, 255);
    DrawCircleShape(r + 10, r + 10, r, GetColorValue(10, 10, 10), 1, 1);
    SetDrawTarget(kBackScreen);
    int differing = 0, dark = 0;
    for (int frame = 1; frame < 200; ++frame) {   // the wipe ends in frame 200
      if (frame == 60 && c.width2 != c.width) {
        SetScreenMode(c.width2, c.height2, 32, 60);
        game_env::SetScreenScale(c.width2, c.height2);
      }
      const auto wipe = std::tuple{timePassedPhase, timePassedSweep, timePassedStart};
      backdrop();
      DrawOverlayEffects();
      const kit::test::Picture shown = kit::test::BackScreen();
      // The same frame again, with the reference disc in its place.
      std::tie(timePassedPhase, timePassedSweep, timePassedStart) = wipe;
      const GraphHandle disc = std::exchange(timePassedCircle, reference);
      backdrop();
      DrawOverlayEffects();
      timePassedCircle = disc;
      differing += shown.pixels != kit::test::BackScreen().pixels;
      dark += shown.At(screenWidth * 3 / 4, screenHeight / 2) != kWhite;
    }
    EXPECT_TRUE(timePassedOn);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 50);   // the disc was drawn
  }
  // Another effect already running keeps its code.
  UseScreen(192, 108);
  overlayEffect = kEffectBlood;
  StartTimePassedEffect("null");
  EXPECT_EQ(overlayEffect, kEffectBlood);
}

TEST_F(Effects, TimePassedDiscCoversTheSweptSector) {
  UseScreen(192, 108);
  StartTimePassedEffect("null");
  SetBlendMode(0, 255);
  for (int i = 0; i < 50; ++i) {   // sweep 0..50%: the right half
    ClearBack();
    DrawFilledRectangle(0, 0, 192, 108, GetColorValue(255, 255, 255));
    DrawOverlayEffects();
  }
  EXPECT_EQ(Pixel(150, 54), 0xFF0A0A0Au);
  EXPECT_EQ(Pixel(40, 54), kWhite);
}

TEST_F(Effects, CgFadesInAndCrossFades) {
  UseScreen(192, 108);
  ControlCgOverlay(kCgA);
  cgOverlayOn = true;
  EXPECT_EQ(cgCurrentLayer, 1);
  int frames = 0;
  while (cgLayers[1].alpha < 255 && frames < 100) {
    DrawCgOverlay();
    ++frames;
  }
  EXPECT_EQ(frames, 51);
  ClearBack();
  DrawCgOverlay();
  EXPECT_EQ(Pixel(50, 50), kRed);

  ControlCgOverlay(kCgB);
  EXPECT_EQ(cgCurrentLayer, 0);
  EXPECT_EQ(cgLayers[1].mode, 2);
  frames = 0;
  while (cgLayers[0].alpha < 255 && frames < 100) {
    DrawCgOverlay();
    ++frames;
  }
  EXPECT_EQ(frames, 51);
  EXPECT_EQ(cgLayers[1].alpha, 0);
  EXPECT_EQ(cgLayers[1].mode, 2);
  ClearBack();
  DrawCgOverlay();
  EXPECT_TRUE(cgOverlayOn);
  EXPECT_EQ(Pixel(50, 50), kBlue);

  // "stop" fades the newest out onto the black backdrop.
  ControlCgOverlay("stop");
  for (int i = 0; i < 60; ++i) DrawCgOverlay();
  EXPECT_EQ(Pixel(50, 50), kBlack);
  EXPECT_TRUE(cgOverlayOn);

  ClearCgLayers();
  EXPECT_FALSE(cgOverlayOn);
  EXPECT_EQ(cgLayers[0].mode, 0);
  EXPECT_EQ(cgLayers[1].picture, 0);
  EXPECT_STREQ(cgLayers[0].name, "");
}

// Two CGs with no frame between them (the quick return's replay): the
// first is never drawn and the newest is what shows.
TEST_F(Effects, ACgReplacedBeforeItsFirstFrameNeverShows) {
  UseScreen(192, 108);
  ControlCgOverlay(kCgA);
  ControlCgOverlay(kCgB);
  cgOverlayOn = true;
  EXPECT_EQ(cgLayers[1].mode, 2);
  int framesWithTheFirst = 0;
  for (int i = 0; i < 60; ++i) {
    ClearBack();
    DrawCgOverlay();
    framesWithTheFirst += cgLayers[1].alpha != 0;
  }
  EXPECT_EQ(framesWithTheFirst, 0);
  EXPECT_EQ(Pixel(50, 50), kBlue);
}

TEST_F(Effects, FailedCgClearsItsLayer) {
  ControlCgOverlay(kCgA);
  for (int i = 0; i < 10; ++i) DrawCgOverlay();
  ControlCgOverlay("08/missing.png");
  EXPECT_EQ(cgLayers[0].mode, 0);
  EXPECT_EQ(cgLayers[0].alpha, 0);
  EXPECT_STREQ(cgLayers[0].name, "");
  EXPECT_EQ(cgLayers[1].mode, 2);
  cgOverlayOn = true;
  for (int i = 0; i < 10; ++i) DrawCgOverlay();
  EXPECT_TRUE(cgOverlayOn);
  ControlCgOverlay("del");   // the newest layer is the failed one
  cgLayers[1].mode = 0;
  DrawCgOverlay();
  EXPECT_FALSE(cgOverlayOn);
}

}  // namespace
}  // namespace stage_test
