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
  EXPECT_FALSE(inputLock);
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
    if (f.index == 3) keyStates[kit::kKeyEnter] = 1;
    if (f.index == 4) {
      after = currentScene;
      stopped = storyStopped;
      keyStates[kit::kKeyEnter] = 0;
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
