// The quick return through the title. On the demo content: '@' in the story
// at a known message, '@' on the title, and the story is back at that
// message, in the same run and in a later run of the program. On small
// routes: '@' held over several frames, a choice left by '@', a slot saved
// at a choice, and a resume file that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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
#include "media_fixtures.h"
#include "message_window.h"
#include "script.h"
#include "small_route.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

using e2e::ClickOnInStory;
using e2e::AtSignWhenWaitingBefore;
using e2e::ClickStart;
using e2e::kItemX;
using e2e::kLoadItemY;
using e2e::kRestX;
using e2e::kRestY;
using e2e::kSlotX;
using e2e::kSlotY;
using e2e::kStartItemY;
using e2e::MessageWaiting;
using e2e::PlaySmall;

constexpr int kStartX = 1498 * 2 / 3, kStartY = 527 * 2 / 3;   // the title's Start item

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

// Small routes of their own, driven through the title (small_route.h).
constexpr int kChoiceX = 900, kChoiceY = 250;   // choice row 1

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
    int phase = 0, choiceFrame = 0, rowClickedFrame = 0;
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
        case 2:   // on to the choice, and its first row once the click before is up
          if (!choiceShown) {
            ClickOnInStory(f, sceneFrames);
            choiceFrame = sceneFrames;
          } else if (sceneFrames == choiceFrame + 10) {
            f.Click(kChoiceX, kChoiceY);
            rowClickedFrame = sceneFrames;
            phase = 3;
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

// A slot saved while a choice was shown asks that choice again when it is
// loaded: from the story in the same run, from the title in a later run, and
// after '@' and '@' again once it was loaded; '@' and '@' again at the choice
// without a load ask it again too. The click that chose the slot
// is still held over the first row when the story comes back and picks
// nothing; a click on a row then leads to that row's branch alone, and one
// held on the row (0.8 s) does nothing more: its branch's message waits.
TEST(LoadAtAChoice, TheLoadedChoiceIsAskedAgainAndEachRowLeadsToItsBranch) {
  enum Way { kFromStory, kFromTitle, kAtSignTwiceAfterTheLoad, kAtSignTwiceWithoutALoad };
  struct Row {
    const char* name;
    int y;
    const char* branch;
    int holdFrames;   // the click on the row: frames it stays down after the first
  };
  const Row rows[] = {
      {"East", 250, "east", 2}, {"West", 350, "west", 2}, {"West held 0.8 s", 350, "west", 160}};
  constexpr int kPlaceTwoX = 400, kPlaceTwoY = 250;   // save and load place 2, over choice row 1
  constexpr int kButtonX = 1035, kSaveButtonY = 575, kLoadButtonY = 613;   // the window's Save, Load
  for (const Row& row : rows) {
    game_fixture::GameDir dir("e2e_load_choice");
    ASSERT_TRUE(dir.WriteScriptUtf8(
        "script/maf.rvk5", {"@@message,one", "@@message,two", "@@select,East@@east,West@@west",
                            "@@label west", "@@message,west", "@@label east", "@@message,east"}));
    std::filesystem::create_directories(dir.File("save"));
    for (Way way : {kFromStory, kFromTitle, kAtSignTwiceAfterTheLoad, kAtSignTwiceWithoutALoad}) {
      SCOPED_TRACE(std::string(row.name) + " way " + std::to_string(way));
      enum Phase { kToChoice, kSaveThenLoad, kLoadScreen, kAtSignTwice, kAtSignOnTitle, kLoaded, kPicked };
      int phase = way == kFromStory || way == kAtSignTwiceWithoutALoad ? kToChoice : kLoadScreen;
      int choiceFrame = 0, pickFrame = 0;
      bool shownAtFirst = false, shownBeforePick = false;
      int lineBeforePick = -1, waitBeforePick = -1;
      bool waitingAtEnd = false;
      std::vector<std::string> messages;   // each message the story shows after the load
      PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
        const bool choiceShown = choicePending == 1 && choiceDisplayArmed != 0;
        if (phase == kToChoice) {
          if (currentScene == kSceneTitle && sceneFrames == 8) ClickStart(f);
          if (currentScene != kSceneStory) return true;
          if (!choiceShown) {
            ClickOnInStory(f, sceneFrames);
            choiceFrame = sceneFrames;
          } else if (sceneFrames == choiceFrame + 40 && way == kAtSignTwiceWithoutALoad) {
            f.Tap(kit::kKeyAt, 0);
            phase = kAtSignOnTitle;
          } else if (sceneFrames == choiceFrame + 40) {
            f.Click(kButtonX, kSaveButtonY);
            phase = kSaveThenLoad;
          }
          return true;
        }
        if (phase == kSaveThenLoad) {
          if (currentScene == kSceneSave && sceneFrames == 8) f.Click(kPlaceTwoX, kPlaceTwoY);
          if (currentScene == kSceneSave && sceneFrames == 20) f.SetButtons(2);   // back to the story
          if (currentScene == kSceneStory && sceneFrames == 1) f.SetButtons(0);
          if (currentScene == kSceneStory && sceneFrames == 40) {
            f.Click(kButtonX, kLoadButtonY);
            phase = kLoadScreen;
          }
          return true;
        }
        if (phase == kLoadScreen) {
          if (currentScene == kSceneTitle && sceneFrames == 8) f.Click(kItemX, kLoadItemY);
          if (currentScene == kSceneLoad && sceneFrames == 8) f.Click(kPlaceTwoX, kPlaceTwoY, 8);
          if (currentScene != kSceneStory) return true;
          phase = way == kAtSignTwiceAfterTheLoad ? kAtSignTwice : kLoaded;
        }
        if (phase == kAtSignTwice) {
          if (sceneFrames == 40) {
            f.Tap(kit::kKeyAt, 0);
            phase = kAtSignOnTitle;
          }
          return true;
        }
        if (phase == kAtSignOnTitle) {
          if (currentScene == kSceneTitle && sceneFrames == 8) f.Tap(kit::kKeyAt, 0);
          if (currentScene != kSceneStory) return true;
          phase = kLoaded;
        }
        if (messages.empty() || messages.back() != windowLines[0]) messages.push_back(windowLines[0]);
        if (phase == kLoaded) {
          if (sceneFrames == 1) shownAtFirst = choiceShown;
          if (sceneFrames <= 20) f.SetMouse(kPlaceTwoX, kPlaceTwoY);   // the slot's click, held
          if (sceneFrames == 40) {
            shownBeforePick = choiceShown;
            lineBeforePick = scriptState.currentLine;
            waitBeforePick = waitForClick;
            f.Click(900, row.y, row.holdFrames);
            pickFrame = sceneFrames;
            phase = kPicked;
          }
          return true;
        }
        if (sceneFrames < pickFrame + row.holdFrames + 100) return true;
        waitingAtEnd = MessageWaiting();
        return false;
      });
      EXPECT_EQ(phase, kPicked);
      EXPECT_TRUE(shownAtFirst);
      EXPECT_TRUE(shownBeforePick);
      EXPECT_EQ(lineBeforePick, 3);
      // Loaded, the message is shown as it was saved, with no click wait.
      if (way == kFromStory || way == kFromTitle) {
        EXPECT_EQ(waitBeforePick, 0);
      }
      EXPECT_EQ(messages, (std::vector<std::string>{"two", row.branch}));
      EXPECT_TRUE(waitingAtEnd);
    }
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
        if (AtSignWhenWaitingBefore(f, sceneFrames, 2 + left)) ++left;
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

// Another program holds "vector" when '@' on the title replays the story and
// lets it go a second later: the replay waits for it and reads the script
// as stored, so the story comes back at the message it was left at, and the
// next '@' there keeps the record as it was.
TEST(QuickReturn, AtSignOnTheTitleWaitsForADatabaseHeldByAnotherProgram) {
  game_fixture::GameDir dir("e2e_resume_held");
  ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", {"@@message,one", "@@message,two", "@@message,three"}));
  std::filesystem::create_directories(dir.File("save"));
  int left = 0;   // '@' pressed in the story
  std::optional<game_fixture::DatabaseHold> hold;
  std::string record, shown;
  int line = -1;
  PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
    if (currentScene == kSceneTitle) {
      if (left == 0 && sceneFrames == 8) ClickStart(f);
      if (left == 1 && !hold && sceneFrames == 8) {
        record = dir.ReadFile("save/save00.dat");
        hold.emplace(dir.Vector(), 1000);   // held from before the press
        f.Tap(kit::kKeyAt, 0);
      }
      return left < 2;
    }
    if (currentScene != kSceneStory) return true;
    if (left == 0) {
      if (AtSignWhenWaitingBefore(f, sceneFrames, 2)) ++left;
      return true;
    }
    if (sceneFrames < 40) return true;
    if (left == 1) {
      line = scriptState.currentLine;
      shown = windowLines[0];
      f.Tap(kit::kKeyAt, 0);
      ++left;
    }
    return true;
  });
  ASSERT_TRUE(hold && hold->held());
  ASSERT_EQ(left, 2);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(shown, "two");
  const std::string after = dir.ReadFile("save/save00.dat");
  ASSERT_EQ(record.size(), 2712u);
  ASSERT_EQ(after.size(), 2712u);
  int recorded = -1, recordedAfter = -1;
  std::memcpy(&recorded, record.data(), 4);
  std::memcpy(&recordedAfter, after.data(), 4);
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(recordedAfter, recorded);
  EXPECT_TRUE(after == record) << "the record changed";
}

// Routes with choices, left by '@' beyond them (or at one) and taken up again
// by '@' on the title: the replay follows the rows the player chose.
constexpr int kRowY[] = {250, 350, 450};   // choice rows 1 to 3 at kChoiceX

// The route: a choice between two branches that join again.
const std::vector<std::string> kBranchRoute = {
    "@@back,./back/red.png", "@@message,first", "@@select,left@@goleft,right@@goright",
    "@@label goleft",        "@@back,./back/green.png", "@@message,left",
    "@@goto,join",           "@@label goright", "@@back,./back/blue.png",
    "@@message,right",       "@@label join",    "@@message,joined",
    "@@back,./back/NoData.jpg", "@@message,last"};
// Two choices in a row: the first picks the background, the second the message.
const std::vector<std::string> kTwoChoiceRoute = {
    "@@back,./back/red.png", "@@message,first", "@@select,A@@a,B@@b", "@@label a",
    "@@back,./back/green.png", "@@goto,second", "@@label b", "@@back,./back/blue.png",
    "@@label second", "@@select,C@@c,D@@d", "@@label c", "@@message,took c", "@@goto,end",
    "@@label d", "@@message,took d", "@@label end", "@@message,last"};
// A choice passed twice: "again" goes round once more (through green).
const std::vector<std::string> kLoopRoute = {
    "@@back,./back/red.png", "@@label top", "@@message,round", "@@select,again@@again,on@@on",
    "@@label on", "@@message,after", "@@message,last", "@@label again",
    "@@back,./back/green.png", "@@goto,top"};

// A choice asked on every pass of a loop, "again" taking the line right
// below it: the rows of the passes before are all the same one.
const std::vector<std::string> kLoopBelowRoute = {
    "@@back,./back/red.png", "@@label top", "@@message,round",
    "@@select,again@@again,leave@@leave", "@@label again", "@@back,./back/green.png",
    "@@goto,top", "@@label leave", "@@back,./back/blue.png", "@@message,last"};

// A choice between two branches, each with a message, then a second choice:
// a slot saved in the first choice's second branch is a place past a choice
// whose row a load does not keep.
const std::vector<std::string> kChoiceThenChoiceRoute = {
    "@@back,./back/red.png", "@@message,first", "@@select,A@@a,B@@b", "@@label a",
    "@@back,./back/green.png", "@@message,took a", "@@goto,second", "@@label b",
    "@@back,./back/blue.png", "@@message,took b", "@@label second", "@@message,joined",
    "@@select,C@@c,D@@d", "@@label c", "@@message,took c", "@@goto,end", "@@label d",
    "@@message,took d", "@@label end", "@@message,last"};

// As kChoiceThenChoiceRoute, but the line below the first choice jumps to
// its branch at the script's end, past the second choice, and from there
// back to it.
const std::vector<std::string> kFarBranchRoute = {
    "@@back,./back/red.png", "@@message,first", "@@select,A@@a,B@@b", "@@label a",
    "@@goto,fara", "@@label b", "@@back,./back/blue.png", "@@message,took b", "@@label second",
    "@@message,joined", "@@select,C@@c,D@@d", "@@label c", "@@message,took c", "@@goto,end",
    "@@label d", "@@message,took d", "@@label end", "@@message,last", "@@end", "@@label fara",
    "@@back,./back/green.png", "@@message,took a", "@@goto,second"};

// A choice between two branches that join at a loop's message, then the
// loop's choice, "again" taking the line right below it (through the gray
// background, round to the message): a slot saved in the first choice's
// second branch is a place past a choice whose row a load does not keep.
const std::vector<std::string> kChoiceThenLoopRoute = {
    "@@back,./back/red.png", "@@message,first", "@@select,A@@a,B@@b", "@@label a",
    "@@back,./back/green.png", "@@message,took a", "@@goto,loop", "@@label b",
    "@@back,./back/blue.png", "@@message,took b", "@@label loop", "@@message,joined",
    "@@select,on@@on,again@@again", "@@label again", "@@back,./back/NoData.jpg", "@@goto,loop",
    "@@label on", "@@message,last"};

// The branch route with a jump to a label that does not exist before its
// choice: the story goes on with the line after the jump.
const std::vector<std::string> kMissingLabelRoute = {
    "@@back,./back/red.png", "@@message,first", "@@goto,nowhere",
    "@@select,left@@goleft,right@@goright", "@@label goleft", "@@back,./back/green.png",
    "@@message,left", "@@goto,join", "@@label goright", "@@back,./back/blue.png",
    "@@message,right", "@@label join", "@@message,joined", "@@back,./back/NoData.jpg",
    "@@message,last"};

// "again" starts the script afresh.
const std::vector<std::string> kRestartRoute = {
    "@@back,./back/red.png", "@@message,first", "@@select,on@@on,again@@again", "@@label again",
    "@@nescript,./script/maf.rvk5", "@@label on", "@@back,./back/green.png", "@@message,joined",
    "@@message,last"};

// What the story shows of a route with choices.
struct RouteState {
  std::string background;   // the file shown in the background slot
  std::string message;
  int nextLine = -1;
  bool pending = false, armed = false;
  bool operator==(const RouteState&) const = default;
};
void PrintTo(const RouteState& s, std::ostream* os) {
  *os << "background " << s.background << ", message [" << s.message << "], next line "
      << s.nextLine << (s.pending ? ", choice pending" : "") << (s.armed ? ", rows armed" : "");
}
RouteState TakeRouteState() {
  return {shownBackgroundFile, windowLines[0], scriptState.currentLine, choicePending != 0,
          choiceDisplayArmed != 0};
}

void WriteRouteFiles(game_fixture::GameDir& dir, const std::vector<std::string>& route) {
  ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", route));
  const std::pair<const char*, std::uint32_t> backgrounds[] = {
      {"back/red.png", 0xFFC02020}, {"back/green.png", 0xFF20C020},
      {"back/blue.png", 0xFF2020C0}, {"back/NoData.jpg", 0xFF404040}};
  for (const auto& [file, colour] : backgrounds) ASSERT_TRUE(dir.WritePicture(file, 8, 8, colour));
  std::filesystem::create_directories(dir.File("save"));
}

// One run through a route with choices: Start (or Load and slot 1 from the
// title or from the story's first message, or '@' on the title at once;
// before that, when `earlierRows` is given, a first story from Start with
// those rows, left by '@' at `earlierLeftAt`), the rows clicked at the
// choices met, '@' once the
// message `leftAt` waits (or at the next choice when there is none), then
// `resumes` times '@' on the title, each followed by a look at the story
// and, but for the last, by '@' at once; then the rows `rowsAfter` at the
// choices and clicks on until `lastMessage` waits.
struct ChoiceRun {
  enum class Way { kStart, kLoadSlot, kLoadFromStory, kTitleAtSign } way = Way::kStart;
  std::vector<int> earlierRows;
  const char* earlierLeftAt = nullptr;
  std::vector<int> rows;
  const char* leftAt = nullptr;
  int resumes = 2;
  std::vector<int> rowsAfter;
  const char* lastMessage = nullptr;

  std::vector<RouteState> resumed;   // the story after each '@' on the title
  RouteState last;                   // where `lastMessage` waits (message empty if never)
};

void PlayChoiceRun(const game_fixture::GameDir& dir, ChoiceRun& run) {
  enum Phase { kEarlier, kBefore, kOnTitle, kResumed, kAfter, kDone };
  Phase phase = run.earlierLeftAt != nullptr                  ? kEarlier
                : run.way == ChoiceRun::Way::kTitleAtSign ? kOnTitle
                                                          : kBefore;
  std::size_t earlierRow = 0, row = 0, rowAfter = 0;
  int shownFrames = 0;
  bool loadPressed = false;   // Way::kLoadFromStory: the window's Load button
  PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
    // A row is picked by a press that begins while the rows are shown: the
    // click that ended the message before them is let go first.
    shownFrames = choicePending == 1 && choiceDisplayArmed != 0 ? shownFrames + 1 : 0;
    const bool choiceShown = shownFrames > 10;
    auto clickRow = [&](int r) { f.Click(kChoiceX, kRowY[r - 1]); };
    auto waitsAt = [](const char* message) {
      return MessageWaiting() && windowLines[0] == std::string(message);
    };
    switch (phase) {
      case kEarlier:
        if (currentScene == kSceneTitle && sceneFrames == 8) ClickStart(f);
        if (currentScene != kSceneStory) return true;
        if (choiceShown && earlierRow < run.earlierRows.size()) {
          clickRow(run.earlierRows[earlierRow++]);
        } else if (waitsAt(run.earlierLeftAt)) {
          f.Tap(kit::kKeyAt, 0);
          phase = kBefore;
        } else {
          ClickOnInStory(f, sceneFrames);
        }
        return sceneFrames < 3000;
      case kBefore:
        if (currentScene == kSceneTitle && sceneFrames == 8)
          f.Click(kItemX, run.way == ChoiceRun::Way::kLoadSlot ? kLoadItemY : kStartItemY);
        if (currentScene == kSceneLoad && sceneFrames == 8) f.Click(kSlotX, kSlotY);
        if (currentScene != kSceneStory) return true;
        if (run.way == ChoiceRun::Way::kLoadFromStory && !loadPressed) {
          if (MessageWaiting() && sceneFrames > 80) {
            f.Click(e2e::kSaveButtonX, e2e::kLoadButtonY);
            loadPressed = true;
          }
          return true;
        }
        if (choiceShown && row < run.rows.size()) {
          clickRow(run.rows[row++]);
        } else if (row == run.rows.size() &&
                   (run.leftAt == nullptr ? choiceShown : waitsAt(run.leftAt))) {
          f.Tap(kit::kKeyAt, 0);
          phase = kOnTitle;
        } else {
          ClickOnInStory(f, sceneFrames);
        }
        return sceneFrames < 3000;
      case kOnTitle:
        if (currentScene == kSceneTitle && sceneFrames == 8) {
          f.Tap(kit::kKeyAt, 0);
          phase = kResumed;
        }
        return currentScene == kSceneTitle || currentScene == kSceneStory;
      case kResumed:
        if (currentScene != kSceneStory || sceneFrames < 40) return true;
        run.resumed.push_back(TakeRouteState());
        if (static_cast<int>(run.resumed.size()) < run.resumes) {
          f.Tap(kit::kKeyAt, 0);
          phase = kOnTitle;
          return true;
        }
        phase = run.lastMessage != nullptr ? kAfter : kDone;
        return phase != kDone;
      case kAfter:
        if (waitsAt(run.lastMessage)) {
          run.last = TakeRouteState();
          phase = kDone;
          return false;
        }
        if (choiceShown && rowAfter < run.rowsAfter.size()) {
          clickRow(run.rowsAfter[rowAfter++]);
        } else {
          ClickOnInStory(f, sceneFrames);
        }
        return sceneFrames < 3000;
      default:
        return false;
    }
  });
}

// '@' beyond a choice, then '@' on the title (twice in a row, and once more in
// a later run): the story comes back along the rows the player chose, with
// no choice pending, and clicks go on from there. '@' at a choice asks it
// again, on the same pass of a loop that asks it on every pass, also where
// the row taken on the pass before leads to the line right below it. Rows
// chosen before a load from a slot are not known: the replay goes on below
// such a choice (its first branch) and leaves nothing pending, and still
// takes the rows chosen since the load at the choices after it, whether the
// slot was loaded from the title or from the story, and after another story
// was left; along them it finds the place as it does without a load (on a
// loop's second pass, at its message or at its choice). A jump to a label that does not exist goes on with the line
// after it, in the replay as in play. The record kept in memory when the
// resume file cannot be written keeps the rows too. A story started, loaded
// or switched to a script afresh keeps none of the rows taken before. None
// of these rows is reported as not fitting the script.
TEST(QuickReturn, AtSignTwiceComesBackAlongTheRowsChosen) {
  using Way = ChoiceRun::Way;
  struct Case {
    const char* name;
    const std::vector<std::string>& route;
    std::vector<int> earlierRows;   // a story left by '@' at "joined" before this one
    Way way;
    int slotLine;           // slot 1's line (loaded from the title or the story), with its message
    const char* slotMessage;
    std::vector<int> rows;
    const char* leftAt;
    bool fileFails;         // save00.tmp is a folder: the first record stays in memory
    RouteState resumed;
    std::vector<int> rowsAfter;
    const char* lastBackground;
  };
  const Case cases[] = {
      {"row 1", kBranchRoute, {}, Way::kStart, 0, "", {1}, "joined", false,
       {"./back/green.png", "joined", 12, false, false}, {}, "./back/NoData.jpg"},
      {"row 2", kBranchRoute, {}, Way::kStart, 0, "", {2}, "joined", false,
       {"./back/blue.png", "joined", 12, false, false}, {}, "./back/NoData.jpg"},
      {"row 2, record kept in memory", kBranchRoute, {}, Way::kStart, 0, "", {2}, "joined", true,
       {"./back/blue.png", "joined", 12, false, false}, {}, "./back/NoData.jpg"},
      {"'@' at the choice", kBranchRoute, {}, Way::kStart, 0, "", {}, nullptr, false,
       {"./back/red.png", "first", 3, true, true}, {2}, "./back/NoData.jpg"},
      {"two choices in a row", kTwoChoiceRoute, {}, Way::kStart, 0, "", {2, 2}, "took d", false,
       {"./back/blue.png", "took d", 15, false, false}, {}, "./back/blue.png"},
      {"a choice passed twice", kLoopRoute, {}, Way::kStart, 0, "", {1, 2}, "after", false,
       {"./back/green.png", "after", 6, false, false}, {}, "./back/green.png"},
      {"left at a choice passed before", kLoopRoute, {}, Way::kStart, 0, "", {1}, nullptr, false,
       {"./back/green.png", "round", 4, true, true}, {2}, "./back/green.png"},
      {"'@' at a choice asked on each pass: the first", kLoopBelowRoute, {}, Way::kStart, 0, "",
       {}, nullptr, false, {"./back/red.png", "round", 4, true, true}, {2}, "./back/blue.png"},
      {"'@' at a choice asked on each pass: the second", kLoopBelowRoute, {}, Way::kStart, 0, "",
       {1}, nullptr, false, {"./back/green.png", "round", 4, true, true}, {2}, "./back/blue.png"},
      {"'@' at a choice asked on each pass: the third", kLoopBelowRoute, {}, Way::kStart, 0, "",
       {1, 1}, nullptr, false, {"./back/green.png", "round", 4, true, true}, {2}, "./back/blue.png"},
      {"'@' at a choice asked on each pass: the second, record kept in memory", kLoopBelowRoute,
       {}, Way::kStart, 0, "", {1}, nullptr, true, {"./back/green.png", "round", 4, true, true},
       {2}, "./back/blue.png"},
      {"loaded before the choice", kBranchRoute, {}, Way::kLoadSlot, 1, "first", {2}, "joined",
       false, {"./back/blue.png", "joined", 12, false, false}, {}, "./back/NoData.jpg"},
      {"loaded beyond the choice", kBranchRoute, {}, Way::kLoadSlot, 9, "right", {}, "joined",
       false, {"./back/green.png", "joined", 12, false, false}, {}, "./back/NoData.jpg"},
      {"a script loaded by its own line", kRestartRoute, {}, Way::kStart, 0, "", {2, 1}, "joined",
       false, {"./back/green.png", "joined", 8, false, false}, {}, "./back/green.png"},
      {"started again", kBranchRoute, {2}, Way::kStart, 0, "", {1}, "joined", false,
       {"./back/green.png", "joined", 12, false, false}, {}, "./back/NoData.jpg"},
      {"loaded after another story", kBranchRoute, {2}, Way::kLoadSlot, 1, "first", {1}, "joined",
       false, {"./back/green.png", "joined", 12, false, false}, {}, "./back/NoData.jpg"},
      // Slot 1 holds "took b", the first choice's second branch.
      {"loaded past a choice, row 2 at the next", kChoiceThenChoiceRoute, {}, Way::kLoadSlot, 9,
       "took b", {2}, "took d", false, {"./back/green.png", "took d", 18, false, false}, {},
       "./back/green.png"},
      {"loaded past a choice from the story, row 2 at the next", kChoiceThenChoiceRoute, {},
       Way::kLoadFromStory, 9, "took b", {2}, "took d", false,
       {"./back/green.png", "took d", 18, false, false}, {}, "./back/green.png"},
      {"loaded past a choice after another story, row 2 at the next", kChoiceThenChoiceRoute, {2},
       Way::kLoadSlot, 9, "took b", {2}, "took d", false,
       {"./back/green.png", "took d", 18, false, false}, {}, "./back/green.png"},
      {"loaded past a choice, row 2 at the next, record kept in memory", kChoiceThenChoiceRoute, {},
       Way::kLoadSlot, 9, "took b", {2}, "took d", true,
       {"./back/green.png", "took d", 18, false, false}, {}, "./back/green.png"},
      // Slot 1 holds "took b" again; the replay passes the record's line on
      // the first choice's branch before it comes to the second choice.
      {"loaded past a choice whose first branch lies past the record, row 2 at the next",
       kFarBranchRoute, {}, Way::kLoadSlot, 7, "took b", {2}, "took d", false,
       {"./back/green.png", "took d", 16, false, false}, {}, "./back/green.png"},
      // Slot 1 holds "took b" once more; the row chosen since the load is
      // "again", and '@' is pressed on the loop's second pass, at its message
      // or at its choice.
      {"loaded past a choice, '@' at a loop's message on its second pass", kChoiceThenLoopRoute,
       {}, Way::kLoadSlot, 9, "took b", {2}, "joined", false,
       {"./back/NoData.jpg", "joined", 12, false, false}, {1}, "./back/NoData.jpg"},
      {"loaded past a choice from the story, '@' at a loop's message on its second pass",
       kChoiceThenLoopRoute, {}, Way::kLoadFromStory, 9, "took b", {2}, "joined", false,
       {"./back/NoData.jpg", "joined", 12, false, false}, {1}, "./back/NoData.jpg"},
      {"loaded past a choice after another story, '@' at a loop's message on its second pass",
       kChoiceThenLoopRoute, {2}, Way::kLoadSlot, 9, "took b", {2}, "joined", false,
       {"./back/NoData.jpg", "joined", 12, false, false}, {1}, "./back/NoData.jpg"},
      {"loaded past a choice, '@' at a loop's message on its second pass, record kept in memory",
       kChoiceThenLoopRoute, {}, Way::kLoadSlot, 9, "took b", {2}, "joined", true,
       {"./back/NoData.jpg", "joined", 12, false, false}, {1}, "./back/NoData.jpg"},
      {"loaded past a choice, '@' at a loop's choice on its second pass", kChoiceThenLoopRoute,
       {}, Way::kLoadSlot, 9, "took b", {2}, nullptr, false,
       {"./back/NoData.jpg", "joined", 13, true, true}, {1}, "./back/NoData.jpg"},
      {"loaded past a choice from the story, '@' at a loop's choice on its second pass",
       kChoiceThenLoopRoute, {}, Way::kLoadFromStory, 9, "took b", {2}, nullptr, false,
       {"./back/NoData.jpg", "joined", 13, true, true}, {1}, "./back/NoData.jpg"},
      {"loaded past a choice, '@' at a loop's choice on its second pass, record kept in memory",
       kChoiceThenLoopRoute, {}, Way::kLoadSlot, 9, "took b", {2}, nullptr, true,
       {"./back/NoData.jpg", "joined", 13, true, true}, {1}, "./back/NoData.jpg"},
      // Slot 1 holds "round", saved on a later pass of the loop.
      {"'@' at a choice asked on each pass, loaded on a later pass", kLoopBelowRoute, {},
       Way::kLoadSlot, 2, "round", {1}, nullptr, false, {"./back/green.png", "round", 4, true, true},
       {2}, "./back/blue.png"},
      {"a jump to a missing label before the choice", kMissingLabelRoute, {}, Way::kStart, 0, "",
       {2}, "joined", false, {"./back/blue.png", "joined", 13, false, false}, {},
       "./back/NoData.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_resume_choices");
    WriteRouteFiles(dir, c.route);
    if (c.way == Way::kLoadSlot || c.way == Way::kLoadFromStory) {
      ASSERT_TRUE(dir.Exec("UPDATE t_save SET line = " + std::to_string(c.slotLine) +
                           ", name = 'mess', scriptName = './script/maf.rvk5' WHERE id = 1;" +
                           "UPDATE t_save_detail SET message = '" + c.slotMessage +
                           "' WHERE id = 1;"));
    }
    if (c.fileFails) std::filesystem::create_directories(dir.File("save/save00.tmp"));
    ChoiceRun run;
    if (!c.earlierRows.empty()) {
      run.earlierRows = c.earlierRows;
      run.earlierLeftAt = "joined";
    }
    run.way = c.way;
    run.rows = c.rows;
    run.leftAt = c.leftAt;
    run.rowsAfter = c.rowsAfter;
    run.lastMessage = "last";
    constexpr char kSetAside[] = "覚えていた選択肢の道筋が今のスクリプトと合わないみたいだ";
    {
      game_env::PrintLog log;
      PlayChoiceRun(dir, run);
      EXPECT_FALSE(log.Contains(kSetAside));
    }
    ASSERT_EQ(run.resumed.size(), 2u);
    EXPECT_EQ(run.resumed[0], c.resumed);
    EXPECT_EQ(run.resumed[1], c.resumed) << "'@' twice once more";
    EXPECT_EQ(run.last.message, "last") << "clicks did not reach the route's last message";
    EXPECT_EQ(run.last.background, c.lastBackground);
    if (c.fileFails) continue;

    ChoiceRun later;   // a later run finds the story through the file alone
    later.way = Way::kTitleAtSign;
    later.resumes = 1;
    game_env::PrintLog log;
    PlayChoiceRun(dir, later);
    ASSERT_EQ(later.resumed.size(), 1u);
    EXPECT_EQ(later.resumed[0], c.resumed) << "a later run";
    EXPECT_FALSE(log.Contains(kSetAside)) << "a later run";
  }
}

// A resume file whose record is followed by no rows (as every file written
// before rows were kept), or by rows that cannot be read: the replay takes
// the first branch at the choice it passes and leaves nothing pending; a
// damaged tail is reported. Rows are: a count, then per row the line of its
// choice and the row, each a 32-bit little-endian number.
TEST(QuickReturn, AResumeFileWithoutReadableRowsTakesTheFirstBranch) {
  auto numbers = [](std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<unsigned>(v) >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* name;
    std::string tail;
    const char* background;
    bool reported;
  };
  const Case cases[] = {
      {"no rows", "", "./back/green.png", false},
      {"row 2", numbers({1, 2, 2}), "./back/blue.png", false},
      {"a row of another line", numbers({1, 3, 2}), "./back/green.png", false},
      {"cut short", numbers({1, 2}), "./back/green.png", true},
      {"fewer rows than counted", numbers({2, 2, 2}), "./back/green.png", true},
      {"more bytes than counted", numbers({1, 2, 2, 5}), "./back/green.png", true},
      {"row beyond the rows", numbers({1, 2, 4}), "./back/green.png", true},
      {"negative line", numbers({1, -2, 2}), "./back/green.png", true},
      {"negative count", numbers({-1}), "./back/green.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_resume_file_rows");
    WriteRouteFiles(dir, kBranchRoute);
    std::string record(2712, '\0');
    record[0] = 11;   // "joined"
    record.replace(4, 17, "./script/maf.rvk5");
    ASSERT_TRUE(dir.WriteFile("save/save00.dat", record + c.tail));
    game_env::PrintLog log;
    ChoiceRun run;
    run.way = ChoiceRun::Way::kTitleAtSign;
    run.resumes = 1;
    run.lastMessage = "last";
    PlayChoiceRun(dir, run);
    ASSERT_EQ(run.resumed.size(), 1u);
    EXPECT_EQ(run.resumed[0], (RouteState{c.background, "joined", 12, false, false}));
    EXPECT_EQ(run.last.message, "last");
    EXPECT_EQ(log.Contains("再開用のファイルの選択肢が読めないみたいだ"), c.reported);
  }
}

// A resume file whose rows the script as it now is does not lead along (a
// script changed since: a row at a line that holds no choice, a branch that
// now ends the route or switches the script on the rows' way), or one
// holding as many rows as a story keeps while the route went on through
// more choices: the replay never runs past the place the record was made
// for and never holds the title. Rows it cannot follow are left aside
// (reported), and the replay goes as for a file without rows: the first
// branch at each choice, up to the first line past the record's line, and
// no more than one pass over the script round a loop it cannot leave,
// through a choice or by a jump back that no choice leaves. Rows the script
// still leads along are taken, also from a choice on its first line. The
// line the story goes on at once the replay is done is checked exactly,
// also where the story then goes round a loop. How often the loop's choice
// ran in the replay shows how long the title was held.
TEST(QuickReturn, ARecordWhoseRowsCannotBeFollowedDoesNotRunPastItsPlace) {
  auto numbers = [](const std::vector<int>& values) {
    std::string bytes;
    for (int v : values)
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<unsigned>(v) >> (8 * i));
    return bytes;
  };
  auto rows = [](std::initializer_list<std::pair<int, int>> taken, int repeat = 1) {
    std::vector<int> values;
    for (int k = 0; k < repeat; ++k)
      for (const auto& [line, row] : taken) values.insert(values.end(), {line, row});
    values.insert(values.begin(), static_cast<int>(values.size() / 2));
    return values;
  };
  // The choice replaced by a jump to the second branch.
  std::vector<std::string> noChoiceRoute = kBranchRoute;
  noChoiceRoute[2] = "@@goto,goright";
  // One more choice after the route's last message, which does not lead back.
  std::vector<std::string> choiceAfterRoute = kBranchRoute;
  choiceAfterRoute.insert(choiceAfterRoute.end(),
                          {"@@select,more@@more", "@@label more", "@@message,more"});
  // The second branch ends the route, or switches to another script, before
  // it joins the first.
  std::vector<std::string> endOnTheWayRoute = kBranchRoute;
  endOnTheWayRoute.insert(endOnTheWayRoute.begin() + 8, "@@end");
  std::vector<std::string> switchOnTheWayRoute = kBranchRoute;
  switchOnTheWayRoute.insert(switchOnTheWayRoute.begin() + 8, "@@nescript,./script/side.rvk5");
  // The choice on the script's first line, the background set in its branches.
  const std::vector<std::string> choiceFirstRoute(kBranchRoute.begin() + 2, kBranchRoute.end());
  // The loop, in a long script.
  std::vector<std::string> longLoopRoute = kLoopBelowRoute;
  longLoopRoute.insert(longLoopRoute.end(), 1000, "@@message,filler");
  // A jump back that no choice leaves (the story, too, goes round it for
  // ever), with a message past it.
  const std::vector<std::string> jumpLoopRoute = {"@@back,./back/red.png", "@@message,first",
                                                  "@@label spin", "@@back,./back/green.png",
                                                  "@@goto,spin", "@@message,last"};
  constexpr int kKept = 256;   // the rows a story keeps
  struct Case {
    const char* name;
    const std::vector<std::string>& route;
    int line;                 // the record's line
    std::vector<int> tail;    // count, then line and row of each
    RouteState resumed;       // where the story comes back (next line -1: anywhere in the loop)
    int stop;                 // the line the story goes on at once the replay is done
    bool setAside;            // the rows are reported as not followed
  };
  const Case cases[] = {
      {"a row at a line that holds no choice any more", noChoiceRoute, 11, rows({{2, 2}}),
       {"./back/blue.png", "joined", 12, false, false}, 12, true},
      {"rows that lead past the record's line", choiceAfterRoute, 11, rows({{2, 2}, {14, 1}}),
       {"./back/green.png", "joined", 12, false, false}, 12, true},
      {"rows the script still leads along", choiceAfterRoute, 11, rows({{2, 2}}),
       {"./back/blue.png", "joined", 12, false, false}, 12, false},
      {"a row whose branch now ends the route before the record's line", endOnTheWayRoute, 12,
       rows({{2, 2}}), {"./back/green.png", "joined", 13, false, false}, 13, true},
      {"a row whose branch now switches the script before the record's line",
       switchOnTheWayRoute, 12, rows({{2, 2}}), {"./back/green.png", "joined", 13, false, false},
       13, true},
      {"a row at a choice on the script's first line", choiceFirstRoute, 9, rows({{0, 2}}),
       {"./back/blue.png", "joined", 10, false, false}, 10, false},
      // The row taken at the record's own choice leads right below it, and
      // the route does not come round to that choice again.
      {"the record's own row, on a route that does not come back", kBranchRoute, 2,
       rows({{2, 1}}), {"./back/red.png", "first", 3, false, false}, 3, false},
      {"more rows than kept, left at the choice", longLoopRoute, 3, rows({{3, 1}}, kKept),
       {"./back/green.png", "round", 4, true, true}, 4, false},
      // Once every row is taken, the first branch and round once more: the
      // replay stops where it comes to a line passed on that round.
      {"more rows than kept, left past the loop", longLoopRoute, 9, rows({{3, 1}}, kKept),
       {"./back/green.png", "round", -1, false, false}, 4, false},
      // The replay stops where the jump comes back to the line below the
      // label, short of the record.
      {"a row before a jump loop, the record past it", jumpLoopRoute, 5, rows({{1, 2}}),
       {"./back/green.png", "first", -1, false, false}, 3, true},
      {"no rows, the record past a jump loop", jumpLoopRoute, 5, rows({}),
       {"./back/green.png", "first", -1, false, false}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_resume_rows_unfollowed");
    WriteRouteFiles(dir, c.route);
    std::string record(2712, '\0');
    record.replace(0, 4, numbers({c.line}));
    record.replace(4, 17, "./script/maf.rvk5");
    ASSERT_TRUE(dir.WriteFile("save/save00.dat", record + numbers(c.tail)));
    std::vector<std::string> printed;
    std::vector<int> stops;   // the story's next line as each replay ends
    SetGamePrintObserver([&](const std::string& text) {
      printed.push_back(text);
      if (text.rfind("loadingnow...", 0) == 0) stops.push_back(scriptState.currentLine);
    });
    ChoiceRun run;
    run.way = ChoiceRun::Way::kTitleAtSign;
    run.resumes = 1;
    PlayChoiceRun(dir, run);
    SetGamePrintObserver(nullptr);
    ASSERT_EQ(run.resumed.size(), 1u);
    RouteState resumed = run.resumed[0];
    if (c.resumed.nextLine < 0) resumed.nextLine = -1;
    EXPECT_EQ(resumed, c.resumed);
    EXPECT_EQ(stops, std::vector<int>{c.stop}) << "where the replay stopped";
    const bool setAside = std::any_of(printed.begin(), printed.end(), [](const std::string& line) {
      return line.rfind("覚えていた選択肢の道筋が今のスクリプトと合わないみたいだ", 0) == 0;
    });
    EXPECT_EQ(setAside, c.setAside);
    // The loop's choice, run by the replay: at most once per row kept and
    // once per line of one more pass over the script.
    int asked = 0;
    bool inReplay = false;
    for (const std::string& line : printed) {
      if (line == "セーブデータを読み込んでみようか\n") inReplay = true;
      if (line.rfind("loadingnow...", 0) == 0) inReplay = false;
      if (inReplay && line == "条件 1: againをセットするね\n") ++asked;
    }
    EXPECT_LE(asked, kKept + static_cast<int>(c.route.size()));
  }
}

// A slot whose script file is missing (or holds no line) loads as a story
// with no lines. '@' there still returns to the title, but the story has no
// place to come back to: no resume file is written and no record kept, so
// '@' on the title goes back to where an earlier '@' left the story, whether
// that record is in the file or, when the file could not be written, only in
// memory.
TEST(QuickReturn, AtSignInAStoryWithoutLinesKeepsTheEarlierPlace) {
  struct Case {
    const char* name;
    bool emptyFile;   // the slot's script is there, without a line
    bool fileFails;   // save00.tmp is a folder: the earlier record is kept in memory
  };
  const Case cases[] = {{"earlier record in the file", false, false},
                        {"earlier record in memory", false, true},
                        {"empty script, earlier record in the file", true, false},
                        {"empty script, earlier record in memory", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_at_without_lines");
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5",
                                    {"@@message,one", "@@message,two", "@@message,three"}));
    if (c.emptyFile) {
      ASSERT_TRUE(dir.WriteFile("script/gone.rvk5", ""));
    }
    ASSERT_TRUE(dir.Exec(
        "UPDATE t_save SET line = 1, name = 'mess', scriptName = './script/gone.rvk5' WHERE id = 1;"
        "UPDATE t_save_detail SET message = 'gone' WHERE id = 1;"));
    std::filesystem::create_directories(dir.File("save"));
    if (c.fileFails) std::filesystem::create_directories(dir.File("save/save00.tmp"));
    int phase = 0, loadedLines = -1;
    std::string fileBefore, fileAfter, script, shown;
    int line = -1;
    const std::vector<Scene> scenes = PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      switch (phase) {
        case 0:   // Start, '@' at "two"
          if (currentScene == kSceneTitle && sceneFrames == 8) ClickStart(f);
          if (currentScene != kSceneStory) return true;
          if (AtSignWhenWaitingBefore(f, sceneFrames, 2)) phase = 1;
          return true;
        case 1:   // Load, slot 1, '@' in the story it leaves
          if (currentScene == kSceneTitle && sceneFrames == 4) fileBefore = dir.ReadFile("save/save00.dat");
          if (currentScene == kSceneTitle && sceneFrames == 8) f.Click(kItemX, kLoadItemY);
          if (currentScene == kSceneLoad && sceneFrames == 8) f.Click(kSlotX, kSlotY);
          if (currentScene == kSceneStory && sceneFrames == 40) {
            loadedLines = scriptState.lineCount;
            f.Tap(kit::kKeyAt, 0);
            phase = 2;
          }
          return true;
        case 2:   // '@' on the title
          if (currentScene == kSceneTitle && sceneFrames == 8) {
            fileAfter = dir.ReadFile("save/save00.dat");
            f.Tap(kit::kKeyAt, 0);
            phase = 3;
          }
          return currentScene == kSceneTitle || sceneFrames < 8;
        default:
          if (currentScene != kSceneStory || sceneFrames < 40) return true;
          script = scriptState.name;
          line = scriptState.currentLine;
          shown = windowLines[0];
          return false;
      }
    });
    EXPECT_EQ(loadedLines, 0);
    EXPECT_EQ(scenes, (std::vector<Scene>{kSceneTitle, kSceneStory, kSceneTitle, kSceneLoad,
                                          kSceneStory, kSceneTitle, kSceneStory}));
    EXPECT_EQ(fileBefore.empty(), c.fileFails);
    EXPECT_TRUE(fileAfter == fileBefore) << "the resume file was written again: " << fileAfter.size()
                                         << " bytes, script [" << fileAfter.substr(4, 20).c_str() << "]";
    EXPECT_EQ(script, "./script/maf.rvk5");
    EXPECT_EQ(line, 2);
    EXPECT_EQ(shown, "two");
  }
}

// '@' twice inside a script that "@@nescript" switched to: the replay runs
// that script alone, so the stage and the music come back as that script
// sets them; what the script before the switch showed and played does not.
TEST(QuickReturn, AtSignTwiceInAScriptSwitchedToBringsBackWhatThatScriptSets) {
  struct Case {
    const char* leftAt;
    bool background;   // the switched-to script's background is shown
    bool music;        // its music plays
  };
  const Case cases[] = {{"b one", false, false}, {"b two", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftAt);
    game_fixture::GameDir dir("e2e_at_switched");
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5",
                                    {"@@back,./back/red.png", "@@bgm,./bgm/a.wav", "@@message,one",
                                     "@@nescript,./script/b.rvk5"}));
    ASSERT_TRUE(dir.WriteScriptUtf8("script/b.rvk5",
                                    {"@@message,b one", "@@back,./back/green.png",
                                     "@@bgm,./bgm/b.wav", "@@message,b two", "@@message,b last"}));
    ASSERT_TRUE(dir.WritePicture("back/red.png", 8, 8, 0xFFC02020));
    ASSERT_TRUE(dir.WritePicture("back/green.png", 8, 8, 0xFF20C020));
    const media_fixtures::Pcm tone = media_fixtures::TonePcm(22050, 1, 22050, 440.0);
    for (const char* file : {"bgm/a.wav", "bgm/b.wav"})
      ASSERT_TRUE(media_fixtures::WriteBytes(dir.File(file), media_fixtures::MakeWav(tone, 1, 22050)));
    std::filesystem::create_directories(dir.File("save"));
    int left = 0, back = 0;
    std::vector<std::string> states;   // script, background file, music, after each '@' on the title
    PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      if (currentScene == kSceneTitle) {
        if (left == 0 && sceneFrames == 8) ClickStart(f);
        if (left > back && sceneFrames == 8) {
          f.Tap(kit::kKeyAt, 0);
          ++back;
        }
        return true;
      }
      if (currentScene != kSceneStory) return true;
      if (left == 0) {
        if (MessageWaiting() && windowLines[0] == std::string(c.leftAt)) {
          f.Tap(kit::kKeyAt, 0);
          ++left;
        } else {
          ClickOnInStory(f, sceneFrames);
        }
        return true;
      }
      if (sceneFrames < 40) return true;
      const SpriteSlot& background = spriteSlots[0];
      const bool playing = GetSoundHandlePlayState(bgmHandle) == 1;
      states.push_back(std::string(scriptState.name) + " " + windowLines[0] + " " +
                       (background.slot != 0 ? FindCharaImage(background.imageId) != nullptr
                                                   ? FindCharaImage(background.imageId)->file
                                                   : "?"
                                             : "no background") +
                       " " + (playing ? bgmName : "no music"));
      if (left < 2) {
        f.Tap(kit::kKeyAt, 0);
        ++left;
        return true;
      }
      return false;
    });
    const std::string expected = std::string("./script/b.rvk5 ") + c.leftAt + " " +
                                 (c.background ? "./back/green.png" : "no background") + " " +
                                 (c.music ? "./bgm/b.wav" : "no music");
    EXPECT_EQ(states, (std::vector<std::string>{expected, expected}));
  }
}

}  // namespace
