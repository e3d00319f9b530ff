// Entry, start-up and game initialisation.
#pragma once

#include "game_types.h"
#include "kit/winapi.h"

// 20: ask for the window size at start; 1: full screen chosen; 0: a window
// chosen; 8: debug console (nothing stores 8).
extern int launchMode;                     // 20
extern int desktopWidth, desktopHeight;    // virtual screen, system metrics 78 and 79
extern HANDLE singleInstanceMutex;         // "TARN"
// The chime of "@@chaim": requested before the kit starts, so it holds -1
// for the whole run.
extern SoundHandle chimeSound;             // -1
// Profile file of the volume and window-size key writes; empty for the run.
extern const char* iniFileName;            // ""
extern GraphHandle cursorImage;            // "./01/Mouse_cursor.png"
extern SoundHandle settingsClickSound;     // click of the settings screen
extern bool gameImagesLoaded;              // InitGame's once-only image loading has run

// Colours made at static initialisation with GetColorValue.
extern ColourValue whiteColour;            // settings, save and load screens
extern ColourValue musicWhiteColour;       // music room
extern ColourValue musicBlackColour;       // music room
extern ColourValue routeWhiteColour;       // route selection

// The window title (windowed only).
inline constexpr char kWindowTitle[] = "rvk novel";

// The entry function; 0 after a normal end, -1 when a second instance is
// refused or the kit cannot start. The arguments are not used.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showMode);
// Game initialisation, once, after the kit has started.
void InitGame();
// Puts the start-up globals back to their initial values (ResetGameState
// calls it).
void ResetStartupState();
// Puts every global of the game back to the value the program starts with,
// by each area's own reset, so that another run of WinMain inside one process
// (tests, benchmarks) starts as a fresh program does: the story, the scenes,
// the settings in memory, and every kit handle the game holds (the kit of an
// ended run took its handles with it, and their numbers stay invalid, so the
// pictures loaded once per run are loaded again). Test seams
// (scriptLineExecutor, saveStepHook, databaseLockWaitMs, the print observer)
// keep what the caller set.
void ResetGameState();
