// Story input: the story scene's per-frame block.
#include "story_input.h"

#include <cstdio>
#include <cstring>

#include "backlog.h"
#include "choices.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "save_game.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "startup.h"
#include "text.h"
#include "window_buttons.h"

char keyStates[256] = {};
bool inputLock = true;
int lastInputTime = 0;
bool skipping = false;
bool skipLatch = false;
bool autoMode = false;
int waitForClick = 0;
bool nameKeyActed = false;
bool autoKeyActed = false;
int mouseX = 0, mouseY = 0;
bool cursorVisible = false;
bool systemCursorShown = false;
int lastMouseX = 0, lastMouseY = 0;
int lastMouseMoveTime = 0;
int nameKeyTime = 0;
int volumeKeyTime = 0;

// The values of the definitions above.
void ResetStoryInputState() {
  std::memset(keyStates, 0, sizeof keyStates);
  inputLock = true;
  lastInputTime = 0;
  skipping = false;
  skipLatch = false;
  autoMode = false;
  waitForClick = 0;
  nameKeyActed = false;
  autoKeyActed = false;
  mouseX = mouseY = 0;
  cursorVisible = false;
  systemCursorShown = false;
  lastMouseX = lastMouseY = 0;
  lastMouseMoveTime = 0;
  nameKeyTime = 0;
  volumeKeyTime = 0;
}

namespace {

constexpr int kKeyE = 0x12;
constexpr int kKeyA = 0x1E;
constexpr int kKeyM = 0x32;

bool KeyDown(int code) { return keyStates[code] == 1; }
bool CtrlDown() { return KeyDown(kit::kKeyLeftCtrl) || KeyDown(kit::kKeyRightCtrl); }
bool ShiftDown() { return KeyDown(kit::kKeyLeftShift) || KeyDown(kit::kKeyRightShift); }

void SetLock(int now) {
  inputLock = true;
  lastInputTime = now;
}

void StopSkipping() {
  skipping = false;
  ShowWindowButton(kButtonSkip, kButtonOff);
}

// The click, Enter or downward wheel turn: shows a hidden window, completes
// the typing text or ends the click wait.
void Advance(int now) {
  if (windowHidden) {
    windowHidden = false;
    SetLock(now);
    // The press only shows the window: a choice row under it is not picked.
    ChoicePressTakenElsewhere();
    return;
  }
  if (now - lastInputTime <= 200 || IsMouseInGuardBox(mouseX, mouseY)) return;
  if (skipping) StopSkipping();   // the skip's frame time stays until the speed is set
  if (!textComplete) {
    ShowWholeMessage();
    SetLock(now);
  } else if (waitForClick == 1) {
    if (!scriptWait) waitForClick = 0;
    textComplete = false;
    rubyFlag = false;
    SetLock(now);
  } else {
    lastInputTime = now;
  }
}

// Step 3 of the story block: the latch and the actions it guards.
void HandleLatchAndActions(bool inactive) {
  const int now = GetMillisecondCounter();
  const int buttons = GetMouseButtons();
  const bool left = (buttons & 1) != 0;
  const bool right = (buttons & 2) != 0;
  const bool enter = CheckKeyDown(kit::kKeyEnter) == 1;
  // A toggle key acts again only once it has been let go.
  if (!KeyDown(kKeyE)) nameKeyActed = false;
  if (!KeyDown(kKeyA)) autoKeyActed = false;

  if (inputLock) {
    if ((left || right || enter) && GetMouseWheelTurns(1) >= 0) {
      lastInputTime = now;   // a held button keeps the lock
      return;
    }
    if (inactive) return;
    if (now - lastInputTime > 100) {
      inputLock = false;
      lastInputTime = now;
      GamePrint("ロックを解除したよ\n");
    }
    return;
  }

  const int wheel = GetMouseWheelTurns(1);
  if (inactive) return;
  if (left || enter || wheel < 0) {
    Advance(now);
  } else if (KeyDown(kKeyE) && !nameKeyActed) {
    nameColourToggle = !nameColourToggle;
    nameKeyActed = true;
    SetLock(now);
  } else if (wheel > 0) {
    OpenBacklogView(true);
  } else if (CtrlDown() && !windowHidden) {
    skipping = true;
    skipLatch = true;
    rubyFlag = false;
    ShowWindowButton(kButtonSkip, kButtonOn);
    frameSleepMs = 5;
    bgmFadeStep = ComputeSkipFadeStep(bgmVolume, masterLevel);
  } else if (!CtrlDown() && !windowHidden && skipLatch) {
    skipping = false;
    skipLatch = false;
    SetMessageSpeed(messageSpeed);
    ShowWindowButton(kButtonSkip, kButtonOff);
  } else if (KeyDown(kKeyA) && !autoKeyActed) {
    autoMode = !autoMode;
    autoKeyActed = true;
    SetLock(now);
    ShowWindowButton(kButtonAuto, autoMode ? kButtonOn : kButtonOff);
  }

  if (right && !inputLock) {
    if (skipping) {
      StopSkipping();
      SetMessageSpeed(messageSpeed);
    }
    windowHidden = !windowHidden;
    SetLock(now);
  }
}

void WriteVolumeProfile(const char* key, int level) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", level);
  WritePrivateProfileStringA("VOLUME", key, text, iniFileName);
}

// One arrow key: level by one step within 0..10, every 300 ms.
void ChangeLevel(int& level, int step, bool bgm) {
  const int now = GetMillisecondCounter();
  if (now - volumeKeyTime <= 300) return;
  const int target = level + step;
  if (target < 0 || target > 10) {
    if (bgm) {
      GamePrint(step < 0 ? "ごめんね、BGM音量はこれより下げられないかな・・・\n"
                         : "ごめんね、BGM音量はこれより上げられないや・・・\n");
    } else {
      GamePrint(step < 0 ? "ごめんね、SE音量はこれより下げられないかな・・・\n"
                         : "ごめんね、SE音量はこれより上げられないかな・・・\n");
    }
    return;
  }
  level = target;
  if (bgm) {
    SetBgmLevel(level);
    WriteVolumeProfile("bgm_vol", level);
  } else {
    SetSeLevel(level);
    WriteVolumeProfile("se_vol", level);
  }
  volumeKeyTime = now;
}

// '@': the in-memory resume record, then back to the title.
void QuickReturnToTitle() {
  GamePrint("savingnow...今のファイルパスは%s\n", SjisForPrint(scriptState.name));
  GamePrint("スタート画面に戻ってみようか\n");
  storyStopped = true;
  SaveGameToSlot(0);
  // The record also goes to the resume file, with the message's first line
  // and the rows taken at choices, so that '@' on the title returns here, along
  // the same branches, in a later run too. When the file cannot take it, this
  // run keeps it: '@' on the title comes back to it rather than to an older
  // file.
  SaveRecord record = resumeRecord;
  CopyBounded(record.message, windowLines[0]);
  if (WriteResumeFile(record, takenChoices)) {
    ForgetUnwrittenResume();
  } else {
    KeepUnwrittenResume(record, takenChoices);
  }
  GamePrint("nowScript is %s %s\n", SjisForPrint(scriptState.name),
            SjisForPrint(resumeRecord.scriptName));
  ReturnToTitle();
  DeleteSoundEffects();
  SetDrawBrightness(255, 255, 255);
  SetBlendMode(0, 255);
  currentScene = kSceneTitle;
}

// Step 5: keys that the latch does not block; the first that applies.
// atPressed: '@' went down since the last key read.
void HandleKeyCommands(bool atPressed) {
  const int now = GetMillisecondCounter();
  if (KeyDown(kKeyM)) {
    if (now - nameKeyTime > 200) {
      GamePrint("%s\n", SjisForPrint(scriptState.name));
      nameKeyTime = now;
    }
  } else if (atPressed && !storyStopped) {
    QuickReturnToTitle();
  } else if (KeyDown(kit::kKeyDown)) {
    ChangeLevel(bgmLevel, -1, true);
  } else if (KeyDown(kit::kKeyUp)) {
    ChangeLevel(bgmLevel, +1, true);
  } else if (KeyDown(kit::kKeyLeft)) {
    ChangeLevel(seLevel, -1, false);
  } else if (KeyDown(kit::kKeyRight)) {
    ChangeLevel(seLevel, +1, false);
  } else if (ShiftDown() && KeyDown(kit::kKeyS)) {
    if (screenshotIdle && now - screenshotKeyTime > 350) {
      screenshotIdle = false;   // taken after this frame's flip
      screenshotKeyTime = now;
    }
  } else {
    screenshotIdle = true;
  }
}

}  // namespace

bool RunStoryFrame() {
  UpdateMouseCursor();

  if (!windowHidden && !centreMode) {
    if (HandleWindowButtons() == 1) lastInputTime = GetMillisecondCounter();
    // One press acts on one control: a press on a button is the button's
    // (at 960 x 540 they lie over the third choice row), also while the latch
    // keeps it from acting, and stays so until it is let go.
    if ((GetMouseButtons() & 1) != 0 && WindowButtonAt(mouseX, mouseY) != kButtonNone) {
      ChoicePressTakenElsewhere();
    }
  }

  const bool inactive = IsWindowedAndInactive();
  HandleLatchAndActions(inactive);

  // '@' acts once per press: a press held on from the title, which acted on
  // it, or from the frame before does not act again.
  const bool atWasDown = KeyDown(kit::kKeyAt);
  GetAllKeyStates(keyStates);
  const bool atPressed = KeyDown(kit::kKeyAt) && !atWasDown;

  if (!inactive) HandleKeyCommands(atPressed);

  // A press that picked a row is the row's: moved onto a button, it does not
  // act there, and held on, it does not act on the story either (the latch,
  // kept while it is held, opens once it has been let go).
  if (choicePending && HandleChoicePoll()) {
    ButtonPressTakenElsewhere();
    SetLock(GetMillisecondCounter());
  }

  if (textComplete && autoMode && GetMillisecondCounter() - completeTime > 2000) {
    if (!IsMouseInGuardBox(mouseX, mouseY) && !scriptWait) waitForClick = 0;
    textComplete = false;
    rubyFlag = false;
  }

  StepBgmFade();

  // The chime's wait ends once it stops; an effect's wait is left to the effect.
  if (scriptWait && GetSoundHandlePlayState(chimeSound) == 0) ReleaseStory(kHoldChime);

  if (!scriptWait && waitForClick != 1 && choicePending != 1 && !storyStopped && !windowHidden &&
      currentScene == kSceneStory) {
    return RunScriptStep();
  }
  return true;
}

void UpdateMouseCursor() {
  GetMousePosition(&mouseX, &mouseY);
  const int now = GetMillisecondCounter();

  if (!fullScreen && customCursorOn) {
    if (mouseY < 0) {
      if (!systemCursorShown) {
        systemCursorShown = true;
        SetMouseCursorVisible(1);
      }
    } else if (systemCursorShown) {
      systemCursorShown = false;
      SetMouseCursorVisible(0);
      cursorVisible = true;
    }
  }

  if (mouseX == lastMouseX && mouseY == lastMouseY) {
    if (cursorVisible && cursorAutoHide && now - lastMouseMoveTime > 5000) {
      cursorVisible = false;
      SetMouseCursorVisible(0);
      if (!fullScreen) GamePrint("マウスを消したよ\n");
    }
    return;
  }

  if (!cursorVisible && !customCursorOn) {
    SetMouseCursorVisible(1);
    if (!fullScreen) GamePrint("マウスを表示し直したよ\n");
  }
  lastMouseX = mouseX;
  lastMouseY = mouseY;
  cursorVisible = true;
  lastMouseMoveTime = now;
}

bool IsWindowedAndInactive() { return windowSizeSetting != 3 && IsWindowActive() == 0; }
