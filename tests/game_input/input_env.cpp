/*
 * Backs the input tests with a headless game. A global test environment writes the window button,
 * close button and slider pictures into the game directory once. The InputTest fixture starts the
 * kit for each test, reloads the images and resets the story globals. Input reaches the game only
 * through a kit frame hook, which is set around one pump or one scene frame and cleared
 * afterwards, so each Input applies only to that call. LineRecorder swaps the script line executor
 * for RecordLine, which logs the clock into file-level globals that times() hands back.
 */
#include "input_env.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "backlog.h"
#include "choices.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "story_input.h"
#include "text.h"
#include "window_buttons.h"

namespace input_test {

namespace {

// Shared by RecordLine and LineRecorder; a new recorder clears the times and replaces the callback
// of any earlier one.
std::vector<int> g_lineTimes;
std::function<void()> g_onLine;

// Indexed by button number, so index 0 is an empty stem that is never used; together with kStates
// these build names such as "01/Save_On2.png".
constexpr const char* kStems[8] = {"", "Save", "Load", "Auto", "Skip", "Config", "Log", "Return"};
constexpr const char* kStates[4] = {"_Off", "_On", "_Over", "_Out"};

class InputEnvironment : public game_env::GameEnvironment {
 public:
  // The kit is started by each test (InputTest).
  InputEnvironment() : GameEnvironment("gameinput", {}, false) {}

 protected:
  void WriteFiles(game_fixture::GameDir& d) override {
    WriteButtonPictures(d);
    d.WritePicture("01/Close_Off.png", 16, 8, kCloseOffColour);
    d.WritePicture("01/Close_On.png", 16, 8, kCloseOnColour);
    d.WritePicture("01/Slider_Off.png", 8, 8, kSliderColour);
  }
};

// Registered during static initialisation, so it exists before any test runs; Google Test takes
// ownership of the pointer, and Dir() reads its directory.
auto* const g_environment =
    static_cast<InputEnvironment*>(::testing::AddGlobalTestEnvironment(new InputEnvironment));

// Keys are released first, so a key held in an earlier frame is up unless this Input lists it
// again; the wheel is touched only for a non-zero count.
void ApplyInput(kit::test::Frame& f, const Input& input) {
  f.SetMouse(input.x, input.y);
  f.SetButtons(input.buttons);
  f.ReleaseAllKeys();
  for (int key : input.keys) f.SetKey(key, true);
  if (input.wheel != 0) f.AddWheel(input.wheel);
  f.SetWindowActive(input.active);
}

int RecordLine(const char*, ScriptState*) {
  g_lineTimes.push_back(GetMillisecondCounter());
  if (g_onLine) g_onLine();
  return 1;
}

}  // namespace

// Packs opaque alpha, red = button × 30, green = state × 60 + 20, and blue 0xC0 for the second set
// or 0x40 otherwise. For example, button 2, state 1, set 0 gives 0xFF3C5040. Each channel stays
// below 256 for buttons up to 7 and states up to 3, so every picture gets its own colour.
std::uint32_t ButtonColour(int button, int state, int set) {
  return 0xFF000000u | (static_cast<std::uint32_t>(button) * 30u << 16) |
         (static_cast<std::uint32_t>(state) * 60u + 20u) << 8 | (set ? 0xC0u : 0x40u);
}

void WriteButtonPictures(game_fixture::GameDir& dir) {
  for (int button = kButtonSave; button <= kButtonReturn; ++button) {
    // Four buttons with two sets of four states and three buttons with one set give 4 × 8 + 3 × 4
    // = 44 pictures.
    const bool hasSecondSet = button <= kButtonSkip;   // Save, Load, Auto, Skip
    for (int set = 0; set < (hasSecondSet ? 2 : 1); ++set) {
      for (int state = 0; state < 4; ++state) {
        const std::string name = std::string("01/") + kStems[button] + kStates[state] +
                                 (set ? "2" : "") + ".png";
        dir.WritePicture(name, 8, 4, ButtonColour(button, state, set));
      }
    }
  }
}

game_fixture::GameDir& Dir() { return g_environment->dir(); }

void Pump(const Input& input) {
  // The input is captured by value and the hook is cleared afterwards, so later pumps see no
  // injected input.
  kit::test::SetFrameHook([input](kit::test::Frame& f) { ApplyInput(f, input); });
  PumpWindowMessages();
  kit::test::SetFrameHook(nullptr);
}

bool StoryFrame(const Input& input) {
  Pump(input);
  return RunStoryFrame();
}

int LoopFrame(const Input& input) {
  // Unlike Pump, the hook stays set for the whole scene frame, which does its own pumping before
  // it dispatches and draws.
  kit::test::SetFrameHook([input](kit::test::Frame& f) { ApplyInput(f, input); });
  const int outcome = RunSceneFrame();
  kit::test::SetFrameHook(nullptr);
  return outcome;
}

void InputTest::SetUp() {
  kit::test::EnableTestMode();
  ASSERT_EQ(game_env::StartKit(1280, 720), 0);
  // Moves the clock 10 s ahead, so the lastInputTime of 0 set by ResetStory lies far behind every
  // input guard.
  kit::test::AdvanceClock(10000);
  fullScreen = false;
  windowSizeSetting = 1;
  // Handles of an earlier kit run are gone: load everything again.
  windowButtonImagesLoaded = false;
  messageImagesLoaded = false;
  closeButtonOff = closeButtonOn = closeButtonShown = 0;
  LoadMessageWindowImages();
  // Runs after the message window images are loaded; ResetStory itself loads the window button
  // images again.
  ResetStory();
}

void InputTest::TearDown() {
  // Cleared first in case a failed assertion left a frame hook installed before the library ends.
  kit::test::SetFrameHook(nullptr);
  EndLibrary();
  kit::test::DisableTestMode();
}

void InputTest::UseScreen(int width, int height, bool full) {
  SetScreenMode(width, height, 32, 60);
  game_env::SetScreenScale(width, height);
  fullScreen = full;
  // Window size setting 3 marks full screen, which the latch cases treat as ignoring window
  // activity.
  windowSizeSetting = full ? 3 : 1;
}

void ResetStory() {
  currentScene = kSceneStory;
  returnScene = kSceneTitle;
  inputLock = false;
  lastInputTime = 0;
  skipping = skipLatch = autoMode = false;
  waitForClick = 0;
  windowHidden = nameColourToggle = backlogOpen = backlogReturned = false;
  centreMode = centreWhite = false;
  scriptWait = storyStopped = false;
  storyHolds = 0;
  choicePending = 0;
  textComplete = false;
  completeTime = 0;
  rubyFlag = false;
  std::memset(keyStates, 0, sizeof keyStates);
  mouseX = 640;
  mouseY = 400;
  lastMouseX = lastMouseY = 0;
  lastMouseMoveTime = 0;
  cursorVisible = systemCursorShown = false;
  customCursorOn = cursorAutoHide = false;
  nameKeyTime = volumeKeyTime = screenshotKeyTime = 0;
  screenshotIdle = true;
  messageSpeed = 3;
  frameSleepMs = 10;
  masterLevel = 10;
  bgmLevel = seLevel = 5;
  bgmVolume = seVolume = 127;
  bgmFading = false;
  skipReadOnly = false;
  readProgressLine = 0;
  viewpoint = 0;
  hoveredButton = 0;
  buttonHovered = false;
  buttonPressTakenElsewhere = false;
  LoadWindowButtonImages();
  // The backlog is cleared only when it is non-empty; the index, page and oldest flag are zeroed
  // either way.
  if (backlogHead != nullptr) ClearBacklog(backlogHead);
  backlogWriteIndex = 0;
  backlogPage = 0;
  backlogAtOldest = false;
  slider = SliderState{};
  scriptState.lineCount = 0;
  scriptState.currentLine = 0;
  CopyBounded(scriptState.name, "./script/test.rvk5");
  for (SoundHandle& handle : seHandles) handle = 0;
  ClearMessageWindow();
  lastLineIndex = lastLineLength = 0;
}

void ShowMessage(const char* text) {
  // The text goes into the first of three lines, cut to kMessageLineSize, and lastLineLength is
  // the length that was kept.
  char copy[3][kMessageLineSize] = {};
  CopyBounded(copy[0], kMessageLineSize, text);
  SetMessageText("mess", copy);
  lastLineIndex = 0;
  lastLineLength = static_cast<int>(std::strlen(copy[0]));
  ShowWholeMessage();
  // Cleared after the whole message is shown, so completion is left to the next draw while a click
  // is awaited.
  textComplete = false;
  waitForClick = 1;
}

LineRecorder::LineRecorder(int lines, std::function<void()> onLine) {
  g_lineTimes.clear();
  g_onLine = std::move(onLine);
  scriptState.lineCount = lines;
  scriptState.currentLine = 0;
  // Lines get text only up to kScriptMaxLines; each holds "@@x" so the executor is handed a
  // non-empty line.
  for (int i = 0; i < lines && i < kScriptMaxLines; ++i) CopyBounded(scriptState.lines[i], "@@x");
  scriptLineExecutor = RecordLine;
}
LineRecorder::~LineRecorder() {
  // Restores the real executor and empties the script, so later tests run no recorded lines.
  scriptLineExecutor = ExecuteScriptLine;
  scriptState.lineCount = 0;
  g_onLine = nullptr;
}
const std::vector<int>& LineRecorder::times() const { return g_lineTimes; }

std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  // A missing file, or one shorter than 24 bytes, yields 0, 0.
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
  // Bytes 1 to 3 of the PNG signature spell PNG; width and height are read big-endian from the
  // IHDR chunk at offsets 16 and 20.
  if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  auto be32 = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  return {be32(16), be32(20)};
}

}  // namespace input_test
