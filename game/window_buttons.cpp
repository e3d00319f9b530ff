// The message window's seven buttons.
#include "window_buttons.h"

#include <cstring>
#include <string>

#include "backlog.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "story_input.h"
#include "text.h"

GraphHandle windowButtonImages[8][4][4] = {};
GraphHandle shownButtonImage[8] = {};
int hoveredButton = 0;
bool buttonHovered = false;
bool buttonPressTakenElsewhere = false;
bool windowButtonImagesLoaded = false;

// The values of the definitions above.
void ResetWindowButtonState() {
  std::memset(windowButtonImages, 0, sizeof windowButtonImages);
  std::memset(shownButtonImage, 0, sizeof shownButtonImage);
  hoveredButton = 0;
  buttonHovered = false;
  buttonPressTakenElsewhere = false;
  windowButtonImagesLoaded = false;
}

const ButtonRect kWindowButtonRects[8] = {
    {0, 0, 0, 0},              // none
    {1460, 844, 1646, 884},    // Save
    {1460, 900, 1646, 940},    // Load
    {1460, 956, 1646, 996},    // Auto
    {1691, 844, 1877, 884},    // Skip
    {1691, 900, 1877, 940},    // Config
    {1691, 956, 1778, 996},    // Log
    {1790, 956, 1877, 996},    // Return
};

namespace {

// Indexed by ButtonImageState, so kButtonOff picks "_Off" and kButtonOut picks "_Out".
constexpr const char* kStateSuffix[4] = {"_Off", "_On", "_Over", "_Out"};

// The four state images of "./01/<stem>_<State><suffix>.png".
void LoadButtonSet(GraphHandle (&set)[4], const char* stem, const char* suffix) {
  for (int state = 0; state < 4; ++state) {
    // For example, stem "Skip", suffix "2" and state 2 give "./01/Skip_Over2.png".
    const std::string path = std::string("./01/") + stem + kStateSuffix[state] + suffix + ".png";
    set[state] = LoadGraphFile(path.c_str(), 0);
  }
}

// The five buttons with a set per viewpoint; viewpoint 1 uses the "2" files
// except for Config.
void LoadViewpointSets(int view) {
  // Viewpoints 0, 2 and 3 load the same unsuffixed files, but each call loads its own handles for
  // its viewpoint.
  const char* suffix = view == 1 ? "2" : "";
  LoadButtonSet(windowButtonImages[kButtonSkip][view], "Skip", suffix);
  LoadButtonSet(windowButtonImages[kButtonLoad][view], "Load", suffix);
  LoadButtonSet(windowButtonImages[kButtonSave][view], "Save", suffix);
  LoadButtonSet(windowButtonImages[kButtonAuto][view], "Auto", suffix);
  LoadButtonSet(windowButtonImages[kButtonConfig][view], "Config", "");
}

// Any viewpoint outside 0..3 uses the set of viewpoint 0.
int CurrentViewpoint() { return viewpoint >= 0 && viewpoint <= 3 ? viewpoint : 0; }

// The button under (x, y) in window pixels, or kButtonNone.
int HitButton(int x, int y) {
  // The rows are 844..884, 900..940 and 956..996 on the base; y in the gaps between them leaves
  // row 0 and hits nothing.
  if (y < ScaleToY(844) || y > ScaleToY(996)) return kButtonNone;
  int row = 0;
  if (y <= ScaleToY(884)) {
    row = 1;
  } else if (y >= ScaleToY(900) && y <= ScaleToY(940)) {
    row = 2;
  } else if (y >= ScaleToY(956)) {
    row = 3;
  }
  if (row == 0) return kButtonNone;
  if (x >= ScaleToX(1460) && x <= ScaleToX(1646)) {
    return row == 1 ? kButtonSave : row == 2 ? kButtonLoad : kButtonAuto;
  }
  if (x >= ScaleToX(1691) && x <= ScaleToX(1877)) {
    if (row == 1) return kButtonSkip;
    if (row == 2) return kButtonConfig;
    // The third row of the right column holds two buttons: Log up to 1778 and Return from 1790; an
    // x between them hits nothing.
    if (x <= 1778 * scaleX) return kButtonLog;
    if (x >= 1790 * scaleX) return kButtonReturn;
  }
  return kButtonNone;
}

// Opens the save, load or settings screen; the story is the one to return to.
void OpenScreen(int button, Scene scene) {
  // The lock keeps the press that opened the screen from acting there again, and returnScene lets
  // the opened screen come back to the scene it was opened from.
  inputLock = true;
  ShowWindowButton(button, kButtonOn);
  lastInputTime = GetMillisecondCounter();
  returnScene = currentScene;
  currentScene = scene;
}

// Returns 1 when the click was taken and 0 when it was not (a refused Skip, or a button without an
// action).
int ClickButton(int button) {
  const int now = GetMillisecondCounter();
  switch (button) {
    case kButtonSave:
      OpenScreen(kButtonSave, kSceneSave);
      return 1;
    case kButtonLoad:
      OpenScreen(kButtonLoad, kSceneLoad);
      return 1;
    case kButtonConfig:
      OpenScreen(kButtonConfig, kSceneConfig);
      return 1;
    case kButtonAuto:
      autoMode = !autoMode;
      inputLock = true;
      lastInputTime = now;
      ShowWindowButton(kButtonAuto, autoMode ? kButtonOn : kButtonOver);
      if (autoMode) GamePrint("ページめくりは僕に任せてよ");
      return 1;
    case kButtonSkip:
      inputLock = true;
      lastInputTime = now;
      // With read-only skipping, a line past the read progress refuses the skip; the lock and time
      // are still set, so the press does not repeat each frame.
      if (skipReadOnly && scriptState.currentLine > readProgressLine) {
        ShowWindowButton(kButtonSkip, kButtonOver);
        return 0;
      }
      skipping = !skipping;
      ShowWindowButton(kButtonSkip, skipping ? kButtonOn : kButtonOver);
      return 1;
    case kButtonLog:
      ShowWindowButton(kButtonLog, kButtonOn);
      inputLock = true;
      lastInputTime = now;
      // returnScene changes only when there is a backlog to show.
      if (backlogHead != nullptr) returnScene = currentScene;
      OpenBacklogView(false);   // with an empty backlog only its diagnostic
      return 1;
    case kButtonReturn:
      ShowWindowButton(kButtonReturn, kButtonOn);
      ReturnToTitle();
      DeleteSoundEffects();
      SetDrawBrightness(255, 255, 255);
      SetBlendMode(0, 255);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// The guard makes the loading happen once: 5 buttons x 4 viewpoints x 4 states = 80 images, plus 4
// each for Log and Return = 88.
void LoadWindowButtonImages() {
  if (!windowButtonImagesLoaded) {
    windowButtonImagesLoaded = true;
    LoadViewpointSets(0);
    GraphHandle log[4], ret[4];
    LoadButtonSet(log, "Log", "");
    LoadButtonSet(ret, "Return", "");
    for (int view = 0; view < 4; ++view) {
      for (int state = 0; state < 4; ++state) {
        // The same Log and Return handles are copied into every viewpoint, so ShowWindowButton
        // finds them whatever the viewpoint.
        windowButtonImages[kButtonLog][view][state] = log[state];
        windowButtonImages[kButtonReturn][view][state] = ret[state];
      }
    }
    for (int view = 1; view < 4; ++view) LoadViewpointSets(view);
  }
  // Every call resets the shown images; only Auto keeps its On image when auto mode is on, while
  // Skip is shown off even when skipping.
  ShowWindowButton(kButtonSkip, kButtonOff);
  ShowWindowButton(kButtonAuto, autoMode ? kButtonOn : kButtonOff);
  ShowWindowButton(kButtonSave, kButtonOff);
  ShowWindowButton(kButtonLoad, kButtonOff);
  ShowWindowButton(kButtonConfig, kButtonOff);
  ShowWindowButton(kButtonLog, kButtonOff);
  ShowWindowButton(kButtonReturn, kButtonOff);
}

int WindowButtonAt(int x, int y) { return HitButton(x, y); }

void ButtonPressTakenElsewhere() { buttonPressTakenElsewhere = true; }

int HandleWindowButtons() {
  const bool left = (GetMouseButtons() & 1) != 0;
  // A release ends the press a choice row took, so the next press can click a button again.
  if (!left) buttonPressTakenElsewhere = false;
  const int button = HitButton(mouseX, mouseY);
  // Off every button nothing changes, and the hover state of an earlier frame stays for
  // ResetButtonHover.
  if (button == kButtonNone) return 0;
  buttonHovered = true;
  hoveredButton = button;

  const bool click = left && !inputLock && !buttonPressTakenElsewhere;
  if (!click) {
    // An active Auto or Skip keeps its On image under the mouse instead of showing hover.
    const bool keepsOn = (button == kButtonAuto && autoMode) || (button == kButtonSkip && skipping);
    if (!keepsOn) ShowWindowButton(button, kButtonOver);
    return 0;
  }
  return ClickButton(button);
}

void ResetButtonHover() {
  if (!buttonHovered) return;
  const int button = hoveredButton;
  // Save and Load keep their image while their own screen is the scene; Auto and Skip keep theirs
  // while active.
  const bool keeps = (button == kButtonSave && currentScene == kSceneSave) ||
                     (button == kButtonLoad && currentScene == kSceneLoad) ||
                     (button == kButtonAuto && autoMode) || (button == kButtonSkip && skipping);
  if (!keeps) ShowWindowButton(button, kButtonOff);
  hoveredButton = 0;
  buttonHovered = false;
}

void ShowWindowButton(int button, int state) {
  // kButtonNone and any state outside 0..3 are ignored.
  if (button < kButtonSave || button > kButtonReturn || state < 0 || state > 3) return;
  // The viewpoint is read when a state is shown, so a change of viewpoint shows only with the next
  // call for each button.
  shownButtonImage[button] = windowButtonImages[button][CurrentViewpoint()][state];
}

void DrawWindowButtons() {
  static constexpr int kOrder[7] = {kButtonSkip, kButtonConfig, kButtonSave, kButtonLoad,
                                    kButtonAuto, kButtonLog,    kButtonReturn};
  for (int button : kOrder) {
    const ButtonRect& r = kWindowButtonRects[button];
    // Each base rectangle is scaled to window pixels, so the drawn buttons line up with the scaled
    // bounds HitButton tests.
    DrawGraphStretched(ScaleToX(r.x1), ScaleToY(r.y1), ScaleToX(r.x2), ScaleToY(r.y2),
                       shownButtonImage[button], 1);
  }
}
