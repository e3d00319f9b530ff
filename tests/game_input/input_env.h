// Shared set-up of the story input, window button, backlog and screenshot
// tests: a game directory with the button and backlog pictures (the working
// directory while the tests run), the kit started headless for each test,
// the story globals put back to a fresh story, and per-frame input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game_env.h"
#include "game_fixture.h"
#include "kit/test_hook.h"

namespace input_test {

// Colour of a window button picture: stem 1..7 in button order (Save, Load,
// Auto, Skip, Config, Log, Return), state 0..3, set 0 plain or 1 the "2" files.
std::uint32_t ButtonColour(int button, int state, int set);
inline constexpr std::uint32_t kCloseOffColour = 0xFF203040;
inline constexpr std::uint32_t kCloseOnColour = 0xFF40C0F0;
inline constexpr std::uint32_t kSliderColour = 0xFFE0A000;

// Writes the 44 window button pictures into a game directory.
void WriteButtonPictures(game_fixture::GameDir& dir);

game_fixture::GameDir& Dir();

// Input of one frame; what is not set is up / not turned.
struct Input {
  int x = 640, y = 400;
  int buttons = 0;             // bit 1 left, bit 2 right
  std::vector<int> keys;       // scan codes held
  int wheel = 0;               // notches added this frame, > 0 away from the user
  bool active = true;
};
inline Input At(int x, int y, int buttons = 0) {
  Input in;
  in.x = x;
  in.y = y;
  in.buttons = buttons;
  return in;
}

// One pump with this input (the game's next reads see it).
void Pump(const Input& input);
// Pump, then the story block (no drawing, no sleep). Returns RunStoryFrame's result.
bool StoryFrame(const Input& input);
// One whole main-loop frame (pump with the input, dispatch, draw, sleep, flip).
int LoopFrame(const Input& input);

using game_env::PrintLog;

// A fixture that starts the kit at a screen size (1280 x 720 unless a test
// calls UseScreen), loads the window button and message window images and
// resets the story.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Changes the screen size (back screen and scale) for this test.
  void UseScreen(int width, int height, bool full = false);
};

// Resets the story globals: scene 1, latch open since long ago, nothing
// awaited, no skip or auto, 10 ms frames, an empty backlog and script.
void ResetStory();

// A message as "@@message" leaves it: whole and complete after the next
// draw, waiting for a click.
void ShowMessage(const char* text);

// Stands in for the interpreter while alive: a script of `lines` lines whose
// every line records the clock and then calls onLine.
class LineRecorder {
 public:
  explicit LineRecorder(int lines = 100, std::function<void()> onLine = nullptr);
  ~LineRecorder();
  const std::vector<int>& times() const;
};

// PNG width and height of a file (0, 0 when it is no PNG).
std::pair<int, int> PngSize(const std::string& path);

}  // namespace input_test
