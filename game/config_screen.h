// The settings screen (scene 6) and its controls.
#pragma once

#include "game_types.h"

// Control numbers (held in hoveredControl while the hover image shows).
enum ConfigControl : int {
  kControlExit = 21,
  kControlWindow1280 = 31,
  kControlWindow960 = 32,
  kControlFullScreen = 33,
  kControlCursorDesignOn = 34,
  kControlCursorDesignOff = 35,
  kControlAutoHideOn = 36,
  kControlAutoHideOff = 37,
  kControlGraphicsTab = 38,
  kControlTextTab = 39,
  kControlBgmMute = 41,
  kControlSeMute = 42,
  kControlMasterMute = 43,
  kControlSkipOn = 44,
  kControlSkipOff = 45,
  kControlSpeed1 = 46,
  kControlSpeed2 = 47,
  kControlSpeed3 = 48,
  kControlReturnToTitle = 49,
  kControlGameEnd = 50,
  kControlFontField = 51,
  kControlInit = 52,
  kControlSpeed4 = 53,
};

// Level cell rows.
enum ConfigLevelRow : int { kRowBgm = 0, kRowSe = 1, kRowMaster = 2, kRowOpacity = 3 };

// Off, on and over image of a control.
struct TriStateImages {
  GraphHandle off, on, over;
};

extern int configTab;            // [1] 1 graphics and sound, 2 text
extern bool configLeave;
extern char fontList[40][64];    // Japanese faces listed when the screen opens
extern int fontListPositions;
extern int fontListCount;        // faces listed (0 when the listing failed)
extern bool fontListOpen;
extern int mutedBgmLevel, mutedSeLevel, mutedMasterLevel;

// Images (the Exit button uses exitButtonImages of save_load_screen.h).
extern TriStateImages windowSizeImages[3];   // Size1, Size2, Size3
extern TriStateImages onButtonImages;        // gS_ON
extern TriStateImages offButtonImages;       // gS_OFF
extern TriStateImages levelCellImages;       // voL: off unlit, on lit
extern TriStateImages graphicsTabImages;     // pG
extern TriStateImages textTabImages;         // pT
extern TriStateImages initImages;
extern TriStateImages muteImages;            // vol_off: off sound on, on muted
extern TriStateImages speedImages[4];        // T_Speed0..3
extern TriStateImages returnToTitleImages;
extern TriStateImages gameEndImages;
extern TriStateImages fontFieldImages;
extern GraphHandle configBackgrounds[2];     // "./02/bg_g.jpg", "./02/bg_t.jpg"
extern GraphHandle windowCheckerImage;       // "./04/windowChecker.jpg"
extern GraphHandle previewWindowImage;       // "./01/Window_Message.png"
extern GraphHandle sampleFunctionsImage;     // "./04/sampleFunctions.png"
// Shown image per control number (index 0..53) and per level cell.
extern GraphHandle configControlShown[54];
extern GraphHandle configLevelCellShown[4][10];

// Runs the screen; 0 after Return to title, 9999 after Game end, else the
// returnScene of the entry.
Scene RunConfigScreen();
void LoadConfigScreenImages();
void DrawConfigScreen();
void ReleaseConfigScreenImages();
void HandleConfigScreenInput();
void UpdateConfigHover();
// Sets every control's shown image from the current settings (resting images).
void ApplyConfigRestingImages();
// The closing's store of the t_parameter row ("BEGIN", UPDATE, "COMMIT").
void StoreSettingsRow();
// The screen size full screen chosen on this screen takes: the primary
// display's, its width rounded down to a multiple of 16 and its height to a
// multiple of 9, each on its own.
void DesktopFullScreenSize(int* width, int* height);
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetConfigScreenState();
