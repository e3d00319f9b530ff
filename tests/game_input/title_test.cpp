// The title screen, run through the whole program: Start, Load and Config,
// the ways it ends the program, hover images and the focus keys.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "game_fixture.h"
#include "input_env.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "message_window.h"
#include "screenshot.h"
#include "script.h"
#include "story_input.h"
#include "title.h"

namespace {

using game_fixture::GameDir;
using game_fixture::InstanceMutexFree;
using game_fixture::RunOptions;
using input_test::PrintLog;

// Items at 1280 x 720: the focus points of start, load, opt, gift and exit.
constexpr int kItemX = 998;
constexpr int kItemY[5] = {351, 428, 504, 581, 658};

std::uint32_t ItemColour(int item, int state) {
  return 0xFF000000u | static_cast<std::uint32_t>((item + 1) * 40) << 16 |
         static_cast<std::uint32_t>(state * 80 + 40) << 8 | 0x20u;
}

void WriteTitlePictures(GameDir& dir) {
  const char* items[5] = {"start", "load", "opt", "gift", "exit"};
  const char* states[3] = {"off", "on", "over"};
  for (int i = 0; i < 5; ++i) {
    for (int s = 0; s < 3; ++s) {
      dir.WritePicture(std::string("01/01_") + items[i] + "_" + states[s] + ".png", 16, 4,
                       ItemColour(i, s));
    }
  }
}

// Globals an earlier run in this process may have left behind.
void FreshTitleState() {
  storyStopped = false;
  waitForClick = 0;
  lastInputTime = 0;
  screenshotIdle = true;
}

TEST(TitleScreen, StartLoadsTheRouteScriptAndPlays) {
  GameDir dir("title-start");
  ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", {"@@label a", "@@label b", "@@label c"}));
  std::vector<Scene> scenes;
  RunOptions options;
  options.hook = [&](kit::test::Frame& f) {
    if (f.index == 0) FreshTitleState();
    if (scenes.empty() || scenes.back() != currentScene) scenes.push_back(currentScene);
    if (f.index == 3) f.Click(kItemX, kItemY[0], 1);
    if (f.index == 12) f.CloseWindow();
  };
  EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
  EXPECT_EQ(scenes, (std::vector<Scene>{kSceneTitle, kSceneStory}));
  EXPECT_STREQ(scriptState.name, "./script/maf.rvk5");
  EXPECT_EQ(scriptState.lineCount, 3);
  EXPECT_EQ(scriptState.currentLine, 3);
  EXPECT_TRUE(inputLock);   // the story starts latched
}

// The title's click sound whose header states a rate far beyond what the kit
// plays is refused when the title loads it, with a log line, and nothing is
// made for it: the title goes on, with no sound where it would click.
TEST(TitleScreen, AClickSoundStatingAHugeRateIsRefusedAndTheTitleGoesOn) {
  const auto click = media_fixtures::MakeOggVorbis(media_fixtures::TonePcm(2205, 2, 44100, 880.0), 2, 44100);
  for (std::uint32_t rate : {44100u, 500000000u, 2000000000u}) {
    SCOPED_TRACE(rate);
    GameDir dir("title-click");
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", {"@@label a", "@@label b", "@@label c"}));
    ASSERT_TRUE(media_fixtures::WriteBytes(dir.File("se/decided01.ogg"), media_fixtures::WithStatedRate(click, rate)));
    std::mutex logLock;
    int refusals = 0;
    core::SetLogObserver([&](const std::string& line) {
      std::lock_guard<std::mutex> guard(logLock);
      refusals += line.find("sound: cannot load ./se/decided01.ogg") != std::string::npos &&
                  line.find(std::to_string(rate)) != std::string::npos;
    });
    std::vector<Scene> scenes;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) FreshTitleState();
      if (scenes.empty() || scenes.back() != currentScene) scenes.push_back(currentScene);
      if (f.index == 3) f.Click(kItemX, kItemY[0], 1);
      if (f.index == 12) f.CloseWindow();
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    core::SetLogObserver(nullptr);
    EXPECT_EQ(scenes, (std::vector<Scene>{kSceneTitle, kSceneStory}));
    EXPECT_EQ(scriptState.currentLine, 3);
    if (rate == 44100u) {
      EXPECT_GT(clickSound, 0);
      EXPECT_EQ(refusals, 0);
    } else {
      EXPECT_EQ(clickSound, -1);
      EXPECT_EQ(refusals, 1);
    }
  }
}

TEST(TitleScreen, ItemsOpenTheirScenes) {
  struct Case {
    const char* name;
    int item;
    Scene scene;   // the scene the main loop goes on with
  };
  const Case cases[] = {
      {"load", 1, kSceneLoad},
      {"config", 2, kSceneConfig},
      {"gift does nothing", 3, kSceneTitle},
      {"start without the script stays on the title", 0, kSceneTitle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameDir dir("title-items");
    std::vector<Scene> scenes;
    Scene returnSeen = -1;
    PrintLog log;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) FreshTitleState();
      if (scenes.empty() || scenes.back() != currentScene) scenes.push_back(currentScene);
      if (returnSeen == -1 && currentScene == c.scene) returnSeen = returnScene;
      if (f.index == 3) f.Click(kItemX, kItemY[c.item], 1);
      if (f.index == 10) f.CloseWindow();
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    // The scene the title returned (its screen may return to the title later).
    if (c.scene == kSceneTitle) {
      EXPECT_EQ(scenes, std::vector<Scene>{kSceneTitle});
    } else {
      ASSERT_GE(scenes.size(), 2u);
      EXPECT_EQ(scenes[1], c.scene);
      EXPECT_EQ(returnSeen, kSceneTitle);
    }
    if (c.item == 0) {
      EXPECT_TRUE(log.Contains("スクリプト./script/maf.rvk5を読み込めなかった"));
    }
  }
}

// '@' on the title goes back into the story the resume file records, in the
// run that left it or a later one; without the file it starts the story.
TEST(TitleScreen, AtSignResumesTheRecordedStoryOrStarts) {
  struct Case {
    const char* name;
    bool file;            // a resume file: side.rvk5 at line 1
    bool stopped;         // the story was left by '@' in this run
    Scene scene;          // the scene the title leaves for
    const char* script;   // the script then loaded
    const char* shown;
  };
  const Case cases[] = {
      {"file from an earlier run", true, false, kSceneStory, "./script/side.rvk5", "one"},
      {"file, story left in this run", true, true, kSceneStory, "./script/side.rvk5", "one"},
      {"no file, story left", false, true, kSceneStory, "./script/maf.rvk5", "start"},
      {"no file, nothing left", false, false, kSceneTitle, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameDir dir("title-resume");
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", {"@@message,start", "@@message,next"}));
    ASSERT_TRUE(dir.WriteScriptUtf8("script/side.rvk5", {"@@message,zero", "@@message,one", "@@message,two"}));
    if (c.file) {
      std::string record(2712, '\0');
      record[0] = 1;
      const std::string path = "./script/side.rvk5";
      record.replace(4, path.size(), path);
      ASSERT_TRUE(dir.WriteFile("save/save00.dat", record));
    }
    std::vector<Scene> scenes;
    PrintLog log;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) {
        FreshTitleState();
        storyStopped = c.stopped;
        scriptState.name[0] = '\0';
        windowLines[0][0] = '\0';
      }
      if (scenes.empty() || scenes.back() != currentScene) scenes.push_back(currentScene);
      if (f.index == 8) f.Tap(kit::kKeyAt, 0);
      if (f.index == 40) f.CloseWindow();
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    EXPECT_EQ(scenes.back(), c.scene);
    EXPECT_STREQ(scriptState.name, c.script);
    EXPECT_STREQ(windowLines[0], c.shown);
    EXPECT_EQ(log.Contains("セーブファイルを開けなかったみたいだ..."), !c.file && c.stopped);
  }
}

TEST(TitleScreen, ExitEscAndClosingEndTheProgram) {
  enum How { kExit, kEsc, kClose };
  for (How how : {kExit, kEsc, kClose}) {
    SCOPED_TRACE(how);
    GameDir dir("title-exit");
    int endTime = 0;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) FreshTitleState();
      if (f.index == 3 && how == kExit) f.Click(kItemX, kItemY[4], 1);
      if (f.index == 3 && how == kEsc) f.SetKey(kit::kKeyEscape, true);
      if (f.index == 3 && how == kClose) f.CloseWindow();
      if (f.index == 3) endTime = f.nowMs;
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    // Esc is seen in the key buffer of the next frame.
    EXPECT_EQ(game_fixture::LastRunFrames(), how == kEsc ? 5u : 4u);
    EXPECT_FALSE(kit::test::Window().running);
    EXPECT_TRUE(InstanceMutexFree());
    EXPECT_GE(kit::test::Now() - endTime, 1000);   // the decision sound's wait
  }
}

// An Esc that closes the load or settings screen opened from the title, held
// as long as an ordinary key press, closes only that screen: the title goes
// on, and the next press of Esc ends the program there.
TEST(TitleScreen, AnEscThatClosesAScreenLeavesTheTitleRunning) {
  constexpr int kHoldMs = 100;
  for (int item : {1, 2}) {   // load, config
    SCOPED_TRACE(item);
    GameDir dir("title-esc-held");
    std::vector<Scene> scenes;
    int pressedAt = -1, releasedAt = -1;
    std::uint64_t secondFrame = 0;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) FreshTitleState();
      if (scenes.empty() || scenes.back() != currentScene) scenes.push_back(currentScene);
      if (f.index == 3) f.Click(kItemX, kItemY[item], 1);
      if (pressedAt < 0 && f.index > 6 && currentScene != kSceneTitle) {
        f.SetKey(kit::kKeyEscape, true);
        pressedAt = f.nowMs;
      } else if (pressedAt >= 0 && releasedAt < 0 && f.nowMs - pressedAt >= kHoldMs) {
        f.SetKey(kit::kKeyEscape, false);
        releasedAt = f.nowMs;
      } else if (releasedAt >= 0 && secondFrame == 0 && f.nowMs - releasedAt >= 4 * kHoldMs) {
        f.Tap(kit::kKeyEscape);
        secondFrame = f.index;
      }
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    EXPECT_EQ(scenes, (std::vector<Scene>{kSceneTitle, item == 1 ? kSceneLoad : kSceneConfig, kSceneTitle}));
    EXPECT_NE(secondFrame, 0u);
    // As on a fresh title: Esc is seen in the key buffer of the next frame.
    EXPECT_EQ(game_fixture::LastRunFrames(), secondFrame + 2);
    EXPECT_FALSE(kit::test::Window().running);
  }
}

// An item acts only on a press that begins on it. A press (the left button,
// or Enter) begun where no item is (the background, a gap, the gift item's
// band) or held in from the screen before, then moved onto an item or brought
// there by a focus key and let go there, does nothing. An ordinary click on
// the item, and Enter on the item a focus key moved to, act.
TEST(TitleScreen, AnItemActsOnlyOnAPressThatBeginsOnIt) {
  enum How { kClick, kEnter, kHeldIn, kDownKeyWhileHeld, kEnterAfterDownKey };
  using Point = std::pair<int, int>;
  const Point background{300, 300}, gap{kItemX, 390}, gift{kItemX, kItemY[3]};
  const auto item = [](int i) { return Point{kItemX, kItemY[i]}; };
  struct Case {
    const char* name;
    int target;   // the item the press ends on
    How how;
    Point from;
    bool acts;
  };
  const Case cases[] = {
      {"Start, begun on it", 0, kClick, item(0), true},
      {"Load, begun on it", 1, kClick, item(1), true},
      {"Config, begun on it", 2, kClick, item(2), true},
      {"Exit, begun on it", 4, kClick, item(4), true},
      {"Start, begun on the background", 0, kClick, background, false},
      {"Load, begun on the background", 1, kClick, background, false},
      {"Config, begun in a gap", 2, kClick, gap, false},
      {"Exit, begun on the background", 4, kClick, background, false},
      {"Exit, begun on the gift item", 4, kClick, gift, false},
      {"Exit, Enter begun on the background", 4, kEnter, background, false},
      {"Exit, held in from the screen before", 4, kHeldIn, item(4), false},
      {"Load, the Down key while a press begun on the background is held", 1,
       kDownKeyWhileHeld, background, false},
      {"Load, Enter after the Down key", 1, kEnterAfterDownKey, background, true},
  };
  const Scene opened[5] = {kSceneStory, kSceneLoad, kSceneConfig, kSceneTitle, kSceneTitle};
  constexpr std::uint64_t kPressFrame = 8, kCloseFrame = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameDir dir("title-press");
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", {"@@message,start", "@@message,next"}));
    // An ordinary click, held 150 ms and moved half-way through; held longer
    // while the Down key acts (once, 250 ms after the last input).
    const int holdMs = c.how == kDownKeyWhileHeld ? 400 : 150;
    const bool key = c.how == kEnter || c.how == kEnterAfterDownKey;
    const std::uint64_t pressFrame =
        c.how == kHeldIn ? 0 : c.how == kEnterAfterDownKey ? kPressFrame + 8 : kPressFrame;
    Scene reached = kSceneTitle;
    int pressedAt = -1;
    bool released = false;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) FreshTitleState();
      if (reached == kSceneTitle && f.index > 0) reached = currentScene;
      if (c.how == kEnterAfterDownKey && f.index == kPressFrame) {
        f.SetMouse(c.from.first, c.from.second);
        f.Tap(kit::kKeyDown, 1);   // the focus to Load, and the mouse onto it
      }
      if (f.index == pressFrame) {
        if (c.how != kEnterAfterDownKey) f.SetMouse(c.from.first, c.from.second);
        if (key) f.SetKey(kit::kKeyEnter, true);
        else f.SetButtons(1);
        pressedAt = f.nowMs;
      } else if (pressedAt >= 0 && !released) {
        if (f.nowMs - pressedAt >= holdMs / 2) {
          if (c.how == kDownKeyWhileHeld) f.SetKey(kit::kKeyDown, true);
          else if (c.how != kEnterAfterDownKey) f.SetMouse(kItemX, kItemY[c.target]);
        }
        if (f.nowMs - pressedAt >= holdMs) {
          if (key) f.SetKey(kit::kKeyEnter, false);
          else f.SetButtons(0);
          f.SetKey(kit::kKeyDown, false);
          released = true;
        }
      }
      if (f.index == kCloseFrame) f.CloseWindow();
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    const bool acted = c.target == 4 ? game_fixture::LastRunFrames() < kCloseFrame
                                     : reached == opened[c.target];
    EXPECT_EQ(acted, c.acts);
    if (!c.acts) {
      EXPECT_TRUE(released);
      EXPECT_EQ(reached, kSceneTitle);
    }
  }
}

TEST(TitleScreen, HoverShowsTheOverImageAndKeysMoveTheFocus) {
  GameDir dir("title-hover");
  WriteTitlePictures(dir);
  std::uint32_t start = 0, load = 0;
  std::uint32_t clicked = 0;
  std::vector<std::pair<int, int>> mouse;
  RunOptions options;
  options.hook = [&](kit::test::Frame& f) {
    if (f.index == 0) FreshTitleState();
    if (f.index == 2) f.SetMouse(kItemX, kItemY[1]);   // over load
    if (f.index == 4) {
      const kit::test::Picture shown = kit::test::LastPresentedFrame();
      start = shown.At(kItemX, kItemY[0]);
      load = shown.At(kItemX, kItemY[1]);
      f.SetKey(kit::kKeyDown, true);   // load -> opt after 250 ms
    }
    if (f.index == 12) f.SetKey(kit::kKeyDown, false);
    if (f.index >= 12) {
      int x = 0, y = 0;
      GetMousePosition(&x, &y);
      mouse.emplace_back(x, y);
    }
    if (f.index == 14) f.Click(kItemX, kItemY[4], 1);   // exit, drawn with its on image
  };
  EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
  clicked = kit::test::LastPresentedFrame().At(kItemX, kItemY[4]);
  EXPECT_EQ(start, ItemColour(0, 0));
  EXPECT_EQ(load, ItemColour(1, 2));
  ASSERT_FALSE(mouse.empty());
  EXPECT_EQ(mouse.front(), std::make_pair(kItemX, kItemY[2]));
  EXPECT_EQ(clicked, ItemColour(4, 1));
}

}  // namespace
