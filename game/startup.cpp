// Entry, start-up and game initialisation.
#include "startup.h"

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "config_screen.h"
#include "content/archive.h"
#include "content/file_access.h"
#include "database.h"
#include "effects.h"
#include "gallery.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "music_room.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sjis_text.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"
#include "title.h"
#include "window_buttons.h"

// Stays 20 until the window-size box is answered: AskWindowSize loops while it holds 20, and
// InitGame reads 1 as full screen chosen.
int launchMode = 20;
int desktopWidth = 0;
int desktopHeight = 0;
HANDLE singleInstanceMutex = nullptr;
// The chime is asked for before the kit runs, which gives no sound: -1.
SoundHandle chimeSound = -1;
const char* iniFileName = "";
GraphHandle cursorImage = 0;
SoundHandle settingsClickSound = 0;
bool gameImagesLoaded = false;

ColourValue whiteColour = GetColorValue(255, 255, 255);
ColourValue musicWhiteColour = GetColorValue(255, 255, 255);
ColourValue musicBlackColour = GetColorValue(0, 0, 0);
ColourValue routeWhiteColour = GetColorValue(255, 255, 255);

namespace {

constexpr int kArchiveKeySize = 304;

// Each update opens and closes its own connection to the description database, so nothing stays
// open between the window-size writes.
void RunDescriptionUpdate(const char* sql) {
  sqlite3* db = nullptr;
  OpenGameDatabase(kDescriptionDatabase, &db);
  ExecStatement(db, sql);
  CloseGameDatabase(db);
}

// The factors map the 1920 x 1080 base to the present screen: 1280 x 720 gives about 0.667 on both
// axes, 960 x 540 gives 0.5, full screen gives 1.
void ApplyScale() {
  scaleX = screenWidth / 1920.0;
  scaleY = screenHeight / 1080.0;
}

// Asks for full screen or a window; false when the player cancelled.
bool AskWindowSize() {
  // Each answer either sets launchMode to 1 or 0 or returns, so the box is asked once per start.
  while (launchMode == 20) {
    while (inputLock && GetAsyncKeyState(VK_RETURN) != 0) Sleep(1);
    // The wait above holds while Enter is still down from before the box, so a held Enter does not
    // answer it; the latch is opened afterwards.
    inputLock = false;
    int answer = MessageBoxA(nullptr, kSjisWindowSizeQuestion, kSjisWindowSizeCaption,
                             MB_YESNOCANCEL);
    if (answer == IDYES) {
      launchMode = 1;
      fullScreen = true;
      windowSizeSetting = 3;
      SetWindowedMode(0);
      SetDrawTarget(kBackScreen);
    } else if (answer == IDCANCEL) {
      ReleaseMutex(singleInstanceMutex);
      CloseHandle(singleInstanceMutex);
      return false;
    } else {
      launchMode = 0;
      fullScreen = false;
      // A windowed start from a saved full-screen setting picks the largest window the virtual
      // desktop holds, 1280 x 720 or else 960 x 540, and stores it; any other saved size is kept.
      if (windowSizeSetting == 3) {
        if (desktopWidth >= 1280 && desktopHeight >= 720) {
          windowSizeSetting = 1;
          screenWidth = 1280;
          screenHeight = 720;
          RunDescriptionUpdate("UPDATE  t_parameter SET window_size = 1 ;");
        } else {
          windowSizeSetting = 2;
          screenWidth = 960;
          screenHeight = 540;
          RunDescriptionUpdate("UPDATE t_parameter SET window_size = 2 ;");
        }
      }
    }
  }
  return true;
}

// Reads only the first row of m_pass; its column is converted from UTF-8 to Shift-JIS within the
// 304-byte buffer, and with no row the buffer is passed on as initialised.
void ReadArchiveKey() {
  char key[kArchiveKeySize] = "";
  sqlite3* db = nullptr;
  OpenGameDatabase(kDescriptionDatabase, &db);
  sqlite3_stmt* st = PrepareStatement(db, "SELECT arcive FROM m_pass");
  ResetStatement(st);
  if (StepStatement(st) == kStepRow) ColumnTextUtf8ToSjis(st, 0, key, sizeof key);
  SetArchiveKeyString(key);
  FinalizeStatement(st);
  CloseGameDatabase(db);
}

}  // namespace

int WinMain(void* instance, void* previousInstance, char* commandLine, int showMode) {
  SetLogFileOutput(0);
  SetAllowSecondInstance(0);

  singleInstanceMutex = CreateMutexA(nullptr, 1, "TARN");
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Ending here closes our handle to the other instance's mutex, as the
    // end of the process would.
    CloseHandle(singleInstanceMutex);
    singleInstanceMutex = nullptr;
    return -1;
  }

  // The latch starts closed, so AskWindowSize waits for Enter to be let go before showing its box.
  inputLock = true;
  LoadSettings();
  desktopWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  desktopHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);

  if (!AskWindowSize()) return 0;

  // Full screen always runs at the 1920 x 1080 base, whatever size the settings held, so the scale
  // comes out 1.
  if (fullScreen) {
    screenWidth = 1920;
    screenHeight = 1080;
  }
  ApplyScale();

  SetScreenMode(screenWidth, screenHeight, 32, 60);
  SetWindowedMode(fullScreen ? 0 : 1);
  SetDrawTarget(kBackScreen);
  if (!fullScreen) SetMainWindowTitle(kWindowTitle);

  // On a failed kit start the mutex is let go here, so another instance can start.
  if (InitLibrary() == -1) {
    ReleaseMutex(singleInstanceMutex);
    CloseHandle(singleInstanceMutex);
    singleInstanceMutex = nullptr;
    return -1;
  }

  InitGame();
  // Closed again, so the first story frames ignore a button still held from start-up.
  inputLock = true;
  GamePrint("%f %f\n", scaleX, scaleY);
  return RunSceneLoop();
}

void InitGame() {
  LoadSettings();

  // Either the choice made at the box (launchMode 1) or the present fullScreen flag selects full
  // screen, which is stored as window size 3 and sets the 1920 x 1080 mode and scale again.
  if (launchMode == 1 || fullScreen) {
    RunDescriptionUpdate("UPDATE t_parameter SET window_size = 3 ;");
    windowSizeSetting = 3;
    fullScreen = true;
    screenWidth = 1920;
    screenHeight = 1080;
    SetScreenMode(1920, 1080, 32, 60);
    ApplyScale();
  }

  SetRunWhenInactive(1);
  SetWindowResizable(1, 1);
  SetDrawTarget(kBackScreen);
  SetMouseCursorVisible(customCursorOn ? 0 : 1);
  SetDrawSamplingMode(1);
  SetScreenModeChangeInPlace(0);
  SetKeepGraphSource(1);
  SetWindowMaximizeBox(1, 0, 0);

  SetUseArchive(1);
  SetArchiveExtension("rvk5");
  ReadArchiveKey();

  SetSoundLoadMode(2);

  // Runs once per run: ResetStartupState clears the flag, so another run of WinMain loads these
  // again; the slots are cleared after the stage images load.
  if (!gameImagesLoaded) {
    LoadChoiceImages();
    LoadStageImages();
    ClearSpriteSlots();
    spriteCount = 0;
    LoadMessageWindowImages();
    gameImagesLoaded = true;
  }

  cursorImage = LoadGraphFile("./01/Mouse_cursor.png", 0);

  // A handle from an earlier call is deleted first, so calling InitGame again does not leave the
  // old sound loaded.
  if (settingsClickSound > 0) DeleteKitHandle(settingsClickSound, 0);
  settingsClickSound = LoadSoundFile(kSjisSettingsClickSoundPath, 3, -1);

  ResetHudState();

  if (launchMode == 8) AllocConsole();
}

void ResetStartupState() {
  launchMode = 20;
  desktopWidth = 0;
  desktopHeight = 0;
  singleInstanceMutex = nullptr;
  // chimeSound, iniFileName and the colours keep their values for the whole
  // run: nothing assigns them after static initialisation.
  cursorImage = 0;
  settingsClickSound = 0;
  gameImagesLoaded = false;
}

void ResetGameState() {
  ResetStartupState();
  ResetMainLoopState();
  ResetSettingsState();
  ResetSoundState();
  ResetScriptState();
  ResetInterpreterState();
  ResetMessageWindowState();
  ResetStoryInputState();
  ResetStageState();
  ResetEffectsState();
  ResetCockpitState();
  ResetWindowButtonState();
  ResetBacklogState();
  ResetTitleState();
  ResetSaveLoadScreenState();
  ResetLoadGameState();
  ResetConfigScreenState();
  ResetScreenshotState();
  ResetChoiceState();
  ResetMusicRoomState();
  ResetGalleryState();
}
