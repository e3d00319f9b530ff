// A run of the game after another run in the same process starts as a fresh
// program does: after a run whose resume replay stopped at the demo route's
// choice (leaving the choice and a click awaited), the next run's Start plays
// the opening and shows the route's messages one click at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "choices.h"
#include "content_builder.h"
#include "core/codepage.h"
#include "demo_content.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartX = 1498 * 2 / 3, kStartY = 527 * 2 / 3;   // the title's Start item
constexpr int kRestX = 700, kRestY = 450;                        // outside the guard box

// One run: '@' on the title (quickReturn) or Start, the opening movie
// clicked away, a click every 25 story frames, until `stop` holds in the
// story.
class Player {
 public:
  Player(bool quickReturn, std::function<bool()> stop) : quickReturn_(quickReturn), stop_(std::move(stop)) {}

  std::vector<Scene> scenes;
  bool stopped = false;

  void Frame(kit::test::Frame& f) {
    if (scenes.empty() || scenes.back() != currentScene) {
      scenes.push_back(currentScene);
      sceneFrames_ = 0;
    }
    ++sceneFrames_;
    if (stopped || (currentScene == kSceneStory && stop_())) {
      stopped = true;
      f.CloseWindow();
      return;
    }
    f.SetMouse(kRestX, kRestY);
    if (currentScene == kSceneTitle && sceneFrames_ == 8) {
      if (quickReturn_) {
        f.Tap(kit::kKeyAt, 0);
      } else {
        f.SetMouse(kStartX, kStartY);
        f.Click(kStartX, kStartY);
      }
    } else if (currentScene == kSceneOpeningMovie && sceneFrames_ % 20 == 2) {
      kit::test::AdvanceClock(5001);   // a click ends the movie once it has played 5 s
      f.Click(kRestX, kRestY);
    } else if (currentScene == kSceneStory && sceneFrames_ % 25 == 0) {
      f.Click(kRestX, kRestY, 1);
    }
  }

 private:
  bool quickReturn_;
  std::function<bool()> stop_;
  int sceneFrames_ = 0;
};

std::vector<Scene> Play(const fs::path& content, const std::string& resumeRecord, Player& player) {
  game_fixture::GameDir dir("e2e_fresh_run");
  if (!e2e::CopyContentInto(content, dir)) return {};
  if (!resumeRecord.empty() && !dir.WriteFile("save/save00.dat", resumeRecord)) return {};
  game_fixture::RunOptions run;
  run.messageBoxAnswer = IDNO;
  run.maxFrames = 3000;
  run.hook = [&player](kit::test::Frame& f) { player.Frame(f); };
  game_fixture::RunGame(dir, run);
  return player.scenes;
}

TEST(FreshRun, AGameRunAfterAResumeReplayStartsItsStory) {
  std::string error;
  const fs::path& content = e2e::DemoContent(false, &error);
  ASSERT_FALSE(content.empty()) << error;

  // The earlier run: '@' on the title replays a record whose line is the
  // choice, where '@' left the story; the replay asks it again, so the story
  // is left waiting for a row and a click.
  std::string record(kResumeRecordBytes, '\0');
  const int line = e2e::MafLine("@@select,");
  std::memcpy(&record[0], &line, 4);
  const std::string script = "./script/maf.rvk5";
  record.replace(kResumeScriptOffset, script.size(), script);
  Player earlier(true, [] { return true; });
  EXPECT_EQ(Play(content, record, earlier), (std::vector<Scene>{kSceneTitle, kSceneStory}));
  ASSERT_TRUE(earlier.stopped);
  ASSERT_EQ(scriptState.currentLine, line + 1);
  ASSERT_EQ(choicePending, 1);
  ASSERT_EQ(waitForClick, 1);

  // The run after it: Start, the opening movie, and the story clicked on to
  // Kai's first message, shown whole and waiting with the hangar, Mina, Kai
  // and the morning music.
  const int kaiLine = e2e::MafLine("緊張なんてしてない");
  std::vector<std::pair<int, int>> shown;   // image id and picture width of each shown sprite
  Player player(false, [&] {
    if (scriptState.currentLine != kaiLine + 1 || waitForClick != 1 || !textComplete) return false;
    for (const SpriteSlot& sprite : spriteSlots) {
      int width = 0, height = 0;
      if (sprite.slot == 0) continue;
      const bool sized = GetGraphDimensions(sprite.image, &width, &height) == 0;
      shown.emplace_back(sprite.imageId, sized ? width : 0);
    }
    return true;
  });
  EXPECT_EQ(Play(content, "", player), (std::vector<Scene>{kSceneTitle, kSceneStory, kSceneOpeningMovie, kSceneStory}));
  ASSERT_TRUE(player.stopped) << "the story never showed line " << kaiLine;
  EXPECT_EQ(choicePending, 0);
  EXPECT_STREQ(windowName, core::Utf8ToSjis("カイ").c_str());
  EXPECT_STREQ(windowLines[0], core::Utf8ToSjis("緊張なんてしてない。").c_str());
  EXPECT_STREQ(bgmName, core::Utf8ToSjis("./bgm/格納庫の朝.mp3").c_str());
  ASSERT_EQ(shown.size(), 3u);
  for (const auto& [imageId, width] : shown) EXPECT_GT(width, 0) << "image " << imageId;
}

}  // namespace
