// The settings record and its application.
#include "settings.h"

int masterLevel = 10;
int bgmLevel = 5;
int bgmVolume = 127;
int seLevel = 5;
int seVolume = 127;
int windowSizeSetting = 0;
bool fullScreen = false;
int screenWidth = 1280;
int screenHeight = 720;
double scaleX = 1280 / 1920.0;
double scaleY = 720 / 1080.0;
int windowOpacityLevel = 5;
int windowAlpha = 122;
bool customCursorOn = false;
bool cursorAutoHide = false;
int messageSpeed = 1;
int frameSleepMs = 30;
float bgmFadeStep = 0.0f;
char fontName[64] = "";
FontHandle messageFont = 0;
FontHandle messageEdgeFont = 0;
bool skipReadOnly = false;

void LoadSettings() {
  // TODO
}

int ApplySettingsRow(void* context, int columnCount, char** values, char** names) {
  // TODO
  return 0;
}

void ResetSettingsToDefaults() {
  // TODO
}

void SetMessageSpeed(int speed) {
  // TODO
}
