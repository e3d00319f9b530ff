// A run of the game after other runs in the same process starts as a fresh
// program does: whatever an earlier run left in the game's globals (a resume
// replay across the choice, a run closed while a choice waits, a run closed
// in the cockpit with Ctrl held), the next run's Start plays the demo route's
// opening and shows its messages one click at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "choices.h"
#include "cockpit.h"
#include "content_builder.h"
#include "demo_content.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "save_load_screen.h"
#include "script.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartX = 1498 * 2 / 3, kStartY = 527 * 2 / 3;   // the title's Start item
constexpr int kChoiceX = 900, kChoiceY = 250;                    // choice row 1 (window pixels)
constexpr int kRestX = 700, kRestY = 450;                        // outside the guard box

int MafLine(const std::string& text) {
  const std::vector<std::string> maf = make_content::RouteScript("maf");
  for (std::size_t i = 0; i < maf.size(); ++i)
    if (maf[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// What the story shows while it waits for a click.
struct Shown {
  int nextLine = -1;
  std::string name, line0, bgm;
  // Each shown sprite: slot, image id and the width its picture has (0 for
  // a picture that is gone).
  std::vector<std::vector<int>> stage;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "next line " << s.nextLine << ", bgm " << s.bgm << ", name and line (Shift-JIS) [" << s.name << "] ["
      << s.line0 << "]";
  for (const auto& sprite : s.stage) *os << " sprite " << sprite[0] << " " << sprite[1] << " " << sprite[2];
}
Shown TakeShown() {
  Shown s;
  s.nextLine = scriptState.currentLine;
  s.name = windowName;
  s.line0 = windowLines[0];
  s.bgm = bgmName;
  for (const SpriteSlot& sprite : spriteSlots) {
    if (sprite.slot == 0) continue;
    int width = 0, height = 0;
    GetGraphDimensions(sprite.image, &width, &height);
    s.stage.push_back({sprite.slot, sprite.imageId, width});
  }
  return s;
}

// The earlier run, before the run that is checked.
enum class Earlier {
  kNone,              // only whatever earlier tests of this program left
  kResumeReplay,      // '@' on the title replays a record past the choice
  kClosedAtChoice,    // the window closed while the choice waits
  kClosedInCockpit,   // the window closed in the cockpit, Ctrl held
};

// Plays one run: Start (or '@' for the replay), the opening movie clicked
// away, the story clicked on (Ctrl held and the first row chosen when
// `skipToCockpit`) until `stop` holds.
class Player {
 public:
  Player(bool quickReturn, bool skipToCockpit, std::function<bool()> stop)
      : quickReturn_(quickReturn), skip_(skipToCockpit), stop_(std::move(stop)) {}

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
    f.SetKey(kit::kKeyLeftCtrl, skip_ && currentScene == kSceneStory);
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
      if (choicePending == 1) {
        f.SetMouse(kChoiceX, kChoiceY);
        f.Click(kChoiceX, kChoiceY, 1);
      } else {
        f.Click(kRestX, kRestY, 1);
      }
    }
  }

 private:
  bool quickReturn_, skip_;
  std::function<bool()> stop_;
  int sceneFrames_ = 0;
};

std::unique_ptr<game_fixture::GameDir> DemoDir(const fs::path& content) {
  auto dir = std::make_unique<game_fixture::GameDir>("e2e_fresh_run");
  if (!e2e::CopyContentInto(content, *dir)) return nullptr;
  return dir;
}

std::vector<Scene> Play(const game_fixture::GameDir& dir, Player& player) {
  game_fixture::RunOptions run;
  run.messageBoxAnswer = IDNO;
  run.maxFrames = 8000;
  run.hook = [&player](kit::test::Frame& f) { player.Frame(f); };
  game_fixture::RunGame(dir, run);
  return player.scenes;
}

TEST(FreshRun, StartPlaysTheStoryWhateverAnEarlierRunLeft) {
  std::string error;
  const fs::path& content = e2e::DemoContent(false, &error);
  ASSERT_FALSE(content.empty()) << error;
  const int choiceLine = MafLine("@@select");
  const int kaiLine = MafLine("緊張なんてしてない");
  ASSERT_GT(choiceLine, kaiLine);

  struct Case {
    const char* name;
    Earlier earlier;
  };
  const Case cases[] = {
      {"no earlier run here", Earlier::kNone},
      {"a resume replay across the choice", Earlier::kResumeReplay},
      {"closed while the choice waits", Earlier::kClosedAtChoice},
      {"closed in the cockpit with Ctrl held", Earlier::kClosedInCockpit},
  };
  std::vector<Shown> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.earlier != Earlier::kNone) {
      auto dir = DemoDir(content);
      ASSERT_TRUE(dir);
      std::function<bool()> stop;
      if (c.earlier == Earlier::kResumeReplay) {
        // The record's line is past the choice: the replay runs the choice
        // and stops at the side route's "@@nescript".
        std::string record(kResumeRecordBytes, '\0');
        const int line = MafLine("@@label main_route");
        std::memcpy(&record[0], &line, 4);
        const std::string script = "./script/maf.rvk5";
        record.replace(kResumeScriptOffset, script.size(), script);
        ASSERT_TRUE(dir->WriteFile("save/save00.dat", record));
        stop = [] { return true; };
      } else if (c.earlier == Earlier::kClosedAtChoice) {
        stop = [] { return choicePending == 1; };
      } else {
        stop = [] { return armourHudOn; };
      }
      Player earlier(c.earlier == Earlier::kResumeReplay, c.earlier == Earlier::kClosedInCockpit, stop);
      Play(*dir, earlier);
      ASSERT_TRUE(earlier.stopped) << "the earlier run did not get where it should";
      if (c.earlier == Earlier::kResumeReplay) {
        ASSERT_EQ(choicePending, 1);
        ASSERT_EQ(scriptState.lines[scriptState.currentLine], std::string("@@nescript,./script/nez.rvk5"));
      }
    }

    auto dir = DemoDir(content);
    ASSERT_TRUE(dir);
    Shown shown;
    Player player(false, false, [&] {
      if (scriptState.currentLine != kaiLine + 1 || waitForClick != 1 || !textComplete) return false;
      shown = TakeShown();
      return true;
    });
    EXPECT_EQ(Play(*dir, player), (std::vector<Scene>{kSceneTitle, kSceneStory, kSceneOpeningMovie, kSceneStory}));
    EXPECT_TRUE(player.stopped) << "the story never showed line " << kaiLine;
    EXPECT_EQ(choicePending, 0);
    EXPECT_FALSE(skipping);
    EXPECT_FALSE(armourHudOn);
    seen.push_back(shown);
  }
  // The background and two characters, each with its picture, the music
  // and the message of that line.
  EXPECT_EQ(seen[0].nextLine, kaiLine + 1);
  EXPECT_EQ(seen[0].stage.size(), 3u);
  for (const auto& sprite : seen[0].stage) EXPECT_GT(sprite[2], 0) << "slot " << sprite[0];
  EXPECT_FALSE(seen[0].line0.empty());
  EXPECT_FALSE(seen[0].bgm.empty());
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[0]) << cases[i].name;
}

}  // namespace
