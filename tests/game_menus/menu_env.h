// Shared set-up of the menu tests: one game directory (both databases with
// every row, the pictures and sounds the screens load, a route script), the
// kit started headless at 1280 x 720, and the story and screen globals put
// back before each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game_env.h"
#include "game_fixture.h"
#include "kit/test_hook.h"

namespace menu_test {

// Picture colours of the fixture directory (0xAARRGGBB).
inline constexpr std::uint32_t kBackgroundColour = 0xFF101010;   // screen backgrounds
inline constexpr std::uint32_t kThumbColour = 0xFF808080;        // "./05/CG_Gray.png"

// Picture states of a settings screen control and of a route row.
enum ImageState : int { kOff = 0, kOn = 1, kOver = 2 };
// Colour of a settings screen control picture, each file its own: `stem` is
// the file name in "./02" before its state ("Size1", "gS_ON", "vol_off",
// "ReturnToTitile", ...).
std::uint32_t ControlColour(const std::string& stem, int state);
// Colour of a choice picture: set 0 the plain files, 1 the "2" files.
std::uint32_t ChoiceColour(int set, int state);

// The route script every test can load: ten message lines and "@@end".
inline constexpr char kScriptPath[] = "./script/maf.rvk5";

game_fixture::GameDir& Dir();

// Puts the story, stage, cockpit and screen globals back to a fresh story
// and the fixture database back to its rows.
void ResetAll();
// The globals only (the database and the save folder stay).
void ResetGlobals();

// Runs `body` with a frame hook (called once per pumped frame).
void WithFrames(const std::function<void(kit::test::Frame&)>& hook, const std::function<void()>& body);

// A base (1920 x 1080) coordinate in back-screen pixels at 1280 x 720.
inline int Px(int base) { return base * 2 / 3; }

using game_env::PrintLog;
using game_env::Sjis;

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { kit::test::SetFrameHook(nullptr); }
};

}  // namespace menu_test
