/*
 * Puts the kit and the story globals into a known state for in-process game tests, and ties the
 * steps together in a gtest environment. GameEnvironment::SetUp makes the game directory, lets the
 * subclass fill it and makes it the working directory. With startKit it also starts the kit at
 * 1280 x 720 and loads the fonts and story pictures. TearDown ends the kit, restores the previous
 * working directory and drops the directory. PrintLog collects the text passed to the game print
 * observer while it lives.
 */
#include "game_env.h"

#include "backlog.h"
#include "choices.h"
#include "core/codepage.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"

namespace game_env {

void SetScreenScale(int width, int height) {
  screenWidth = width;
  screenHeight = height;
  // Scale from base coordinates: 1280 x 720 gives 0.667 on both axes.
  scaleX = width / 1920.0;
  scaleY = height / 1080.0;
}

int StartKit(int width, int height) {
  SetScreenMode(width, height, 32, 60);
  SetWindowedMode(1);
  const int result = InitLibrary();
  // The scale is set even when InitLibrary fails.
  SetScreenScale(width, height);
  return result;
}

void CreateMessageFonts() {
  messageFont = CreateFontHandle(nullptr, 28, -1, kFontTypeAntialiased, -1, -1, 0, -1);
  messageEdgeFont = CreateFontHandle(nullptr, 28, -1, kFontTypeAntialiasedEdge, -1, 2, 0, -1);
}

void LoadStoryImages() {
  LoadStageImages();
  LoadMessageWindowImages();
  LoadChoiceImages();
}

// A handle of 0 or less counts as not held.
void DeleteIfHeld(int& handle) {
  if (handle > 0) DeleteKitHandle(handle, 0);
  handle = 0;
}

void ResetStoryGlobals() {
  // Cleared first: clearing reads the typing speed and ruby flag the test left.
  ClearMessageWindow();
  // Each ruby line is emptied by writing a NUL at index 0.
  for (auto& ruby : rubyLines) ruby[0] = '\0';
  speakerName[0] = '\0';
  rubyFlag = rubyShown = false;
  lastLineIndex = lastLineLength = typeLineIndex = typeCharIndex = 0;
  centreMode = centreWhite = false;
  viewpoint = 0;
  if (backlogHead != nullptr) ClearBacklog(backlogHead);

  waitForClick = 0;
  inputLock = false;
  skipping = autoMode = false;
  nameKeyActed = autoKeyActed = false;
  scriptWait = replaying = storyStopped = false;
  storyHolds = 0;
  escapeHeldOver = false;
  currentScene = kSceneStory;
  frameSleepMs = 5;
  readProgressLine = 0;
  skipReadOnly = false;
  masterLevel = 10;
  bgmVolume = seVolume = 127;

  ClearSpriteSlots();
  for (CharaImageEntry& entry : charaImages) {
    // The held image is freed before the entry is overwritten, or its handle would be lost.
    DeleteIfHeld(entry.image);
    entry = CharaImageEntry{};
  }
  spriteCount = 0;
  ResetStageEffects();
  overlayEffect = kEffectNone;
  pastFlag = blueFlag = runFlag = false;
  transitionMode = 1;
  ClearCgLayers();
  cgOverlayOn = false;

  DeleteIfHeld(bgmHandle);
  CopyBounded(bgmName, "NULL");
  bgmFading = false;
}

std::string Sjis(const std::string& utf8) { return core::Utf8ToSjis(utf8); }

PrintLog::PrintLog() {
  // The lambda holds this, so the destructor clears the observer before lines_ is destroyed.
  SetGamePrintObserver([this](const std::string& text) { lines_.push_back(text); });
}

PrintLog::~PrintLog() { SetGamePrintObserver(nullptr); }

bool PrintLog::Contains(const std::string& utf8) const {
  for (const std::string& line : lines_)
    if (line.find(utf8) != std::string::npos) return true;
  return false;
}

// Counts exact matches, while Contains accepts a substring.
int PrintLog::Count(const std::string& line) const {
  int n = 0;
  for (const std::string& l : lines_) n += l == line;
  return n;
}

GameEnvironment::GameEnvironment(std::string tag, game_fixture::Setup setup, bool startKit)
    : tag_(std::move(tag)), setup_(std::move(setup)), startKit_(startKit) {}

void GameEnvironment::SetUp() {
  dir_ = std::make_unique<game_fixture::GameDir>(tag_, setup_);
  ASSERT_TRUE(dir_->ok()) << dir_->error();
  WriteFiles(*dir_);
  // WriteFiles may fail a gtest assertion, and setup then stops before the working directory
  // changes.
  if (::testing::Test::HasFatalFailure()) return;

  previousDirectory_ = std::filesystem::current_path();
  // Relative paths in the game then resolve inside the game directory.
  std::filesystem::current_path(dir_->path());
  if (!startKit_) return;
  kit::test::EnableTestMode();
  // Set before the assertion, so TearDown still ends the library when StartKit fails.
  kitStarted_ = true;
  ASSERT_EQ(StartKit(1280, 720), 0);
  CreateMessageFonts();
  LoadStoryImages();
}

void GameEnvironment::TearDown() {
  if (kitStarted_) {
    EndLibrary();
    kit::test::DisableTestMode();
    kitStarted_ = false;
  }
  // The path is empty when setup returned before saving it.
  if (!previousDirectory_.empty()) std::filesystem::current_path(previousDirectory_);
  dir_.reset();
}

}  // namespace game_env
