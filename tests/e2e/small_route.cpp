/*
 * Runs the game with a hook that logs each scene change, counts frames within the scene from 1,
 * rests the mouse, then lets the test's step act, closing the window once the step returns false.
 */
#include "small_route.h"

#include "kit/kit.h"
#include "message_window.h"
#include "script.h"
#include "story_input.h"

namespace e2e {

bool MessageWaiting() { return waitForClick == 1 && textComplete; }

std::vector<Scene> PlaySmall(const game_fixture::GameDir& dir,
                             const std::function<bool(kit::test::Frame&, int)>& step) {
  std::vector<Scene> scenes;
  int sceneFrames = 0;
  game_fixture::RunOptions run;
  run.messageBoxAnswer = IDNO;
  run.maxFrames = 4000;
  run.hook = [&](kit::test::Frame& f) {
    // A scene entered again after another opens a new entry, so the title shown twice appears
    // twice.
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

void ClickOnInStory(kit::test::Frame& f, int sceneFrames) {
  // Only every 60th frame of the scene, so the first click comes at frame 60.
  if (sceneFrames % 60 == 0) f.Click(kRestX, kRestY, 1);
}

bool AtSignWhenWaitingBefore(kit::test::Frame& f, int sceneFrames, int nextLine) {
  if (scriptState.currentLine == nextLine && MessageWaiting()) {
    f.Tap(kit::kKeyAt, 0);
    return true;
  }
  ClickOnInStory(f, sceneFrames);
  return false;
}

}  // namespace e2e
