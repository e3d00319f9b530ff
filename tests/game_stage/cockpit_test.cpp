// The cockpit overlay: start-up timings, panels, windows, alert, and the
// shooting flashes.
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "stage_fixture.h"

namespace stage_test {
namespace {

using Cockpit = StageTest;

// The cockpit switched on after a reset, as "@@armerOn" does.
void ArmourOn() {
  ResetHudState();
  SetArmourHud(1);
  viewpoint = 3;
}

TEST_F(Cockpit, StartUpFrameNumbersAtFullScreen) {
  ArmourOn();
  ASSERT_TRUE(scriptWait);
  ASSERT_EQ(overlayEffect, kEffectCockpitBoot);
  const BattleState& b = battleState;
  struct Mark {
    const char* what;
    std::function<bool()> reached;
    int frame;
    int seen = -1;
  };
  Mark marks[] = {
      {"first half-turn", [&] { return b.bootTurns >= 1; }, 19},
      {"second half-turn", [&] { return b.bootTurns >= 2; }, 38},
      {"third half-turn, centre message starts", [&] { return b.centerReveal > 0; }, 57},
      {"centre message complete", [&] { return b.centerReveal == 1920; }, 72},
      {"hole fully grown", [&] { return b.cutHoleX >= 19200; }, 171},
      {"start-up picture fading", [&] { return b.cutAlpha < 255; }, 172},
      {"battle frame opening", [&] { return b.frameReveal > 0 && b.cutAlpha == 95; }, 187},
      {"start-up done, panel opening", [&] { return b.bootDone && b.panelReveal > 0; }, 203},
      {"main monitor", [&] { return b.mainMonitorReady; }, 224},
      {"modes", [&] { return b.modesDone; }, 231},
      {"radar", [&] { return b.radarDone; }, 238},
      {"armour battery", [&] { return b.batteryDone; }, 245},
      {"cartridge battery", [&] { return b.cartridgeDone; }, 265},
      {"standby, script released", [&] { return b.standbyDone && !scriptWait && overlayEffect == 0; }, 265},
  };
  for (int frame = 1; frame <= 300; ++frame) {
    DrawOverlayEffects();
    for (Mark& m : marks)
      if (m.seen < 0 && m.reached()) m.seen = frame;
  }
  for (const Mark& m : marks) EXPECT_EQ(m.seen, m.frame) << m.what;
  EXPECT_EQ(b.standbyShown, b.standbyOnImage);
  EXPECT_EQ(PrintCount("……各部駆動系及び、伝送系異常なし\n"), 1);
}

TEST_F(Cockpit, HoldsTheScriptWhileAnotherViewpointIsShown) {
  ArmourOn();
  viewpoint = 1;
  for (int i = 0; i < 300; ++i) DrawOverlayEffects();
  EXPECT_EQ(battleState.bootTurns, 0);
  EXPECT_EQ(battleState.bootAngle, 0);
  EXPECT_TRUE(scriptWait);
  viewpoint = 3;
  for (int i = 0; i < 265; ++i) DrawOverlayEffects();
  EXPECT_TRUE(battleState.standbyDone);
  EXPECT_FALSE(scriptWait);
}

TEST_F(Cockpit, OffThenOnShowsTheFinishedCockpitAtOnce) {
  ArmourOn();
  for (int i = 0; i < 265; ++i) DrawOverlayEffects();
  ASSERT_TRUE(battleState.standbyDone);
  // "@@armerOff"
  armourHudOn = false;
  scriptWait = false;
  battleState.cutHoleX = battleState.cutHoleY = 0;
  battleState.standbyDone = false;
  viewpoint = 0;
  // "@@armerOn" without a reset
  SetArmourHud(1);
  viewpoint = 3;
  DrawOverlayEffects();
  EXPECT_TRUE(battleState.standbyDone);
  EXPECT_FALSE(scriptWait);
  EXPECT_EQ(overlayEffect, kEffectNone);
  EXPECT_STREQ(windowName, "mess");
}

TEST_F(Cockpit, ResetAndRestoredLayout) {
  ArmourOn();
  for (int i = 0; i < 265; ++i) DrawOverlayEffects();
  battleState.alertOn = battleState.comWinOn = true;
  ResetHudState();
  const BattleState& b = battleState;
  EXPECT_EQ(b.cutAlpha, 255);
  EXPECT_EQ(b.frameReveal + b.panelReveal + b.centerReveal + b.cutHoleX + b.modeReveal, 0);
  EXPECT_FALSE(b.bootDone || b.standbyDone || b.cartridgeDone || b.alertOn || b.comWinOn);
  EXPECT_EQ(b.cockpitTarget, 0);
  EXPECT_TRUE(hudImagesPending);
  EXPECT_FALSE(armourHudOn);
  EXPECT_FALSE(scriptWait);

  UseScreen(1280, 720);
  InitHudLayout();
  EXPECT_TRUE(b.bootDone && b.panelShown && b.mainMonitorReady && b.batteryDone && b.cartridgeDone &&
              b.radarDone && b.modesDone && b.standbyDone);
  EXPECT_EQ(b.cutAlpha, 0);
  EXPECT_EQ(b.cutHoleX, 1280);
  EXPECT_EQ(b.cutHoleY, 720);
  EXPECT_EQ(b.frameReveal, 1280);
  EXPECT_EQ(b.modeReveal, 270);
  EXPECT_EQ(b.centerReveal, 384);
  EXPECT_EQ(b.panelReveal, 320);
  EXPECT_EQ(b.radarReveal, 402);
  EXPECT_EQ(b.batteryReveal, 330);
}

// With the cockpit ready: frames until each window is open and lets the
// script go on.
TEST_F(Cockpit, WindowsOpenAndReleaseTheScript) {
  armourHudOn = true;
  viewpoint = 3;
  InitHudLayout();
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<int()> width;
    int openWidth;
  };
  const Case cases[] = {
      {"zoom", [] { battleState.zoomWinOn = true; battleState.zoomOpen = 0; },
       [] { return battleState.zoomOpen; }, 275},
      {"communication", [] { OpenCommWindow("06/nobody.png"); }, [] { return battleState.commOpen; }, 169},
  };
  for (const Case& c : cases) {
    battleState.zoomWinOn = battleState.comWinOn = false;
    c.open();
    scriptWait = true;
    int released = -1;
    for (int frame = 1; frame <= 40 && released < 0; ++frame) {
      DrawOverlayEffects();
      if (!scriptWait) released = frame;
    }
    EXPECT_EQ(released, 12) << c.name;
    EXPECT_EQ(c.width(), c.openWidth) << c.name;
  }
  EXPECT_EQ(PrintCount("知らない人からの通信だね、少し用心したほうがいいかもしれない\n"), 1);
  EXPECT_STREQ(battleState.commName, "06/nobody.png");
}

TEST_F(Cockpit, AlertSwingsForever) {
  armourHudOn = true;
  viewpoint = 3;
  InitHudLayout();
  battleState.alertOn = true;
  int low = 255, high = 0;
  for (int frame = 1; frame <= 204; ++frame) {
    DrawOverlayEffects();
    low = std::min(low, battleState.alertAlpha);
    high = std::max(high, battleState.alertAlpha);
    if (frame == 51 || frame == 153) {
      EXPECT_EQ(battleState.alertAlpha, 255) << frame;
    }
    if (frame == 102 || frame == 204) {
      EXPECT_EQ(battleState.alertAlpha, 0) << frame;
    }
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
}

TEST_F(Cockpit, ZoomWindowCapturesTheStage) {
  UseScreen(192, 108);
  PutUp(1, 1, kRedPicture);
  ASSERT_EQ(RegisterCharaImage(3, kSmallPicture), 0);
  ASSERT_EQ(ShowCharaImage(3, 3, 1500, 900, 1), 0);
  battleState.zoomOpen = 100;
  OpenZoomWindow(0, 0, 960, 540);
  EXPECT_TRUE(battleState.zoomWinOn);
  EXPECT_FALSE(scriptWait);   // the cockpit is off: no zoom step would end a wait
  EXPECT_STREQ(battleState.zoomName, "pointed,0,0,960,540");
  EXPECT_EQ(battleState.zoomRect[2], 960);
  EXPECT_EQ(battleState.zoomOpen, 100);   // not reset
  EXPECT_EQ(spriteSlots[2].alpha, 10);    // the capture advanced the stage by one step
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphDimensions(battleState.zoomImage, &w, &h), 0);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 54);
  ClearBack();
  SetBlendMode(0, 255);
  DrawGraphStretched(0, 0, 96, 54, battleState.zoomImage, 0);
  EXPECT_EQ(Pixel(40, 20), kRed);
  EXPECT_EQ(Pixel(120, 80), kBlack);   // the back screen itself was not drawn on

  // With the cockpit up the story waits until the zoom step has opened it.
  armourHudOn = true;
  viewpoint = 3;
  battleState.bootDone = true;
  const GraphHandle first = battleState.zoomImage;
  OpenZoomWindow(960, 540, 480, 270);
  EXPECT_EQ(GetGraphDimensions(first, nullptr, nullptr), -1);
  EXPECT_EQ(PrintCount("遠くを見たいのかい\n"), 1);
  EXPECT_TRUE(scriptWait);
  for (int frame = 0; frame < 20 && scriptWait; ++frame) DrawOverlayEffects();
  EXPECT_FALSE(scriptWait);
  EXPECT_EQ(battleState.zoomOpen, 275);
}

// A region reopened on a stage that is being restored is captured in the
// first story frame whose stage is drawn and at rest: here once the
// background has appeared (26 frames) and the backlog view, shown in frames
// 26 and 27, has gone.
TEST_F(Cockpit, AReopenedZoomWindowIsCapturedOnceTheStoryStageIsAtRest) {
  UseScreen(192, 108);
  ASSERT_EQ(RegisterCharaImage(1, kRedPicture), 0);
  ASSERT_EQ(ShowCharaImage(1, 1, 0, 0, 1), 0);
  ReopenZoomWindow(0, 0, 960, 540);
  EXPECT_TRUE(battleState.zoomWinOn);
  EXPECT_STREQ(battleState.zoomName, "pointed,0,0,960,540");
  EXPECT_EQ(battleState.zoomImage, 0);
  int frame = 0;
  while (zoomPicturePending && frame < 100) {
    ++frame;
    currentScene = frame == 26 || frame == 27 ? kSceneBacklog : kSceneStory;
    ClearBack();
    DrawStage();
    TakePendingZoomPicture();
  }
  EXPECT_EQ(frame, 28);
  ClearBack();
  DrawGraphStretched(0, 0, 96, 54, battleState.zoomImage, 0);
  EXPECT_EQ(Pixel(40, 20), kRed);
}

TEST_F(Cockpit, BattleFrameOpensFromTheMiddle) {
  UseScreen(192, 108);
  dir_->WritePicture("06/battleUI_normalMode.png", 64, 36, kWhite);
  dir_->WritePicture("back/blasckFilter.png", 64, 36, kBlack);
  ArmourOn();
  InitHudLayout();
  battleState.frameReveal = 24;   // x 72..120
  ClearBack();
  DrawOverlayEffects();
  EXPECT_EQ(Pixel(96, 54), 0xFFC8C8C8u);   // white at alpha 200 over black
  EXPECT_EQ(Pixel(60, 54), kBlack);
  EXPECT_EQ(Pixel(125, 54), kBlack);

  // The start-up's black filter darkens the stage underneath.
  ArmourOn();
  DrawFilledRectangle(0, 0, 192, 108, GetColorValue(255, 255, 255));
  DrawOverlayEffects();
  EXPECT_EQ(Pixel(96, 54), kBlack);
}

// The cockpit's own pictures, each with a pattern that shows where and how
// large it is drawn, for runs that change the window size.
class CockpitSize : public StageTest {
 protected:
  static void SetUpTestSuite() {
    StageTest::SetUpTestSuite();
    using Rect = game_fixture::GameDir::Rect;
    constexpr std::uint32_t kClear = 0x00000000;
    struct Picture {
      const char* file;
      int width, height;
      std::uint32_t argb;
      std::vector<Rect> rects;
    };
    const Picture pictures[] = {
        {"06/cutIn_boot.png", 96, 54, 0xFFC03020, {{0, 0, 48, 27, 0xFF20C040}, {60, 30, 20, 16, 0xFF2040C0}}},
        {"back/whiteCircle2.png", 64, 64, kBlack, {{16, 16, 32, 32, kWhite}, {24, 24, 16, 16, 0xFF808080}}},
        {"back/blasckFilter.png", 64, 36, 0xFF101010, {}},
        {"06/circleGraph.png", 500, 500, kClear, {{200, 0, 100, 500, 0xFFE0E040}, {0, 230, 500, 40, 0xFF40E0E0}}},
        {"06/centerMess.png", 96, 54, kClear, {{10, 20, 76, 14, 0xFFF0F0F0}}},
        {"06/battleUI_normalMode.png", 96, 54, kClear,
         {{0, 0, 96, 4, 0xFF30F030}, {0, 50, 96, 4, 0xFF30F030}, {0, 0, 5, 54, 0xFF30F030}, {91, 0, 5, 54, 0xFF30F030}}},
        {"06/messageWindow3.png", 96, 16, 0xFF203040, {{4, 4, 88, 8, 0xFF506070}}},
        {"06/armorBattery_100per.png", 33, 6, 0xFFF08000, {{0, 0, 8, 6, 0xFF804000}}},
        {"06/CartridgeBattery_100per.png", 33, 6, 0xFF00F080, {{25, 0, 8, 6, 0xFF008040}}},
        {"06/stndbyMode_off.png", 12, 3, 0xFF606060, {{0, 0, 3, 3, 0xFF909090}}},
        {"06/stndbyMode_on.png", 12, 3, 0xFFFFFF00, {{0, 0, 3, 3, 0xFF909000}}},
        {"06/suppressionMode_off.png", 12, 3, 0xFF707070, {{9, 0, 3, 3, 0xFFA0A0A0}}},
        {"06/suppressionMode_on.png", 12, 3, 0xFFFF8000, {}},
        {"06/highFmode_off.png", 12, 3, 0xFF808080, {{4, 0, 4, 3, 0xFFB0B0B0}}},
        {"06/highFmode_on.png", 12, 3, 0xFFFF0080, {}},
        {"06/raderEoff.png", 40, 28, 0xFF004000, {{10, 7, 20, 14, 0xFF00A000}}},
        {"06/raderEon.png", 40, 28, 0xFF00C000, {}},
        {"06/ECM_off.png", 17, 16, 0xFF400040, {{0, 0, 8, 8, 0xFFA000A0}}},
        {"06/ECM_on.png", 17, 16, 0xFFC000C0, {}},
        {"06/comWin.png", 34, 31, kClear, {{0, 0, 34, 3, 0xFFE0E0E0}, {0, 28, 34, 3, 0xFFE0E0E0}}},
        {"06/zoomWindow.png", 20, 48, kClear, {{0, 0, 3, 48, 0xFFE0E0E0}, {17, 0, 3, 48, 0xFFE0E0E0}}},
        {"06/alert_danger.png", 96, 54, kClear, {{0, 0, 96, 6, 0xFFFF0000}}},
        {"06/caller.png", 34, 31, 0xFF3060A0, {{10, 10, 14, 11, 0xFFA06030}}},
        {"06/faraway.png", 55, 48, 0xFF608030, {{20, 12, 15, 24, 0xFF306080}}},
    };
    for (const Picture& p : pictures) ASSERT_TRUE(dir_->WritePicture(p.file, p.width, p.height, p.argb, p.rects));
  }

  // A size change as the game makes it while running: the screen mode, the
  // size and the scale of the base layout.
  static void ChangeScreenSize(int width, int height) {
    SetScreenMode(width, height, 32, 60);
    game_env::SetScreenScale(width, height);
  }

  // The cockpit pictures as a load leaves them, at the size in force.
  static void LoadAsALoadDoes() {
    ResetHudState();
    LoadHudImages();
  }

  // "@@armerOn", with both windows opened on pictures before it.
  static void ArmourOnWithWindows() {
    OpenCommWindow("06/caller.png");
    ShowZoomPicture("06/faraway.png");
    SetArmourHud(1);
    viewpoint = 3;
  }

  // One story frame of the cockpit over a plain stage, and a digest of it.
  static std::uint64_t DrawnFrame() {
    SetBlendMode(0, 255);
    DrawFilledRectangle(0, 0, screenWidth, screenHeight, GetColorValue(60, 110, 160));
    DrawOverlayEffects();
    const kit::test::Picture picture = kit::test::BackScreen();
    const std::string_view bytes(reinterpret_cast<const char*>(picture.pixels.data()),
                                 picture.pixels.size() * sizeof picture.pixels[0]);
    return std::hash<std::string_view>{}(bytes) ^ static_cast<std::uint64_t>(picture.width) << 48;
  }
};

// After a size change the cockpit draws as one run at that size from the
// start: the start-up that follows a load made at another size (its cut-in
// composed at the new size), a start-up interrupted half-way, the finished
// cockpit with its indicators and windows, and the layout a load restores.
TEST_F(CockpitSize, DrawsAfterASizeChangeAsARunStartedAtThatSize) {
  constexpr int kStartUpFrames = 270;   // the start-up ends by frame 265 at every size here
  constexpr int kRestoredFrames = 30;
  enum Phase { kAfterLoad, kHalfWay, kUp, kRestored };
  struct Case {
    const char* name;
    int fromWidth, fromHeight, toWidth, toHeight;
    Phase phase;
    int framesBefore;   // start-up frames drawn at the first size
  };
  const Case cases[] = {
      {"load at 1280, 960, start-up", 1280, 720, 960, 540, kAfterLoad, 0},
      {"load at 1280, 1920, start-up", 1280, 720, 1920, 1080, kAfterLoad, 0},
      {"load at 1280, full screen of a 1366 x 768 desktop", 1280, 720, 1360, 765, kAfterLoad, 0},
      {"hole growing, 1280 to 1920", 1280, 720, 1920, 1080, kHalfWay, 120},
      {"hole growing, 1920 to 960", 1920, 1080, 960, 540, kHalfWay, 120},
      {"frame opening, 1280 to 960", 1280, 720, 960, 540, kHalfWay, 190},
      {"panels opening, 960 to 1920", 960, 540, 1920, 1080, kHalfWay, 212},
      {"cockpit up, 960 to 1920", 960, 540, 1920, 1080, kUp, kStartUpFrames},
      {"restored by a load at 1280, 1920", 1280, 720, 1920, 1080, kRestored, 0},
  };
  const auto restore = [] {
    LoadAsALoadDoes();
    armourHudOn = true;
    InitHudLayout();
    OpenCommWindow("06/caller.png");
    ShowZoomPicture("06/faraway.png");
    viewpoint = 3;
  };
  // Frames of runs at one size from the start, by size and kind of run.
  std::map<std::pair<int, bool>, std::vector<std::uint64_t>> references;
  const auto reference = [&](int width, int height, bool restored) -> const std::vector<std::uint64_t>& {
    std::vector<std::uint64_t>& frames = references[{width, restored}];
    if (!frames.empty()) return frames;
    ResetAreaGlobals();
    UseScreen(width, height);
    if (restored) {
      restore();
    } else {
      LoadAsALoadDoes();
      ArmourOnWithWindows();
    }
    for (int frame = 1; frame <= (restored ? kRestoredFrames : kStartUpFrames); ++frame)
      frames.push_back(DrawnFrame());
    return frames;
  };

  for (const Case& c : cases) {
    const std::vector<std::uint64_t>& expected = reference(c.toWidth, c.toHeight, c.phase == kRestored);
    ResetAreaGlobals();
    UseScreen(c.fromWidth, c.fromHeight);
    int frame = 0;
    switch (c.phase) {
      case kAfterLoad:
        LoadAsALoadDoes();
        ChangeScreenSize(c.toWidth, c.toHeight);
        ArmourOnWithWindows();
        break;
      case kHalfWay:
      case kUp:
        LoadAsALoadDoes();
        ArmourOnWithWindows();
        for (; frame < c.framesBefore; ++frame) DrawnFrame();
        ChangeScreenSize(c.toWidth, c.toHeight);
        break;
      case kRestored:
        restore();
        ChangeScreenSize(c.toWidth, c.toHeight);
        break;
    }
    // The finished cockpit is compared with the last frame of the reference.
    const int last = static_cast<int>(expected.size());
    const int frames = c.phase == kUp ? 20 : last - frame;
    int differing = 0, first = 0;
    for (int i = 1; i <= frames; ++i) {
      const int at = c.phase == kUp ? last : frame + i;
      if (DrawnFrame() != expected[at - 1]) {
        if (differing++ == 0) first = at;
      }
    }
    EXPECT_EQ(differing, 0) << c.name << ": first at frame " << first;
    EXPECT_TRUE(battleState.standbyDone) << c.name;
    int targetWidth = 0, targetHeight = 0;
    GetGraphDimensions(battleState.cockpitTarget, &targetWidth, &targetHeight);
    EXPECT_EQ(targetWidth, c.toWidth) << c.name;
    EXPECT_EQ(targetHeight, c.toHeight) << c.name;
  }
}

TEST_F(Cockpit, ShootingFlashesAndWaits) {
  struct Case {
    int count;
    std::vector<int> waits;         // shotWaits entries 0..count-1
    std::vector<int> pauseFrames;   // frames in which a pause starts
    std::vector<int> resumeFrames;  // frames in which it ends
    int endFrame;
  };
  const Case cases[] = {
      {0, {}, {}, {}, 52},
      {3, {0, 800, 500}, {52, 121, 200}, {69, 148, 200}, 252},
  };
  for (const Case& c : cases) {
    StartShootingSequence(c.count, c.waits.data(), "null");
    EXPECT_TRUE(scriptWait);
    EXPECT_EQ(overlayEffect, kEffectShooting);
    EXPECT_EQ(shotSound, -1);
    std::vector<int> pauses, resumes;
    int end = -1;
    for (int frame = 1; frame <= 400 && end < 0; ++frame) {
      const bool wasPaused = shotPaused;
      const int leftBefore = shotsLeft;
      DrawOverlayEffects();
      if (shotsLeft != leftBefore) pauses.push_back(frame);
      if ((wasPaused || shotsLeft != leftBefore) && !shotPaused) resumes.push_back(frame);
      if (overlayEffect == kEffectNone) end = frame;
      kit::test::AdvanceClock(30);
    }
    EXPECT_EQ(pauses, c.pauseFrames) << c.count;
    EXPECT_EQ(resumes, c.resumeFrames) << c.count;
    EXPECT_EQ(end, c.endFrame) << c.count;
    EXPECT_FALSE(scriptWait);
  }
  EXPECT_EQ(PrintCount("射撃訓練終了\n"), 2);
  const int many[12] = {};
  StartShootingSequence(12, many, "null");
  EXPECT_EQ(shotsLeft, 10);
}

TEST_F(Cockpit, ShootingFlashPeaksWhite) {
  UseScreen(192, 108);
  StartShootingSequence(0, nullptr, "null");
  for (int frame = 1; frame <= 26; ++frame) {
    ClearBack();
    DrawOverlayEffects();
  }
  EXPECT_EQ(flashAlpha, 255);
  EXPECT_EQ(Pixel(10, 10), kWhite);
  ClearBack();
  for (int frame = 27; frame <= 52; ++frame) DrawOverlayEffects();
  ClearBack();
  DrawOverlayEffects();
  EXPECT_EQ(Pixel(10, 10), kBlack);
}

}  // namespace
}  // namespace stage_test
