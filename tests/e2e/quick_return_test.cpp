// The quick return on the demo content, through the title: '@' in the story
// at a known message, '@' on the title, and the story is back at that
// message, in the same run and in a later run of the program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "choices.h"
#include "content_builder.h"
#include "demo_content.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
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

// What the story shows.
struct Shown {
  std::string script;
  int nextLine = -1;
  std::string name, lines[3], bgm;
  bool waiting = false;
  // Each shown sprite: slot, image id, position and the size its picture
  // has once drawn (a picture that never decoded has none).
  std::vector<std::vector<int>> stage;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
  *os << s.script << " next line " << s.nextLine << (s.waiting ? " waiting" : "") << ", bgm " << s.bgm
      << ", name and lines (Shift-JIS) [" << s.name << "] [" << s.lines[0] << "] [" << s.lines[1]
      << "] [" << s.lines[2] << "]";
  for (const auto& sprite : s.stage) {
    *os << " sprite";
    for (int v : sprite) *os << " " << v;
  }
}
Shown TakeShown() {
  Shown s;
  s.script = scriptState.name;
  s.nextLine = scriptState.currentLine;
  s.name = windowName;
  for (int i = 0; i < 3; ++i) s.lines[i] = windowLines[i];
  s.bgm = bgmName;
  s.waiting = waitForClick == 1;
  for (const SpriteSlot& sprite : spriteSlots) {
    if (sprite.slot == 0) continue;
    int width = 0, height = 0;
    GetGraphDimensions(sprite.image, &width, &height);
    s.stage.push_back({sprite.slot, sprite.imageId, sprite.x, sprite.y, width, height});
  }
  return s;
}

// The demo route's line with this text.
int MafLine(const std::string& text) {
  const std::vector<std::string> maf = make_content::RouteScript("maf");
  for (std::size_t i = 0; i < maf.size(); ++i)
    if (maf[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// A player for one run: Start on the title (first run only), the opening
// movie clicked away, clicks through the story until the message of
// `quickLine` is shown, then '@'; on the title '@' again; in the story
// after that, what is shown once the story has had time to go on.
class Player {
 public:
  Player(bool start, int quickLine) : start_(start), quickLine_(quickLine) {}

  std::vector<Scene> scenes;
  Shown left, resumed;
  bool quickReturned = false, done = false;

  void Frame(kit::test::Frame& f) {
    if (scenes.empty() || scenes.back() != currentScene) {
      scenes.push_back(currentScene);
      sceneFrames_ = 0;
    }
    ++sceneFrames_;
    if (done) {
      f.CloseWindow();
      return;
    }
    f.SetMouse(kRestX, kRestY);
    switch (currentScene) {
      case kSceneTitle:
        if (sceneFrames_ != 8) break;
        if (start_ && !quickReturned) {
          f.SetMouse(kStartX, kStartY);
          f.Click(kStartX, kStartY);
        } else {
          f.Tap(kit::kKeyAt, 0);
          onTitleAgain_ = true;
        }
        break;
      case kSceneOpeningMovie:
        if (sceneFrames_ % 40 == 20) f.Click(kRestX, kRestY);
        break;
      case kSceneStory:
        Story(f);
        break;
      default:
        done = true;   // no other screen belongs to this run
        break;
    }
  }

 private:
  void Story(kit::test::Frame& f) {
    if (onTitleAgain_) {
      // Back from the title: nothing is clicked; the story must wait here.
      if (sceneFrames_ == 60) {
        resumed = TakeShown();
        done = true;
      }
      return;
    }
    if (scriptState.currentLine == quickLine_ + 1 && waitForClick == 1 && textComplete) {
      left = TakeShown();
      quickReturned = true;
      f.Tap(kit::kKeyAt, 0);
      return;
    }
    if (sceneFrames_ % 25 == 0) f.Click(kRestX, kRestY, 1);
  }

  bool start_;
  int quickLine_;
  int sceneFrames_ = 0;
  bool onTitleAgain_ = false;
};

std::vector<Scene> Play(const game_fixture::GameDir& dir, Player& player) {
  game_fixture::RunOptions run;
  run.messageBoxAnswer = IDNO;
  run.maxFrames = 6000;
  run.hook = [&player](kit::test::Frame& f) { player.Frame(f); };
  game_fixture::RunGame(dir, run);
  return player.scenes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QuickReturn, AtSignOnTheTitleReturnsToTheMessageLeftInThisRunAndTheNext) {
  std::string error;
  const fs::path& content = e2e::DemoContent(false, &error);
  ASSERT_FALSE(content.empty()) << error;
  game_fixture::GameDir dir("e2e_quick_return");
  ASSERT_TRUE(e2e::CopyContentInto(content, dir));
  const int line = MafLine("緊張なんてしてない");
  ASSERT_GT(line, 0);

  Player first(true, line);
  const std::vector<Scene> scenes = Play(dir, first);
  ASSERT_TRUE(first.quickReturned) << "the story never showed line " << line;
  ASSERT_TRUE(first.done);
  EXPECT_EQ(first.left.script, "./script/maf.rvk5");
  EXPECT_EQ(first.left.nextLine, line + 1);
  EXPECT_FALSE(first.left.lines[0].empty());
  ASSERT_FALSE(first.left.stage.empty());
  for (const auto& sprite : first.left.stage) EXPECT_GT(sprite[4], 0) << "slot " << sprite[0];
  EXPECT_EQ(first.resumed, first.left);
  // Start, the opening movie, the story, '@' to the title, '@' back: the
  // movie is not shown again.
  EXPECT_EQ(scenes, (std::vector<Scene>{kSceneTitle, kSceneStory, kSceneOpeningMovie, kSceneStory,
                                        kSceneTitle, kSceneStory}));
  const std::string record = ReadBytes(dir.File("save/save00.dat"));
  ASSERT_EQ(record.size(), 2712u);
  int stored = 0;
  std::memcpy(&stored, record.data(), 4);
  EXPECT_EQ(stored, line);

  // A later run: the story is found again through the resume file alone.
  Player second(false, line);
  EXPECT_EQ(Play(dir, second), (std::vector<Scene>{kSceneTitle, kSceneStory}));
  ASSERT_TRUE(second.done);
  EXPECT_EQ(second.resumed, first.left);
  EXPECT_FALSE(fs::exists(dir.File("errors.txt")));
}

}  // namespace
