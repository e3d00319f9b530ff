// Shared set-up for the stage, effect and cockpit tests: a headless back
// screen of a chosen size, the virtual clock, a working directory with a few
// solid pictures, every stage/effect/cockpit global at its start value, and
// the diagnostics of the test collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cockpit.h"
#include "effects.h"
#include "game_env.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "settings.h"
#include "stage.h"
#include "text.h"

namespace stage_test {

inline constexpr std::uint32_t kWhite = 0xFFFFFFFF;
inline constexpr std::uint32_t kRed = 0xFFFF0000;
inline constexpr std::uint32_t kBlue = 0xFF0000FF;
inline constexpr std::uint32_t kGreen = 0xFF00FF00;
inline constexpr std::uint32_t kBlack = 0xFF000000;

// Pictures every test can load (paths relative to the working directory).
inline constexpr char kWhitePicture[] = "01/white.png";   // 192 x 108
inline constexpr char kRedPicture[] = "01/red.png";       // 192 x 108
inline constexpr char kSmallPicture[] = "02/small.png";   // 40 x 60 green
inline constexpr char kCgA[] = "08/cgA.png";              // red
inline constexpr char kCgB[] = "08/cgB.png";              // blue

// Puts every global of the three areas (and the few it reads) back to its
// start value.
inline void ResetAreaGlobals() {
  ResetStageState();
  ResetEffectsState();
  ResetCockpitState();

  scriptWait = false;
  storyHolds = 0;
  replaying = false;
  currentScene = kSceneStory;
  viewpoint = 0;
  windowHidden = false;
  frameSleepMs = 30;
  masterLevel = 10;
  seVolume = 127;
  windowAlpha = 122;
}

class StageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kit::test::EnableTestMode();
    game_fixture::Setup setup;
    setup.writeDescription = false;
    setup.writeVector = false;
    dir_ = std::make_unique<game_fixture::GameDir>("stage", setup);
    dir_->WritePicture(kWhitePicture, 192, 108, kWhite);
    dir_->WritePicture(kRedPicture, 192, 108, kRed);
    dir_->WritePicture(kSmallPicture, 40, 60, kGreen);
    dir_->WritePicture(kCgA, 64, 36, kRed);
    dir_->WritePicture(kCgB, 64, 36, kBlue);
    dir_->WritePicture("back/black.jpg", 64, 36, kBlack);   // PNG bytes; the decoder reads the content
  }
  static void TearDownTestSuite() {
    dir_.reset();
    kit::test::DisableTestMode();
  }

  void SetUp() override {
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_->path());
    kit::test::ResetTestMode();
    ResetAreaGlobals();
    UseScreen(1920, 1080);
    SetGamePrintObserver([this](const std::string& line) { prints_.push_back(line); });
  }
  void TearDown() override {
    SetGamePrintObserver(nullptr);
    if (kit::test::Window().running) EndLibrary();
    std::filesystem::current_path(previousDir_);
  }

  // The kit started afresh at this screen size (every graph dropped), with
  // the screen scale that goes with it.
  static void UseScreen(int width, int height) {
    if (kit::test::Window().running) EndLibrary();
    ASSERT_EQ(game_env::StartKit(width, height), 0);
    SetBlendMode(0, 255);
    SetDrawBrightness(255, 255, 255);
    ResetDrawClipArea();
  }
  static void ClearBack() { DrawFilledRectangle(0, 0, screenWidth, screenHeight, 0); }
  static std::uint32_t Pixel(int x, int y) { return kit::test::BackScreen().At(x, y); }

  int PrintCount(const std::string& line) const {
    int n = 0;
    for (const std::string& p : prints_) n += p == line;
    return n;
  }

  // Registers a picture as image id and shows it in slot at full alpha, no effect.
  static void PutUp(int imageId, int slot, const char* file, int x = 0, int y = 0) {
    ASSERT_EQ(RegisterCharaImage(imageId, file), 0);
    ASSERT_EQ(ShowCharaImage(imageId, slot, x, y, 0), 0);
    spriteSlots[slot - 1].alpha = 255;
    spriteSlots[slot - 1].state = kSpriteShown;
  }

  static inline std::unique_ptr<game_fixture::GameDir> dir_;
  std::filesystem::path previousDir_;
  std::vector<std::string> prints_;
};

}  // namespace stage_test
