// Runs of the whole program on small routes of a test's own, driven frame by
// frame through the title at 1280 x 720. Frames of the story are 5 ms (30 ms
// at text speed 4) and those of the title 40 ms, on the virtual clock.
#pragma once

#include <functional>
#include <vector>

#include "game_fixture.h"
#include "kit/test_hook.h"
#include "main_loop.h"

namespace e2e {

constexpr int kRestX = 700, kRestY = 450;                           // outside the guard box
constexpr int kItemX = 998, kStartItemY = 351, kLoadItemY = 428;   // the title's items
constexpr int kSlotX = 300, kSlotY = 130;                           // place 1 of the save and load screens
constexpr int kSaveButtonX = 1030, kSaveButtonY = 575, kLoadButtonY = 613;   // the window's Save, Load
constexpr int kSaveExitX = 640, kSaveExitY = 710;                           // the save screen's exit

// The message shown and waiting for a click.
bool MessageWaiting();

// One run; `step` gets each frame with the frames spent so far in the
// current scene (1 in its first) and returns false to end the run. The mouse
// rests at (kRestX, kRestY) unless `step` moves it.
std::vector<Scene> PlaySmall(const game_fixture::GameDir& dir,
                             const std::function<bool(kit::test::Frame&, int)>& step);

// The title's Start item.
void ClickStart(kit::test::Frame& f);

// A click that advances the story now and then (the latch and the 200 ms
// guard let about one in two through).
void ClickOnInStory(kit::test::Frame& f, int sceneFrames);

// In the story: clicks on (ClickOnInStory) until the message shown waits with
// `nextLine` as the script's next line, then presses '@'. True in the frame
// it pressed '@'.
bool AtSignWhenWaitingBefore(kit::test::Frame& f, int sceneFrames, int nextLine);

}  // namespace e2e
