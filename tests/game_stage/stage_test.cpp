// The image registry, the sprite slots and every sprite state, frame by frame.
#include <cmath>

#include "sjis_text.h"
#include "stage_fixture.h"

namespace stage_test {
namespace {

using Stage = StageTest;

// Runs DrawStage until pred holds; returns the frame (1-based) or -1.
template <class Pred>
int FramesUntil(Pred pred, int limit = 1000) {
  // DrawStage runs before the predicate is checked, so a state that is already done still costs
  // one frame; the "lids already shut" blink case relies on this and expects 1.
  for (int frame = 1; frame <= limit; ++frame) {
    DrawStage();
    if (pred()) return frame;
  }
  // A count of -1 never equals any expected frame count, so a state that never settles fails the
  // comparison instead of hanging the test.
  return -1;
}

// Image id n lives at charaImages[n - 1], so id 4 is entry 3 and id 5 is entry 4.
TEST_F(Stage, RegistryRegistersReplacesAndRefuses) {
  ASSERT_EQ(RegisterCharaImage(4, kWhitePicture), 0);
  // The first handle is kept so the test can check that registering the id again drops it.
  const GraphHandle first = charaImages[3].image;
  EXPECT_GT(first, 0);
  EXPECT_EQ(charaImages[3].id, 4);
  EXPECT_STREQ(charaImages[3].file, kWhitePicture);
  EXPECT_EQ(FindCharaImage(4), &charaImages[3]);

  // Registering the id again releases the old picture.
  ASSERT_EQ(RegisterCharaImage(4, kRedPicture), 0);
  // GetGraphDimensions answers -1 for a handle that is no longer live, which is how these tests
  // tell a released picture.
  EXPECT_EQ(GetGraphDimensions(first, nullptr, nullptr), -1);
  EXPECT_STREQ(charaImages[3].file, kRedPicture);

  // A picture that fails leaves the entry free but keeps the name.
  EXPECT_EQ(RegisterCharaImage(5, "01/missing.png"), -1);
  // After the failed load the entry reads as free (id and image both 0) even though its file field
  // holds the name.
  EXPECT_EQ(charaImages[4].id, 0);
  EXPECT_EQ(charaImages[4].image, 0);
  EXPECT_STREQ(charaImages[4].file, "01/missing.png");
  EXPECT_EQ(PrintCount("ごめんね、画像読み込みに失敗したみたいだ(id 5)\n"), 1);

  // Ids outside 1..20 touch nothing.
  const auto before = std::vector<char>(reinterpret_cast<char*>(charaImages),
                                        reinterpret_cast<char*>(charaImages) + sizeof charaImages);
  // The whole array is copied to bytes first and compared afterwards, so none of these calls for
  // ids 0, -1 or 21 may write anything, not even the file name.
  for (int id : {0, -1, 21}) {
    EXPECT_EQ(RegisterCharaImage(id, kWhitePicture), -1);
    EXPECT_EQ(FindCharaImage(id), nullptr);
    EXPECT_EQ(ShowCharaImage(id, 3, 0, 0, 1), -1);
  }
  EXPECT_EQ(std::memcmp(before.data(), charaImages, sizeof charaImages), 0);

  // A long path keeps 199 bytes.
  const std::string longPath(250, 'a');
  // The return value is not checked; only the length of the stored name matters here.
  RegisterCharaImage(6, longPath.c_str());
  EXPECT_EQ(std::strlen(charaImages[5].file), 199u);
}

TEST_F(Stage, LookupsFallBackToAScan) {
  // An entry that carries an id other than its position is found by the scan.
  charaImages[9].id = 3;
  charaImages[9].image = 77;
  EXPECT_EQ(FindCharaImage(3), &charaImages[9]);
  spriteSlots[7].slot = 5;
  EXPECT_EQ(FindSpriteSlot(5), &spriteSlots[7]);
  // Index 4 is both the direct position for slot 5 and the lower of the two matching indexes, so
  // either lookup rule returns it.
  spriteSlots[4].slot = 5;
  EXPECT_EQ(FindSpriteSlot(5), &spriteSlots[4]);
  // Slot numbers 0 and 21 fall outside the table and give null rather than an out-of-range index.
  EXPECT_EQ(FindSpriteSlot(0), nullptr);
  EXPECT_EQ(FindSpriteSlot(21), nullptr);
}

TEST_F(Stage, UnregisterReleasesAndReportsMisses) {
  ASSERT_EQ(RegisterCharaImage(7, kWhitePicture), 0);
  const GraphHandle h = charaImages[6].image;
  // Unregistering clears id, image and name and releases the graph.
  UnregisterCharaImage(7);
  EXPECT_EQ(charaImages[6].id, 0);
  EXPECT_EQ(charaImages[6].image, 0);
  EXPECT_EQ(charaImages[6].file[0], '\0');
  EXPECT_EQ(GetGraphDimensions(h, nullptr, nullptr), -1);
  // A second unregister of the same id and one with an id of -1 each print the miss line, hence
  // the count of 2.
  UnregisterCharaImage(7);
  UnregisterCharaImage(-1);
  EXPECT_EQ(PrintCount("もしかすると控室からの完全退場に失敗したかもしれない\n"), 2);
}

TEST_F(Stage, ShowSetsTheSlotFromItsAppearMode) {
  ASSERT_EQ(RegisterCharaImage(3, kSmallPicture), 0);
  struct Case {
    int mode;
    int state;
  };
  for (const Case c : {Case{1, kSpriteAppear}, Case{2, kSpriteFaceAppear}, Case{3, kSpriteFocusOut},
                       Case{9, kSpriteMove}}) {
    // The slot is made dirty before every case to show that ShowCharaImage overwrites state and
    // alpha, starting each fade at alpha 0.
    spriteSlots[5].state = kSpriteMove;
    spriteSlots[5].alpha = 200;
    ASSERT_EQ(ShowCharaImage(3, 6, 300, 40, c.mode), 0);
    const SpriteSlot& s = spriteSlots[5];
    EXPECT_EQ(s.state, c.state) << "mode " << c.mode;
    EXPECT_EQ(s.alpha, 0);
    EXPECT_EQ(s.slot, 6);
    EXPECT_EQ(s.imageId, 3);
    EXPECT_EQ(s.image, charaImages[2].image);
    // Width and height come from the picture itself, 40 x 60 for the small one.
    EXPECT_EQ(s.width, 40);
    EXPECT_EQ(s.height, 60);
    EXPECT_EQ(s.x, 300);
    // ShowCharaImage also records the base x in spriteOrgX for that slot.
    EXPECT_EQ(spriteOrgX[5], 300);
  }
  for (int slot : {0, 21}) EXPECT_EQ(ShowCharaImage(3, slot, 0, 0, 1), -1);
  // Id 8 was never registered, so the show is refused and reported once.
  EXPECT_EQ(ShowCharaImage(8, 2, 0, 0, 1), -1);
  EXPECT_EQ(PrintCount("ID: 8 の画像は登録されていないみたいだ\n"), 1);
}

// Frames each fading state takes at 30 ms a frame.
TEST_F(Stage, FadeTimings) {
  ASSERT_EQ(RegisterCharaImage(3, kSmallPicture), 0);
  struct Case {
    const char* name;
    int slot;
    int state;
    int alpha;
    int frames;   // until the state is 0 (slot kept) or the slot is free
  };
  // A background in slot 1 leaves in a single frame, while the same leave in slot 3 fades for 26.
  const Case cases[] = {
      {"appear", 3, kSpriteAppear, 0, 26},
      {"focus-out", 3, kSpriteFocusOut, 0, 26},
      {"face appear", 3, kSpriteFaceAppear, 0, 5},
      {"leave", 3, kSpriteLeave, 255, 26},
      {"leave background", 1, kSpriteLeave, 255, 1},
  };
  for (const Case& c : cases) {
    // Image 3 stays registered across cases; only the slots are cleared, so no earlier case's slot
    // is still drawn.
    ClearSpriteSlots();
    ASSERT_EQ(ShowCharaImage(3, c.slot, 0, 0, 0), 0);
    SpriteSlot& s = spriteSlots[c.slot - 1];
    s.state = c.state;
    s.alpha = c.alpha;
    const bool leaves = c.state == kSpriteLeave;
    // A leave is done when the slot is freed; every other state is done when it is back to shown.
    const int frames = FramesUntil([&] { return leaves ? s.slot == 0 : s.state == kSpriteShown; });
    EXPECT_EQ(frames, c.frames) << c.name;
    if (!leaves) EXPECT_EQ(s.alpha, 255) << c.name;
  }
}

TEST_F(Stage, FaceChangeOutFadesThenUnregisters) {
  PutUp(4, 4, kSmallPicture);
  spriteSlots[3].state = kSpriteFaceChangeOut;
  // The fade-out takes the same 26 frames as a leave, then unregisters image 4 and prints that it
  // has gone.
  EXPECT_EQ(FramesUntil([] { return spriteSlots[3].slot == 0; }), 26);
  EXPECT_EQ(charaImages[3].id, 0);
  EXPECT_EQ(PrintCount("id 4 は退場しました\n"), 1);
}

TEST_F(Stage, FaceChangeOntoTheSamePictureKeepsItForTheNewSlot) {
  PutUp(4, 4, kSmallPicture);
  spriteSlots[3].state = kSpriteFaceChangeOut;
  // Mode 2 shows the same image id in slot 5 while slot 4 still fades out with it.
  ASSERT_EQ(ShowCharaImage(4, 5, 0, 0, 2), 0);
  FramesUntil([] { return spriteSlots[3].slot == 0; });
  // Because slot 5 still uses image 4, the end of the old slot's fade must not unregister it or
  // release its graph.
  EXPECT_EQ(charaImages[3].id, 4);
  EXPECT_EQ(GetGraphDimensions(spriteSlots[4].image, nullptr, nullptr), 0);
}

TEST_F(Stage, MoveWalksIntoTheBand) {
  PutUp(3, 3, kSmallPicture, 700);
  spriteSlots[2].state = kSpriteMove;
  // From x 700 the move ends at 500 after 11 frames; from the left, 100 ends at 140 after 3
  // frames.
  EXPECT_EQ(FramesUntil([] { return spriteSlots[2].state == kSpriteShown; }), 11);
  EXPECT_EQ(spriteSlots[2].x, 500);
  spriteSlots[2].x = 100;
  spriteSlots[2].state = kSpriteMove;
  EXPECT_EQ(FramesUntil([] { return spriteSlots[2].state == kSpriteShown; }), 3);
  EXPECT_EQ(spriteSlots[2].x, 140);
}

TEST_F(Stage, QuakeSwingsAndReturnsHome) {
  struct Case {
    int startStep;
    std::vector<int> xs;   // x after each frame, the last frame puts it home
  };
  const Case cases[] = {
      {50, {50, 100, 50, 0, -50, -100, -50, 0}},
      {-50, {-50, -100, -50, 0, 50, 100, 50, 0}},
  };
  for (const Case& c : cases) {
    ClearSpriteSlots();
    PutUp(1, 1, kWhitePicture);
    quakeStep = c.startStep;
    quakeSwings = 2;
    spriteSlots[0].state = kSpriteQuake;
    // The wait is set beforehand so the test proves that the end of the quake clears it.
    scriptWait = true;
    for (std::size_t f = 0; f < c.xs.size(); ++f) {
      DrawStage();
      EXPECT_EQ(spriteSlots[0].x, c.xs[f]) << "step " << c.startStep << " frame " << f + 1;
    }
    EXPECT_EQ(spriteSlots[0].state, kSpriteShown);
    EXPECT_EQ(quakeCount, 0);
    EXPECT_FALSE(scriptWait);
  }
}

TEST_F(Stage, FallDropsLeavesAndQuakesTheBackground) {
  struct Case {
    int width, height, sleepMs;
    double speed;
  };
  // The speeds fit screen height / 5 scaled by frameSleepMs / 30: 1080 / 5 = 216, 720 / 5 = 144,
  // and 216 x 5 / 30 = 36.
  for (const Case c : {Case{1920, 1080, 30, 216}, Case{1280, 720, 30, 144}, Case{1920, 1080, 5, 36}}) {
    UseScreen(c.width, c.height);
    // UseScreen restarts the kit and drops every graph, so the globals are reset to clear slots
    // and entries that point at the old handles.
    ResetAreaGlobals();
    frameSleepMs = c.sleepMs;
    PutUp(1, 1, kWhitePicture);
    PutUp(5, 5, kSmallPicture);   // 60 lines high
    spriteSlots[4].state = kSpriteFall;
    DrawStage();
    EXPECT_DOUBLE_EQ(fallSpeed, c.speed);
    EXPECT_EQ(spriteSlots[4].y, static_cast<int>(c.speed));
    EXPECT_TRUE(scriptWait);
    // Falls while height + screen height >= frames x speed.
    const int lastFrame = static_cast<int>((60 + c.height) / c.speed);
    const int end = FramesUntil([] { return spriteSlots[4].state == kSpriteLeave; });
    EXPECT_EQ(end, lastFrame) << c.height;   // one frame past the last drop
    // Landing sets the background into a three-swing quake, unregisters the fallen image and
    // resets fallFrame.
    EXPECT_EQ(spriteSlots[0].state, kSpriteQuake);
    EXPECT_EQ(quakeSwings, 3);
    EXPECT_EQ(charaImages[4].id, 0);
    EXPECT_EQ(fallFrame, 0);
  }
  // While a saved game replays, the fall does not hold the script.
  ResetAreaGlobals();
  // With replaying set, the first fall frame leaves scriptWait false.
  replaying = true;
  PutUp(5, 5, kSmallPicture);
  spriteSlots[4].state = kSpriteFall;
  DrawStage();
  EXPECT_FALSE(scriptWait);
}

TEST_F(Stage, BlinkCountsLidTurns) {
  struct Case {
    const char* name;
    int offset;
    double step;
    int count;
    int frames;   // until the blink ends
  };
  // With a step of 16, 540 / 16 = 33.75, so one pass of the lids takes 34 frames.
  const Case cases[] = {
      {"a turn every 34 frames", 0, 16, 1, 34 + 34},
      {"lids already shut", 540, 16, 0, 1},
      {"no movement", 0, 0, 2, 3},
      {"one unit a frame at an end, as no movement", 540, 1, 2, 3},
  };
  for (const Case& c : cases) {
    ClearSpriteSlots();
    PutUp(1, 1, kWhitePicture);
    blinkOffset = c.offset;
    blinkStep = c.step;
    blinkCount = c.count;
    spriteSlots[0].state = kSpriteBlink;
    scriptWait = true;
    EXPECT_EQ(FramesUntil([] { return spriteSlots[0].state == kSpriteShown; }), c.frames) << c.name;
    EXPECT_FALSE(scriptWait) << c.name;
  }
}

TEST_F(Stage, AllLeaveSparesTheFirstTwoSlots) {
  PutUp(1, 1, kWhitePicture);
  PutUp(2, 2, kSmallPicture);
  PutUp(3, 3, kSmallPicture);
  PutUp(7, 12, kSmallPicture);
  spriteSlots[2].state = kSpriteAppear;
  // Slot 3 is cleared even though it is mid-appear; only slots 1 and 2 and image 2 survive.
  spriteCount = 3;
  allLeave = true;
  DrawStage();
  EXPECT_EQ(spriteSlots[0].slot, 1);
  EXPECT_EQ(spriteSlots[1].slot, 2);
  EXPECT_EQ(spriteSlots[2].slot, 0);
  EXPECT_EQ(spriteSlots[11].slot, 0);
  EXPECT_EQ(charaImages[2].id, 0);
  EXPECT_EQ(charaImages[6].id, 0);
  EXPECT_EQ(charaImages[1].id, 2);
  EXPECT_EQ(spriteCount, 0);
  EXPECT_FALSE(allLeave);
  EXPECT_EQ(PrintCount("全消し解除！・・・どう、かな？\n"), 1);
}

// Drawn frames on a 192 x 108 screen (scale 0.1).
TEST_F(Stage, DrawsSpritesScaledAndDarkenedInTheBacklog) {
  UseScreen(192, 108);
  PutUp(1, 1, kRedPicture);
  PutUp(3, 3, kWhitePicture, 500, 200);   // 192 x 108 pixels at base (500, 200): (50, 20)-(69, 30)
  ClearBack();
  DrawStage();
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(60, 25), kWhite);
  // Pixels one step left, above and below the white picture still show red, which pins its edges.
  EXPECT_EQ(Pixel(49, 25), kRed);
  EXPECT_EQ(Pixel(60, 19), kRed);
  EXPECT_EQ(Pixel(60, 30), kRed);

  // In the backlog the stage is drawn at half brightness: white becomes 7F7F7F and red 7F0000.
  currentScene = kSceneBacklog;
  ClearBack();
  DrawStage();
  EXPECT_EQ(Pixel(60, 25), 0xFF7F7F7Fu);
  EXPECT_EQ(Pixel(10, 10), 0xFF7F0000u);
}

TEST_F(Stage, BlinkClipsTheStageToTheOpenLids) {
  UseScreen(192, 108);
  PutUp(1, 1, kWhitePicture);
  blinkOffset = 270;   // lids halfway: rows 27..80 of 108 stay open
  blinkStep = 0.5;     // too small to move the lids
  blinkCount = 3;
  spriteSlots[0].state = kSpriteBlink;
  ClearBack();
  DrawStage();
  // Rows outside the open band show the black of the cleared back screen, not the white picture.
  EXPECT_EQ(Pixel(100, 10), kBlack);
  EXPECT_EQ(Pixel(100, 50), kWhite);
  EXPECT_EQ(Pixel(100, 26), kBlack);
  EXPECT_EQ(Pixel(100, 27), kWhite);
  EXPECT_EQ(Pixel(100, 80), kWhite);
  EXPECT_EQ(Pixel(100, 81), kBlack);
  // The clip is back to the window after the stage.
  DrawFilledRectangle(0, 0, 192, 108, GetColorValue(0, 0, 255));
  EXPECT_EQ(Pixel(100, 10), kBlue);
}

TEST_F(Stage, ZoomDrawsTheBackgroundEnlarged) {
  UseScreen(192, 108);
  // The extra rectangle paints the right half, from x 960, blue over the red picture.
  dir_->WritePicture("01/quarters.png", 1920, 1080, kRed, {{960, 0, 960, 1080, kBlue}});
  ASSERT_EQ(RegisterCharaImage(1, "01/quarters.png"), 0);
  ASSERT_EQ(ShowCharaImage(1, 1, 0, 0, 0), 0);
  spriteSlots[0].alpha = 255;
  spriteSlots[0].state = kSpriteZoom;
  zoomFactor = 1;   // a 1920-wide picture over x -192..384: the split at 960 lands on x 96
  ClearBack();
  DrawStage();
  EXPECT_EQ(Pixel(90, 50), kRed);
  EXPECT_EQ(Pixel(100, 50), kBlue);
  EXPECT_EQ(Pixel(0, 50), kRed);
  EXPECT_EQ(Pixel(191, 50), kBlue);
}

TEST_F(Stage, LoadStageImagesRunsOnce) {
  // The past filter picture is written first so that the load can give a live handle.
  dir_->WritePicture("back/past.jpg", 8, 8, kWhite);
  charaImages[4].id = 5;
  // The first call clears both pending flags, frees entry 4 and loads the past filter.
  LoadStageImages();
  EXPECT_FALSE(stageImagesPending);
  EXPECT_FALSE(hudImagesPending);
  EXPECT_EQ(charaImages[4].id, 0);
  EXPECT_GT(pastFilterImage, 0);
  const GraphHandle past = pastFilterImage;
  charaImages[4].id = 5;
  // With the flags already cleared the second call does nothing: entry 4 keeps its id and the
  // filter handle does not change.
  LoadStageImages();
  EXPECT_EQ(charaImages[4].id, 5);
  EXPECT_EQ(pastFilterImage, past);
}

}  // namespace
}  // namespace stage_test
