// Kit handles over a story that repeats its effects: every repeat leaves as
// many live pictures and sounds as the first one did.
#include <filesystem>

#include "handles.h"
#include "media_fixtures.h"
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

}  // namespace
}  // namespace stage_test
