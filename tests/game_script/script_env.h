// Shared set-up of the interpreter, message window and choice tests: one
// game directory with the window, choice and stage pictures, the kit started
// headless at 1280 x 720, and the story globals put back before each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_env.h"
#include "game_fixture.h"
#include "kit/test_hook.h"

namespace script_test {

// Picture colours (0xAARRGGBB) of the fixture directory.
inline constexpr std::uint32_t kWindowColour = 0xFF0000FF;      // "./01/Window_Message.png"
inline constexpr std::uint32_t kWindow2Colour = 0xFF00FFFF;     // "./01/Window_Message2.png"
inline constexpr std::uint32_t kClickWaitColour = 0xFFFF0000;   // "./01/Click_Wait.png"
inline constexpr std::uint32_t kChoiceColour = 0xFF00FF00;      // "./01/Choice_Off.png"
inline constexpr std::uint32_t kChoice2Colour = 0xFFFF00FF;     // "./01/Choice_Off2.png"
inline constexpr int kChoiceWidth = 200;
inline constexpr int kChoiceHeight = 50;

// The game directory (the working directory while the tests run).
game_fixture::GameDir& Dir();

// Resets the globals of the story (message, typewriter, stage, effects,
// cockpit flags, sound ring, choices, script) to a fresh story.
void ResetStory();

// Runs one script line as the story would (currentLine as given).
int RunLine(const std::string& sjisLine, int currentLine = 0);

// Puts lines into scriptState (no file), lineCount set, currentLine 0.
void SetScript(const std::vector<std::string>& sjisLines);

using game_env::PrintLog;

// Input the game reads in the next frames: mouse position and buttons.
void SetMouse(int x, int y);
void SetButtons(int buttons);

// Plays the story of scriptState as the main loop does, frame by frame: the
// input (the mouse at (640, 400), the left button down in every other
// frame), the story block, then the drawing; the clock moves 300 ms a frame.
// Stops once the script has run its last line. Returns the frames played.
// afterFrame, when given, looks at the state after each frame.
int PlayStory(int maxFrames, const std::function<void()>& afterFrame = {});
// One such frame with the mouse at (x, y) and these buttons held, the clock
// then moved by clockMs.
void PlayStoryFrame(int x, int y, int buttons, int clockMs);

// The back screen cleared to black, and a pixel of it (0xAARRGGBB).
void ClearScreen();
std::uint32_t Pixel(int x, int y);
// Pixels in [x1, x2) x [y1, y2) whose three channels are all above 160.
int BrightPixels(int x1, int y1, int x2, int y2);

using game_env::Sjis;

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStory(); }
};

}  // namespace script_test
