// The quick return through the title. On the demo content: '@' in the story
// at a known message, '@' on the title, and the story is back at that
// message, in the same run and in a later run of the program. On small
// routes: '@' held over several frames, a choice left by '@', and a resume
// file that cannot be written.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "choices.h"
#include "content_builder.h"
#include "demo_content.h"
#include "game_env.h"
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
  const int line = e2e::MafLine("緊張なんてしてない");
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

// Small routes of their own, driven through the title. Frames of the story
// are 5 ms and those of the title 40 ms, on the virtual clock.
constexpr int kItemX = 998, kStartItemY = 351, kLoadItemY = 428;   // the title at 1280 x 720
constexpr int kChoiceX = 900, kChoiceY = 250;                       // choice row 1
constexpr int kSlotX = 300, kSlotY = 130;                           // load screen place 1

// The message shown and waiting for a click.
bool MessageWaiting() { return waitForClick == 1 && textComplete; }

// One run; `step` gets each frame with the frames spent so far in the
// current scene (1 in its first) and returns false to end the run.
std::vector<Scene> PlaySmall(const game_fixture::GameDir& dir,
                             const std::function<bool(kit::test::Frame&, int)>& step) {
  std::vector<Scene> scenes;
  int sceneFrames = 0;
  game_fixture::RunOptions run;
  run.messageBoxAnswer = IDNO;
  run.maxFrames = 4000;
  run.hook = [&](kit::test::Frame& f) {
    if (scenes.empty() || scenes.back() != currentScene) {
      scenes.push_back(currentScene);
      sceneFrames = 0;
    }
    ++sceneFrames;
    f.SetMouse(kRestX, kRestY);
    if (!step(f, sceneFrames)) f.CloseWindow();
  };
  game_fixture::RunGame(dir, run);
  return scenes;
}

void ClickStart(kit::test::Frame& f) { f.Click(kItemX, kStartItemY); }

// A click that advances the story now and then (the latch and the 200 ms
// guard let about one in two through).
void ClickOnInStory(kit::test::Frame& f, int sceneFrames) {
  if (sceneFrames % 60 == 0) f.Click(kRestX, kRestY, 1);
}

// '@' held over several frames acts once: the story's press does not bring
// the story back from the title, and the title's press does not leave the
// story it resumed.
TEST(QuickReturn, AtSignHeldActsOncePerPressOnEachSide) {
  game_fixture::GameDir dir("e2e_at_held");
  ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5",
                                  {"@@message,one", "@@message,two", "@@message,three"}));
  std::filesystem::create_directories(dir.File("save"));
  constexpr int kHeldFrames = 12;
  int phase = 0, phaseFrames = 0;
  std::string shownAfter;
  game_env::PrintLog log;
  const std::vector<Scene> scenes = PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
    ++phaseFrames;
    auto next = [&] {
      ++phase;
      phaseFrames = 0;
    };
    switch (phase) {
      case 0:   // Start, then the first message
        if (currentScene == kSceneTitle && sceneFrames == 8) ClickStart(f);
        if (currentScene != kSceneStory) return true;
        if (scriptState.currentLine == 1 && MessageWaiting()) {
          f.SetKey(kit::kKeyAt, true);
          next();
        } else {
          ClickOnInStory(f, sceneFrames);
        }
        return true;
      case 1:   // held from the story into the title
      case 3:   // held from the title into the story
        if (phaseFrames == kHeldFrames) {
          f.SetKey(kit::kKeyAt, false);
          next();
        }
        return true;
      case 2:
        if (phaseFrames == 20) {
          f.SetKey(kit::kKeyAt, true);
          next();
        }
        return true;
      default:
        if (phaseFrames < 40) return true;
        shownAfter = windowLines[0];
        return false;
    }
  });
  EXPECT_EQ(phase, 4);
  EXPECT_EQ(scenes, (std::vector<Scene>{kSceneTitle, kSceneStory, kSceneTitle, kSceneStory}));
  EXPECT_EQ(log.Count("スタート画面に戻ってみようか\n"), 1);
  EXPECT_EQ(log.Count("セーブデータを読み込んでみようか\n"), 1);
  EXPECT_EQ(shownAfter, "one");
}

// '@' while a choice is shown, then Start or Load on the title: the story
// runs (from the first line, or from the saved one), reaches the choice
// again, and a click on its row goes on at the row's label.
TEST(QuickReturn, AChoiceLeftByAtSignDoesNotHoldTheStoryAfterStartOrLoad) {
  struct Case {
    const char* name;
    int itemY;                // the title item chosen after '@'
    int nextLine;             // the story's next line at its first message after it
    const char* firstShown;   // that message
  };
  const Case cases[] = {
      {"start", kStartItemY, 1, "one"},
      {"load", kLoadItemY, 2, "two"},   // slot 1 holds line 1, "two"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_choice_left");
    ASSERT_TRUE(dir.WriteScriptUtf8(
        "script/maf.rvk5", {"@@message,one", "@@message,two", "@@select,East@@east,West@@west",
                            "@@label west", "@@message,west", "@@label east", "@@message,east"}));
    ASSERT_TRUE(dir.Exec(
        "UPDATE t_save SET line = 1, name = 'mess', scriptName = './script/maf.rvk5' WHERE id = 1;"
        "UPDATE t_save_detail SET message = 'two' WHERE id = 1;"));
    std::filesystem::create_directories(dir.File("save"));
    int phase = 0, rowClickedFrame = 0;
    int nextLineAfter = -1, lineAtEnd = -1;
    bool pendingAfter = true;
    std::string shownAfter, shownAtEnd;
    PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      const bool choiceShown = choicePending == 1 && choiceDisplayArmed != 0;
      switch (phase) {
        case 0:   // Start, clicks up to the choice, '@' there
          if (currentScene == kSceneTitle && sceneFrames == 8) ClickStart(f);
          if (currentScene != kSceneStory) return true;
          if (choiceShown) {
            f.Tap(kit::kKeyAt, 0);
            phase = 1;
          } else {
            ClickOnInStory(f, sceneFrames);
          }
          return true;
        case 1:   // the title's item, and the slot on the load screen
          if (currentScene == kSceneTitle && sceneFrames == 8) f.Click(kItemX, c.itemY);
          if (currentScene == kSceneLoad && sceneFrames == 8) f.Click(kSlotX, kSlotY);
          if (currentScene == kSceneStory && MessageWaiting()) {
            nextLineAfter = scriptState.currentLine;
            pendingAfter = choicePending != 0;
            shownAfter = windowLines[0];
            phase = 2;
          }
          return currentScene != kSceneStory || sceneFrames < 1500;
        case 2:   // on to the choice, and its first row
          if (choiceShown) {
            f.Click(kChoiceX, kChoiceY);
            rowClickedFrame = sceneFrames;
            phase = 3;
          } else {
            ClickOnInStory(f, sceneFrames);
          }
          return sceneFrames < 3000;
        default:   // the row's label, then its message (the last line)
          if (sceneFrames < rowClickedFrame + 100) return true;
          lineAtEnd = scriptState.currentLine;
          shownAtEnd = windowLines[0];
          return false;
      }
    });
    EXPECT_EQ(nextLineAfter, c.nextLine);
    EXPECT_FALSE(pendingAfter);
    EXPECT_EQ(shownAfter, c.firstShown);
    EXPECT_EQ(phase, 3);
    EXPECT_EQ(lineAtEnd, 7);
    EXPECT_EQ(shownAtEnd, "east");
  }
}

// The quick return's record reaches the title even when the resume file
// cannot take it (here save00.tmp is a folder, so the file cannot be
// written): '@' on the title goes back to it and not to an older file,
// which stays as it was. A file that was written is read when '@' is
// pressed, so one replaced in between is the one that counts, and once a
// later quick return has written the file, the record kept in memory is
// not used any more.
TEST(QuickReturn, AtSignOnTheTitleReturnsToThisRunsRecordWhenItsFileCouldNotBeWritten) {
  struct Case {
    const char* name;
    bool olderFile;      // save00.dat from an earlier run: side.rvk5 at line 1
    bool writeFails;
    bool replaceOnTitle;   // side.rvk5's record written while the title shows
    bool writtenLater;     // then the file can be written: '@' again at "three"
    const char* script;    // where the last '@' on the title leads
    int line;
    const char* shown;
  };
  const Case cases[] = {
      {"write fails, older file", true, true, false, false, "./script/maf.rvk5", 2, "two"},
      {"write fails, no older file", false, true, false, false, "./script/maf.rvk5", 2, "two"},
      {"written, then replaced", false, false, true, false, "./script/side.rvk5", 2, "side"},
      {"write fails, then written", false, true, false, true, "./script/maf.rvk5", 3, "three"},
  };
  std::string sideRecord(2712, '\0');
  sideRecord[0] = 1;
  sideRecord.replace(4, 18, "./script/side.rvk5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_resume_unwritten");
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5",
                                    {"@@message,one", "@@message,two", "@@message,three"}));
    ASSERT_TRUE(dir.WriteScriptUtf8("script/side.rvk5", {"@@message,zero", "@@message,side"}));
    std::filesystem::create_directories(dir.File("save"));
    if (c.olderFile) {
      ASSERT_TRUE(dir.WriteFile("save/save00.dat", sideRecord));
    }
    if (c.writeFails) std::filesystem::create_directories(dir.File("save/save00.tmp"));
    const int rounds = c.writtenLater ? 2 : 1;
    int left = 0, back = 0;   // '@' pressed in the story, and on the title
    std::string script, shown;
    int line = -1;
    game_env::PrintLog log;
    PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      if (currentScene == kSceneTitle) {
        if (left == 0 && sceneFrames == 8) ClickStart(f);
        if (left > 0 && c.replaceOnTitle && sceneFrames == 4) {
          EXPECT_TRUE(dir.WriteFile("save/save00.dat", sideRecord));
        }
        if (left > back && sceneFrames == 8) {
          f.Tap(kit::kKeyAt, 0);
          ++back;
        }
        return true;
      }
      if (currentScene != kSceneStory) return true;
      if (left < rounds) {
        if (left > 0 && sceneFrames == 1) std::filesystem::remove(dir.File("save/save00.tmp"));
        if (scriptState.currentLine == 2 + left && MessageWaiting()) {
          f.Tap(kit::kKeyAt, 0);
          ++left;
        } else {
          ClickOnInStory(f, sceneFrames);
        }
        return true;
      }
      if (sceneFrames < 40) return true;
      script = scriptState.name;
      line = scriptState.currentLine;
      shown = windowLines[0];
      return false;
    });
    EXPECT_EQ(left, rounds);
    EXPECT_EQ(script, c.script);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(log.Contains("再開用のファイルを書けなかったみたいだ..."), c.writeFails);
    if (c.olderFile) {
      EXPECT_EQ(dir.ReadFile("save/save00.dat"), sideRecord);
    } else if (c.writtenLater) {
      EXPECT_EQ(dir.ReadFile("save/save00.dat").substr(0, 4), std::string("\x02\0\0\0", 4));
    } else if (c.writeFails) {
      EXPECT_FALSE(std::filesystem::exists(dir.File("save/save00.dat")));
    }
  }
}

}  // namespace
