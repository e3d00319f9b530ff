// The settings record (table t_parameter) and its application.
#pragma once

#include "game_types.h"

extern int masterLevel;          // 0..10 [10]
extern int bgmLevel;             // 0..10 [5]
extern int bgmVolume;            // 0..255 [127]
extern int seLevel;              // 0..10 [5]
extern int seVolume;             // 0..255 [127]
extern int windowSizeSetting;    // 1: 1280 x 720, 2: 960 x 540, 3: full screen [0]
extern bool fullScreen;
extern int screenWidth;          // [1280]
extern int screenHeight;         // [720]
extern double scaleX;            // screenWidth / 1920.0
extern double scaleY;            // screenHeight / 1080.0
extern int windowOpacityLevel;   // 0..10 [5]
extern int windowAlpha;          // 0..255 [122]
extern bool customCursorOn;
extern bool cursorAutoHide;
extern int messageSpeed;         // 1..4 [1]
extern int frameSleepMs;         // [30]
extern float bgmFadeStep;        // BGM volume taken off per story frame during a fade
extern char fontName[64];        // Shift-JIS face name
extern FontHandle messageFont;       // size 28, antialiased
extern FontHandle messageEdgeFont;   // size 28, antialiased with an edge
extern bool skipReadOnly;        // skipping stops at text not read before

// Reads the t_parameter row of "Description" and applies it.
void LoadSettings();
// Row callback of LoadSettings: applies values 0 (dgm_vol) .. 11 (right_flg); returns 0.
int ApplySettingsRow(void* context, int columnCount, char** values, char** names);
// Puts the window mode that the applied row names in force (a window, or full
// screen), as LoadSettings does for the size; the title and the settings
// screen follow their LoadSettings with it. A row that names no size leaves
// fullScreen, and so the mode, as it was.
void ApplyStoredWindowMode();
// Defaults of the settings screen's Init button.
void ResetSettingsToDefaults();
// Sets the text speed and the frame time (and BGM fade step) that go with it.
void SetMessageSpeed(int speed);

// A base coordinate (1920 x 1080 layout) in window pixels, truncated.
inline int ScaleToX(double baseX) { return static_cast<int>(baseX * scaleX); }
inline int ScaleToY(double baseY) { return static_cast<int>(baseY * scaleY); }
// Text factors of the message window, backlog and music room.
inline double TextScaleX() { return screenWidth / 1280.0; }
inline double TextScaleY() { return screenHeight / 720.0; }
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetSettingsState();
