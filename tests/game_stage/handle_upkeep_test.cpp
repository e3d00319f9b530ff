// Kit handles over a story that repeats its effects: every repeat leaves as
// many live pictures and sounds as the first one did.
#include <filesystem>

#include "handles.h"
#include "interpreter.h"
#include "media_fixtures.h"
#include "script.h"
#include "sjis_text.h"
#include "stage_fixture.h"

namespace stage_test {
namespace {

using HandleUpkeep = StageTest;

// Live handles of a kind, found by asking about every serial handed out so
// far (serials are never reused; `last` bounds the search).
int LiveGraphs() {
  const int probe = CreateDrawTargetGraph(1, 1, 0);
  DeleteKitHandle(probe, 0);
  int live = 0;
  for (int s = 1; s < (probe & kit::kHandleSerialMask); ++s)
    live += GetGraphDimensions(kit::MakeHandle(kit::HandleType::Graph, s), nullptr, nullptr) == 0;
  return live;
}
int LiveSounds() {
  int live = 0;
  for (int s = 1, misses = 0; misses < 1024; ++s, ++misses)
    if (GetSoundHandlePlayState(kit::MakeHandle(kit::HandleType::Sound, s)) >= 0) ++live, misses = 0;
  return live;
}

TEST_F(HandleUpkeep, RepeatedFallsAndTimePassedWipesKeepTheirHandlesFlat) {
  const auto pcm = media_fixtures::TonePcm(2205, 1, 22050, 440);
  ASSERT_TRUE(media_fixtures::WriteBytes(std::filesystem::path(dir_->path()) / "se" / "ねちょ.mp3",
                                         media_fixtures::MakeWav(pcm, 1, 22050)));
  UseScreen(192, 108);
  PutUp(1, 1, kWhitePicture);
  int graphs = -1, sounds = -1;
  for (int round = 0; round < 4; ++round) {
    PutUp(5, 5, kSmallPicture);
    spriteSlots[4].state = kSpriteFall;
    for (int frame = 0; frame < 100 && spriteSlots[4].state != kSpriteLeave; ++frame) DrawStage();
    ASSERT_EQ(spriteSlots[4].state, kSpriteLeave);

    StartTimePassedEffect("null");
    EXPECT_GT(timePassedCircle, 0);
    for (int frame = 0; frame < 300 && timePassedOn; ++frame) DrawOverlayEffects();
    ASSERT_FALSE(timePassedOn);
    // The wipe's disc (window diagonal squared) is gone with the wipe.
    EXPECT_EQ(timePassedCircle, 0);

    if (round == 0) {
      graphs = LiveGraphs();
      sounds = LiveSounds();
      EXPECT_GE(sounds, 1);   // the splash of the fall
    } else {
      EXPECT_EQ(LiveGraphs(), graphs) << "round " << round;
      EXPECT_EQ(LiveSounds(), sounds) << "round " << round;
    }
  }
}

// Runs a script line as the story does.
void RunScriptLine(const char* line) {
  static char buffer[kScriptLineSize];
  CopyBounded(buffer, line);
  ExecuteScriptLine(buffer, &scriptState);
}

// The serial the next graph gets: the graphs made between two calls are the
// difference less one (the probe of the first call).
int NextGraphSerial() {
  const int probe = CreateDrawTargetGraph(1, 1, 0);
  DeleteKitHandle(probe, 0);
  return probe & kit::kHandleSerialMask;
}

// The quick return's replay plays each wipe to its end before the next line
// (no frame comes between them): eight wipes in a row make one disc, of the
// window's size, and the first frame that draws the effects lets it go.
TEST_F(HandleUpkeep, ReplayedWipesMakeOneDiscOfTheWindowsSize) {
  UseScreen(1280, 720);
  const int live = LiveGraphs();
  const int first = NextGraphSerial();
  replaying = true;
  for (int i = 0; i < 8; ++i) RunScriptLine("@@timePassed");
  RunScriptLine(",");
  replaying = false;
  EXPECT_EQ(NextGraphSerial() - first - 1, 1);
  EXPECT_FALSE(timePassedOn);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphDimensions(timePassedCircle, &w, &h), 0);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  DrawOverlayEffects();
  EXPECT_EQ(LiveGraphs(), live);
}

// Frames of the stage; every slot in use holds a live picture in each.
void DrawFramesCheckingSlots(int frames, const char* what) {
  for (int frame = 1; frame <= frames; ++frame) {
    DrawStage();
    for (const SpriteSlot& s : spriteSlots) {
      if (s.slot == 0) continue;
      EXPECT_EQ(GetGraphDimensions(s.image, nullptr, nullptr), 0)
          << what << ": slot " << s.slot << " in frame " << frame;
    }
  }
}

// A face change onto the image id whose picture the old slot still shows
// while it fades: both slots keep live pictures, the new face stays
// registered, and the old picture goes once its slot has faded.
TEST_F(HandleUpkeep, FaceChangeOntoTheIdOfAFadingPictureKeepsBothAlive) {
  const int before = LiveGraphs();
  PutUp(3, 4, kSmallPicture);   // image id 3 shown in slot 4
  RunScriptLine("@@changeface,4,3,01/red.png");
  ASSERT_EQ(spriteSlots[3].state, kSpriteFaceChangeOut);
  ASSERT_EQ(spriteSlots[2].slot, 3);
  DrawFramesCheckingSlots(40, "face change");
  EXPECT_EQ(spriteSlots[3].slot, 0);   // the old face has gone
  EXPECT_EQ(spriteSlots[2].slot, 3);
  EXPECT_EQ(charaImages[2].id, 3);
  EXPECT_EQ(charaImages[2].image, spriteSlots[2].image);
  EXPECT_EQ(LiveGraphs(), before + 1);   // the new face only

  RunScriptLine("@@delchara,3");
  DrawFramesCheckingSlots(30, "leave");
  EXPECT_EQ(spriteSlots[2].slot, 0);
  EXPECT_EQ(charaImages[2].id, 0);
  EXPECT_EQ(LiveGraphs(), before);
}

// "@@delchara" on one of two slots that show the same image: the other slot
// keeps a live picture and the image stays registered until it goes too.
TEST_F(HandleUpkeep, DeletingOneOfTwoSlotsOfAnImageKeepsTheOther) {
  const int before = LiveGraphs();
  PutUp(3, 3, kSmallPicture);
  ASSERT_EQ(ShowCharaImage(3, 4, 100, 0, 0), 0);
  spriteSlots[3].alpha = 255;
  RunScriptLine("@@delchara,3");
  DrawFramesCheckingSlots(30, "first leave");
  EXPECT_EQ(spriteSlots[2].slot, 0);
  EXPECT_EQ(spriteSlots[3].slot, 4);
  EXPECT_EQ(charaImages[2].id, 3);
  EXPECT_EQ(LiveGraphs(), before + 1);

  RunScriptLine("@@delchara,4");
  EXPECT_EQ(charaImages[2].id, 0);
  DrawFramesCheckingSlots(30, "second leave");
  EXPECT_EQ(spriteSlots[3].slot, 0);
  EXPECT_EQ(LiveGraphs(), before);
}

}  // namespace
}  // namespace stage_test
