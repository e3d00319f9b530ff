// The scene loop: its ends, scenes without a handler, the movie scenes, the
// guarded script step and the return to the title.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects.h"
#include "choices.h"
#include "interpreter.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "startup.h"
#include "story_input.h"

namespace {

using game_fixture::GameDir;
using game_fixture::InstanceMutexFree;
using game_fixture::RunOptions;

void SetScript(const std::vector<std::string>& lines, int current = 0) {
  std::memset(&scriptState, 0, sizeof scriptState);
  for (std::size_t i = 0; i < lines.size(); ++i) std::strcpy(scriptState.lines[i], lines[i].c_str());
  scriptState.lineCount = static_cast<int>(lines.size());
  scriptState.currentLine = current;
}

std::vector<std::string> executed;
int RecordLine(const char* line, ScriptState*) {
  executed.emplace_back(line);
  return 1;
}
int ThrowOnBoom(const char* line, ScriptState*) {
  executed.emplace_back(line);
  if (std::strcmp(line, "@@boom") == 0) throw std::runtime_error("boom");
  return 1;
}

struct ExecutorGuard {
  explicit ExecutorGuard(int (*executor)(const char*, ScriptState*)) {
    scriptLineExecutor = executor;
    executed.clear();
  }
  ~ExecutorGuard() { scriptLineExecutor = ExecuteScriptLine; }
};

TEST(SceneLoop, EveryEndReleasesTheMutexAndEndsTheKit) {
  enum How { kEsc, kClose, kQuitScene };
  for (How how : {kEsc, kClose, kQuitScene}) {
    SCOPED_TRACE(how);
    GameDir dir("loop-end");
    RunOptions options;
    options.hook = [how](kit::test::Frame& f) {
      if (f.index == 0) currentScene = 8;
      if (f.index != 3) return;
      if (how == kEsc) keyStates[kit::kKeyEscape] = 1;
      if (how == kClose) f.CloseWindow();
      if (how == kQuitScene) currentScene = kSceneQuit;
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    EXPECT_EQ(game_fixture::LastRunFrames(), 4u);   // ended at the start of that frame
    EXPECT_EQ(kit::test::FlipCount(), 3u);
    EXPECT_FALSE(kit::test::Window().running);
    EXPECT_TRUE(InstanceMutexFree());
  }
}

TEST(SceneLoop, ScenesWithoutAHandlerOnlyDrawFrames) {
  for (Scene scene : {8, 10, 20}) {
    SCOPED_TRACE(scene);
    GameDir dir("loop-nohandler");
    std::vector<Scene> seen;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) currentScene = scene;
      seen.push_back(currentScene);
      if (f.index == 5) f.CloseWindow();
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    EXPECT_EQ(seen, std::vector<Scene>(6, scene));
    EXPECT_EQ(kit::test::FlipCount(), 5u);
    EXPECT_TRUE(dir.ReadFile("save/kari.png").empty());
  }
}

TEST(SceneLoop, OpeningMovieIgnoresEarlyClicksAndSetsTheMovieFrameTime) {
  GameDir dir("loop-opening");
  std::vector<Scene> seen;
  RunOptions options;
  options.hook = [&](kit::test::Frame& f) {
    seen.push_back(currentScene);
    if (f.index == 0) {
      currentScene = kSceneOpeningMovie;
      movieHandle = -1;   // no movie: the scene waits for the player
      lastInputTime = f.nowMs;
    }
    if (f.index == 2) f.Click(100, 600, 0);   // within 5000 ms: nothing
    if (f.index == 4) {
      kit::test::AdvanceClock(5001);
      f.Click(100, 600, 0);
    }
    if (f.index == 5) currentScene = 8;
    if (f.index == 6) f.CloseWindow();
  };
  EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
  EXPECT_EQ(seen, (std::vector<Scene>{0, 12, 12, 12, 12, 1, 8}));
  EXPECT_EQ(frameSleepMs, 10);   // stays until the speed is set again
  EXPECT_TRUE(inputLock);        // the click that ended it is still down
}

TEST(SceneLoop, EnterEndsTheEndingMovieAndReturnsToTheTitle) {
  GameDir dir("loop-ending");
  Scene after = -1;
  bool stopped = false;
  RunOptions options;
  options.hook = [&](kit::test::Frame& f) {
    if (f.index == 0) {
      currentScene = kSceneEndingMovie;
      movieHandle = -1;
      scriptWait = true;
      transitionMode = 3;
    }
    if (f.index == 3) f.SetKey(kit::kKeyEnter, true);
    if (f.index == 4) {
      after = currentScene;
      stopped = storyStopped;
      f.SetKey(kit::kKeyEnter, false);
      currentScene = 8;   // keep the title out of this run
    }
    if (f.index == 5) f.CloseWindow();
  };
  EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
  EXPECT_EQ(after, kSceneTitle);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(scriptWait);
  EXPECT_EQ(transitionMode, 1);
  EXPECT_EQ(returnScene, kSceneTitle);
}

// One press acts once around the movies. A click or Enter of an ordinary
// length (150 ms) ends the message before a movie; that press must not end
// the movie too, not even when an opening movie played earlier in the run.
// A press begun while the movie plays ends it (the opening movie only after
// its first 5000 ms), and it ends only the movie: held on into the story it
// neither works a window button under the mouse nor advances the text, and
// neither does a press that is down as the movie ends by itself.
TEST(SceneLoop, APressEndsAMovieOnlyWhenItBeginsDuringIt) {
  enum Movie { kOpening, kEnding };
  struct Case {
    const char* name;
    Movie movie;
    bool enter;      // Enter instead of the left button
    int x, y;        // the mouse at the second press (window of 1280 x 720)
    int seconds;     // the movie's length
    int pressAtMs;   // the second press, after the movie began
    bool autoIn;     // auto mode, not a press, ends the message before the movie
    bool openingBefore = false;   // the route starts with an opening movie of 1 s
  } cases[] = {
      {"click into the ending movie", kEnding, false, 700, 450, 15, 1000, false},
      {"Enter into the ending movie", kEnding, true, 700, 450, 15, 1000, false},
      {"click into the ending movie after the opening", kEnding, false, 700, 450, 15, 1000, false, true},
      {"Enter into the ending movie after the opening", kEnding, true, 700, 450, 15, 1000, false, true},
      {"click ends the opening over Return", kOpening, false, 1220, 650, 15, 6000, false},
      {"click ends the opening over Save", kOpening, false, 1030, 575, 15, 6000, false},
      {"click ends the opening over Skip", kOpening, false, 1190, 575, 15, 6000, false},
      {"Enter ends the opening", kOpening, true, 700, 450, 15, 6000, false},
      {"the opening ends by itself under a click over Return", kOpening, false, 1220, 650, 3, 2920,
       true},
  };
  constexpr int kPressMs = 150;
  constexpr int kKeyA = 0x1E;   // auto mode on and off

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameDir dir("loop-movie-press");
    media_fixtures::MovieSpec movie;
    movie.frames = c.seconds * movie.fps;
    movie.audio = media_fixtures::AudioCodec::None;
    const char* moviePath = c.movie == kOpening ? "09/Opening.mp4" : "09/Ending.mp4";
    ASSERT_TRUE(media_fixtures::WriteBytes(dir.File(moviePath), media_fixtures::MakeMp4(movie)));
    std::vector<std::string> route = {"@@message,last$emp$emp", "@@end,./09/Ending.mp4"};
    if (c.movie == kOpening) {
      route = {"@@message,before$emp$emp", "@@op", "@@message,first$emp$emp", "@@message,second$emp$emp"};
    } else if (c.openingBefore) {
      // It plays out by itself; the ending movie is then the run's second.
      media_fixtures::MovieSpec opening = movie;
      opening.frames = movie.fps;
      ASSERT_TRUE(media_fixtures::WriteBytes(dir.File("09/Opening.mp4"), media_fixtures::MakeMp4(opening)));
      route.insert(route.begin(), "@@op");
    }
    ASSERT_TRUE(dir.WriteScript("script/t.rvk5", route));
    const Scene movieScene = c.movie == kOpening ? kSceneOpeningMovie : kSceneEndingMovie;
    int phase = 0, movieStart = -1, pressAt = 0, releaseAt = 0;
    bool openingPlayed = false;
    std::vector<Scene> whilePlaying, afterPress;
    auto press = [&](kit::test::Frame& f, bool down) {
      if (c.enter) f.SetKey(kit::kKeyEnter, down);
      else f.SetButtons(down ? 1 : 0);
    };
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      const int now = kit::test::Now();
      if (movieStart < 0 && currentScene == movieScene) movieStart = now;
      openingPlayed |= currentScene == kSceneOpeningMovie;
      if (phase >= 4) {
        afterPress.push_back(currentScene);
        if (currentScene == kSceneTitle) currentScene = 8;   // keep the title out of this run
      }
      switch (phase) {
        case 0:   // straight into the story
          LoadScript("./script/t.rvk5", &scriptState);
          currentScene = kSceneStory;
          storyStopped = false;
          f.SetMouse(700, 450);
          phase = 1;
          break;
        case 1:   // the message before the movie waits: a press (or auto mode) ends it
          if (currentScene == kSceneStory && waitForClick == 1 && textComplete && !inputLock &&
              now - lastInputTime > 200) {
            if (c.autoIn) f.Tap(kKeyA);
            else press(f, true);
            pressAt = now;
            phase = 2;
          }
          break;
        case 2:
          if (c.autoIn ? currentScene == movieScene : now - pressAt >= kPressMs) {
            if (!c.autoIn) press(f, false);
            f.SetMouse(c.x, c.y);
            phase = 3;
          }
          break;
        case 3:   // the movie plays on; the last half second frame by frame
          whilePlaying.push_back(currentScene);
          if (movieStart >= 0 && now < movieStart + c.pressAtMs - 500)
            kit::test::AdvanceClock(movieStart + c.pressAtMs - 500 - now);
          if (movieStart >= 0 && now >= movieStart + c.pressAtMs) {
            press(f, true);
            pressAt = now;
            phase = 4;
          }
          break;
        case 4:   // a new press, held as long as the first
          if (now - pressAt >= kPressMs) {
            press(f, false);
            releaseAt = now;
            phase = 5;
          }
          break;
        case 5:
          if (now - releaseAt >= 600) {
            f.CloseWindow();
            phase = 6;
          }
          break;
        default:
          break;
      }
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    ASSERT_EQ(phase, 6);
    EXPECT_EQ(openingPlayed, c.movie == kOpening || c.openingBefore);
    EXPECT_EQ(whilePlaying, std::vector<Scene>(whilePlaying.size(), movieScene));
    EXPECT_GT(whilePlaying.size(), 40u);
    // afterPress: the scenes from the frame of the second press on.
    ASSERT_FALSE(afterPress.empty());
    if (c.movie == kEnding) {
      EXPECT_EQ(afterPress.front(), kSceneTitle);   // ended by the new press at once
      continue;
    }
    // A press past the first 5000 ms ends the movie at once; a press before
    // that waits for the movie's own end.
    auto story = afterPress.begin();
    if (c.pressAtMs <= 5000) {
      while (story != afterPress.end() && *story == movieScene) ++story;
      EXPECT_NE(story, afterPress.begin());
    }
    // The story goes on with its first message only.
    EXPECT_NE(story, afterPress.end());
    EXPECT_EQ(std::vector<Scene>(story, afterPress.end()),
              std::vector<Scene>(afterPress.end() - story, kSceneStory));
    EXPECT_STREQ(windowLines[0], "first");
    EXPECT_EQ(waitForClick, 1);
    EXPECT_EQ(scriptState.currentLine, 3);
    EXPECT_FALSE(skipping);
    EXPECT_FALSE(inputLock);   // opened once the press was over
  }
}

TEST(ScriptStep, RunsNoLineOutsideTheScript) {
  ExecutorGuard guard(RecordLine);
  struct Case { int lines, current; } cases[] = {{0, 0}, {2, 2}, {2, -1}, {2, 30000}, {0, -1}};
  for (const Case& c : cases) {
    SetScript(std::vector<std::string>(c.lines, "@@line"), c.current);
    EXPECT_TRUE(RunScriptStep());
    EXPECT_EQ(scriptState.currentLine, c.current);
  }
  EXPECT_TRUE(executed.empty());
  SetScript({"@@first", "@@second"}, 1);
  EXPECT_TRUE(RunScriptStep());
  EXPECT_EQ(executed, std::vector<std::string>{"@@second"});
  EXPECT_EQ(scriptState.currentLine, 2);
  EXPECT_TRUE(RunScriptStep());
  EXPECT_EQ(executed.size(), 1u);
}

TEST(ScriptStep, AThrowingLineIsLoggedAndEndsTheProgram) {
  GameDir dir("step-throw");
  ASSERT_TRUE(dir.WriteFile("errors.txt", "@@earlier\n"));
  ExecutorGuard guard(ThrowOnBoom);
  game_fixture::InDirectory(dir, [] {
    kit::test::EnableTestMode();
    ASSERT_EQ(InitLibrary(), 0);
    singleInstanceMutex = CreateMutexA(nullptr, 1, "TARN");
    endedByScriptError = false;
    SetScript({"@@fine", "@@boom", "@@never"});
    EXPECT_TRUE(RunScriptStep());
    EXPECT_FALSE(RunScriptStep());
  });
  EXPECT_EQ(executed, (std::vector<std::string>{"@@fine", "@@boom"}));
  EXPECT_TRUE(endedByScriptError);
  EXPECT_EQ(dir.ReadFile("errors.txt"), "@@earlier\n@@boom\n");
  EXPECT_FALSE(kit::test::Window().running);
  EXPECT_TRUE(InstanceMutexFree());
}

TEST(SceneLoop, AThrowingStoryLineEndsTheRunWithZero) {
  GameDir dir("loop-throw");
  ASSERT_TRUE(dir.WriteScript("script/t.rvk5", {"@@first", "@@boom", "@@never"}));
  ExecutorGuard guard(ThrowOnBoom);
  RunOptions options;
  options.hook = [](kit::test::Frame& f) {
    if (f.index != 0) return;
    LoadScript("./script/t.rvk5", &scriptState);
    currentScene = kSceneStory;
  };
  EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
  EXPECT_EQ(executed, (std::vector<std::string>{"@@first", "@@boom"}));
  EXPECT_EQ(dir.ReadFile("errors.txt"), "@@boom\n");
  EXPECT_EQ(game_fixture::LastRunFrames(), 2u);
  EXPECT_EQ(kit::test::FlipCount(), 1u);   // no frame drawn after the line
  EXPECT_FALSE(kit::test::Window().running);
  EXPECT_TRUE(InstanceMutexFree());
}

TEST(SceneLoop, ASecondRunInOneProcessLoadsItsPicturesAgain) {
  // The kit's handles of an ended run are gone (their numbers stay invalid),
  // so the pictures loaded once per run must be loaded again.
  GameDir dir("loop-rerun");
  ASSERT_TRUE(dir.WritePicture("01/Choice_Off.png", 40, 10, 0xFF203040));
  ASSERT_TRUE(dir.WritePicture("01/Mouse_cursor.png", 9, 9, 0xFFFFFFFF));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    int width = -1, height = -1;
    RunOptions options;
    options.hook = [&](kit::test::Frame& f) {
      if (f.index == 0) currentScene = 8;   // keep the title out of this run
      if (f.index == 2) GetGraphDimensions(choiceImages[0][0], &width, &height);
      if (f.index == 3) f.CloseWindow();
    };
    EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 10);
  }
}

}  // namespace
