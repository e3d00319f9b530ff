// The scene loop.
#include "main_loop.h"

#include <cstdio>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "config_screen.h"
#include "core/file_write.h"
#include "effects.h"
#include "gallery.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "load_game.h"
#include "message_window.h"
#include "music_room.h"
#include "route_select.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "title.h"
#include "window_buttons.h"

// Runs the game one frame at a time. RunSceneLoop repeats RunSceneFrame, which pumps window
// messages, checks Esc and the quit scene, dispatches on currentScene, draws, sleeps frameSleepMs,
// flips and takes any pending capture. Screens with their own loop (title, save, load, config,
// gallery, music room, route selection) run inside a single dispatch and hand back the next scene.
// The story scene goes to RunStoryFrame, and a false return from it ends the loop. escapeHeldOver
// and storyHolds are shared state that stop an Esc press or an effect's wait from carrying over to
// the wrong screen. ReturnToTitle and ResetMainLoopState put that state back.
Scene currentScene = 0;
Scene returnScene = 0;
GraphHandle movieHandle = 0;
bool storyStopped = false;
bool scriptWait = false;
bool movieInputArmed = false;
bool escapeHeldOver = false;
unsigned storyHolds = 0;

int (*scriptLineExecutor)(const char* line, ScriptState* state) = ExecuteScriptLine;
bool endedByScriptError = false;

namespace {

// Only the save screen counts here. Its frame gets a filled background and no custom cursor, and
// it is captured as the thumbnail after the flip.
bool IsSaveScreenFrame(Scene scene) { return scene == kSceneSave; }

// Bit 0 of GetMouseButtons is taken as the left button.
bool LeftButtonDown() { return (GetMouseButtons() & 1) != 0; }

// The left button or Enter, read live: the key buffer is not refreshed in the
// movie scenes, so what it holds there is what the story left in it.
bool MovieInputDown() { return LeftButtonDown() || CheckKeyDown(kit::kKeyEnter) == 1; }

// A press that begins while a movie plays: the click or Enter that ended the
// message before it, still down in its first frames, is not one.
bool MoviePressBegun() {
  // Any frame with both inputs up arms the movie, so a press held from before the movie began
  // never counts until it is released. Once armed, every frame with the input down returns true.
  if (!MovieInputDown()) {
    movieInputArmed = true;
    return false;
  }
  return movieInputArmed;
}

void DispatchMenuScene() {
  switch (currentScene) {
    case kSceneRouteSelect:
      RunRouteSelectScene();
      break;
    case kSceneSave:
      RunSaveScreen();
      ShowWindowButton(kButtonSave, kButtonOff);
      core::RemoveFile(kSaveThumbnailPath);   // a pipe or the like there is not ours
      ReleaseSaveLoadScreenImages();
      break;
    case kSceneLoad:
      currentScene = RunLoadScreen();
      // A loadTarget of 200 keeps whatever scene RunLoadScreen returned. Any other value is a
      // zero-based slot index, so 0 restores slot 1. "Now Loading..." is flipped to the screen
      // before the slot is read.
      if (loadTarget != 200) {
        ClearDrawTarget(0);
        DrawScaledStringWithFont(screenWidth / 2, screenHeight / 2, TextScaleX(), TextScaleY(),
                                 "Now Loading...", readTextColour, messageFont,
                                 textEdgeColour, 0);
        ClearBacklog(backlogHead);
        DeleteSoundEffects();
        CallFlipScreen();
        ClearCgLayers();
        LoadGameFromSlot(&scriptState, loadTarget + 1);
        currentScene = kSceneStory;
      }
      ReleaseSaveLoadScreenImages();
      ShowWindowButton(kButtonLoad, kButtonOff);
      break;
    case kSceneConfig:
      currentScene = RunConfigScreen();
      ReleaseConfigScreenImages();
      break;
    case kSceneGallery:
      currentScene = RunCgGalleryScene();
      break;
    case kSceneMusicRoom:
      currentScene = RunMusicRoomScene();
      break;
    default:
      return;
  }
  // This is reached only after a handled menu scene. If Esc is still down as that screen gives
  // way, EscapeActs ignores it until it is released.
  if (CheckKeyDown(kit::kKeyEscape) == 1) escapeHeldOver = true;
}

}  // namespace

// kFrameEndProgram ends the program here, while kFrameReturnNow means it has already been ended.
int RunSceneLoop() {
  for (;;) {
    int outcome = RunSceneFrame();
    if (outcome == kFrameEndProgram) {
      EndProgram();
      return 0;
    }
    if (outcome == kFrameReturnNow) return 0;
  }
}

int RunSceneFrame() {
  // These checks come before anything is drawn, so a failed pump, an Esc that acts or the quit
  // scene ends the program without dispatching this frame.
  if (PumpWindowMessages() != 0 || EscapeActs(keyStates) || currentScene == kSceneQuit)
    return kFrameEndProgram;
  ClearDrawTarget(0);
  if (int outcome = DispatchScene(); outcome != kFrameContinue) return outcome;
  DrawGameScreen();
  // The sleep sits between drawing and the flip, so frameSleepMs paces the loop; movie scenes set
  // it to 10.
  Sleep(static_cast<DWORD>(frameSleepMs));
  CallFlipScreen();
  // The thumbnail is taken after the flip so that it holds this frame as shown.
  if (IsSaveScreenFrame(currentScene)) CaptureSaveThumbnail();
  // A cleared screenshotIdle asks for exactly one screenshot, taken after the flip; the request is
  // then cleared.
  if (!screenshotIdle) {
    TakeScreenshot();
    screenshotIdle = true;
  }
  ResetButtonHover();
  return kFrameContinue;
}

int DispatchScene() {
  if (currentScene != kSceneEndingMovie && currentScene != kSceneOpeningMovie)
    movieInputArmed = false;   // the next movie waits for the input to be up first
  switch (currentScene) {
    case kSceneTitle:
      inputLock = true;
      currentScene = RunTitleScene();
      // kSceneQuit from the title's own loop returns at once, without deleting the title item
      // images.
      if (currentScene == kSceneQuit) return kFrameReturnNow;
      DeleteTitleItemImages();
      SetBlendMode(0, 0);
      SetDrawBrightness(255, 255, 255);
      break;
    case kSceneStory:
      if (!RunStoryFrame()) return kFrameReturnNow;
      break;
    case kSceneBacklog:
      RunBacklogFrame();
      break;
    case kSceneEndingMovie:
      if (GetGraphMovieState(movieHandle) == 0 || MoviePressBegun()) {
        currentScene = kSceneTitle;
        DeleteKitHandle(movieHandle, 0);
        storyStopped = true;
        ReturnToTitle();
      }
      break;
    case kSceneOpeningMovie: {
      // This is read before the condition so that the arming in MoviePressBegun runs every frame.
      // A press ends the movie only once more than 5000 ms have passed since lastInputTime.
      const bool pressBegun = MoviePressBegun();
      if (GetGraphMovieState(movieHandle) == 0 ||
          (pressBegun && GetMillisecondCounter() - lastInputTime > 5000)) {
        currentScene = kSceneStory;
        DeleteKitHandle(movieHandle, 0);
        // A press that ended the movie, or that was down as it ended, ends
        // only the movie: the story's latch keeps the lock until it is over.
        if (MovieInputDown()) {
          inputLock = true;
          lastInputTime = GetMillisecondCounter();
        }
      }
      break;
    }
    default:
      DispatchMenuScene();   // scenes without a handler fall through it untouched
      break;
  }
  return kFrameContinue;
}

void DrawGameScreen() {
  // The screen is laid out in 1920 by 1080 units, scaled by scaleX and scaleY.
  const int fullWidth = static_cast<int>(1920 * scaleX);
  const int fullHeight = static_cast<int>(1080 * scaleY);
  if (currentScene == kSceneEndingMovie || currentScene == kSceneOpeningMovie) {
    frameSleepMs = 10;
    DrawGraphStretched(0, 0, fullWidth, fullHeight, movieHandle, 0);
    return;
  }
  // The full-screen rectangle goes under the stage while a screenshot is pending or on the save
  // screen.
  if (!screenshotIdle || IsSaveScreenFrame(currentScene))
    DrawFilledRectangle(0, 0, fullWidth, fullHeight, 1);
  DrawStage();
  TakePendingZoomPicture();
  if (transitionMode != 1) DrawBackgroundTransition();
  if (overlayEffect != 0 || IsScreenFilterActive()) DrawOverlayEffects();
  if (cgOverlayOn) DrawCgOverlay();
  DrawChoices();
  DrawMessageWindow();
  // The custom cursor is drawn 57 by 57 units at the mouse position.
  if (cursorVisible && customCursorOn && !systemCursorShown && !IsSaveScreenFrame(currentScene))
    DrawGraphStretched(mouseX, mouseY, static_cast<int>(mouseX + 57 * scaleX),
                       static_cast<int>(mouseY + 57 * scaleY), cursorImage, 1);
}

bool RunScriptStep() {
  // Nothing runs outside the script: a script without "@@end", or the empty
  // script of a failed load, idles here until the player leaves the story.
  if (!IsScriptLine(scriptState, scriptState.currentLine)) return true;
  try {
    scriptLineExecutor(scriptState.lines[scriptState.currentLine], &scriptState);
    // currentLine advances only after the executor returns. So a line that sets currentLine itself
    // runs next from one past the value it set.
    scriptState.currentLine += 1;
  } catch (...) {
    // The line is read again after the throw. If the executor moved currentLine out of range, an
    // empty line is logged instead.
    const int line = scriptState.currentLine;
    AppendErrorLine(IsScriptLine(scriptState, line) ? scriptState.lines[line] : "");
    endedByScriptError = true;
    EndProgram();
    return false;
  }
  return true;
}

void AppendErrorLine(const char* line) {
  // The file is opened for appending on each error, so earlier lines stay.
  std::FILE* file = core::OpenFileStreamForWriting("errors.txt", true);
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line != nullptr ? line : "");
  std::fclose(file);
}

void EndProgram() {
  ReleaseMutex(singleInstanceMutex);
  CloseHandle(singleInstanceMutex);
  singleInstanceMutex = nullptr;
  FreeConsole();
  EndLibrary();
}

void ReturnToTitle() {
  // inputLock is toggled, not set. returnScene takes the scene being left before currentScene
  // becomes the title.
  inputLock = !inputLock;
  returnScene = currentScene;
  currentScene = kSceneTitle;
  storyStopped = true;

  LoadStageImages();
  ClearSpriteSlots();
  ResetStageEffects();
  overlayEffect = 0;
  pastFlag = false;
  blueFlag = false;
  runFlag = false;
  timePassedOn = false;
  spriteCount = 0;
  skipping = false;

  LoadMessageWindowImages();

  autoMode = false;
  windowHidden = false;
  scriptWait = false;
  centreMode = false;
  centreWhite = false;
  transitionMode = 1;

  if (backlogHead != nullptr) ClearBacklog(backlogHead);
  StopSoundHandle(bgmHandle);
  // waitForClick is cleared only when the mouse is outside the guard box.
  if (!IsMouseInGuardBox(mouseX, mouseY)) waitForClick = 0;
  ClearCgLayers();

  ResetHudState();
  currentScene = kSceneTitle;
  SetViewpoint(0);

  SetBlendMode(0, 0);
  SetDrawBrightness(255, 255, 255);
}

bool EscapeActs(const char* keys) {
  const bool down = keys[kit::kKeyEscape] == 1;
  // While an Esc held over is down, whether in keys or read live, it never acts. The first frame
  // it is up clears the flag, and since down is then false, the next press is the first one to
  // act.
  if (escapeHeldOver) {
    if (down || CheckKeyDown(kit::kKeyEscape) == 1) return false;
    escapeHeldOver = false;
  }
  return down;
}

void ResetMainLoopState() {
  currentScene = kSceneTitle;
  returnScene = kSceneTitle;
  movieHandle = 0;
  storyStopped = false;
  scriptWait = false;
  movieInputArmed = false;
  escapeHeldOver = false;
  storyHolds = 0;
  endedByScriptError = false;
}

void HoldStory(unsigned holds) {
  // Bits left from a wait that a reset cleared are dropped before the new ones are added.
  if (!scriptWait) storyHolds = 0;   // a reset cleared the wait since
  storyHolds |= holds;
  scriptWait = true;
}

void ReleaseStory(unsigned holds) {
  // A release while nothing waits only clears stale bits.
  if (!scriptWait) {
    storyHolds = 0;
    return;
  }
  // For example, HoldStory(kHoldChime | kHoldBlink) gives 0x81. ReleaseStory(kHoldChime) leaves
  // 0x80 and the story still waits. ReleaseStory(kHoldBlink) brings it to 0 and clears scriptWait.
  storyHolds &= ~holds;
  if (storyHolds == 0) scriptWait = false;
}

bool IsStoryHeldBy(unsigned holds) { return scriptWait && (storyHolds & holds) != 0; }
