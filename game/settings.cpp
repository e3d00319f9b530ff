// The settings record and its application.
#include "settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config_screen.h"
#include "database.h"
#include "kit/kit.h"
#include "sjis_text.h"
#include "sound.h"
#include "startup.h"
#include "text.h"

int masterLevel = 10;
int bgmLevel = 5;
int bgmVolume = 127;
int seLevel = 5;
int seVolume = 127;
int windowSizeSetting = 0;
bool fullScreen = false;
int screenWidth = 1280;
int screenHeight = 720;
// Factors from the 1920 x 1080 layout to window pixels (about 0.667 each at 1280 x 720), so a
// layout x of 960 lands at pixel 640.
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

// The values of the definitions above.
void ResetSettingsState() {
  masterLevel = 10;
  bgmLevel = 5;
  bgmVolume = 127;
  seLevel = 5;
  seVolume = 127;
  windowSizeSetting = 0;
  fullScreen = false;
  screenWidth = 1280;
  screenHeight = 720;
  scaleX = 1280 / 1920.0;
  scaleY = 720 / 1080.0;
  windowOpacityLevel = 5;
  windowAlpha = 122;
  customCursorOn = false;
  cursorAutoHide = false;
  messageSpeed = 1;
  frameSleepMs = 30;
  bgmFadeStep = 0.0f;
  // Zeroing all 64 bytes makes fontName an empty string again.
  std::memset(fontName, 0, sizeof fontName);
  messageFont = 0;
  messageEdgeFont = 0;
  skipReadOnly = false;
}

namespace {

// The column order fixes the indexes ApplySettingsRow reads: dgm_vol 0, se_vol 1, main_vol 2,
// window_size 3, window_pct 4, mouse_design 5, mouse_auto 6, speed 7, font 8, skip 9; check_flg
// and right_flg are selected but ApplySettingsRow does not read them.
constexpr char kSettingsQuery[] =
    "SELECT  dgm_vol, se_vol, main_vol, window_size, window_pct, mouse_design, mouse_auto, "
    "speed, font, skip, check_flg, right_flg  FROM t_parameter ";

// A short row or a null values array reads as 0 instead of indexing past the row.
int ValueAt(int columnCount, char** values, int index) {
  return index < columnCount && values != nullptr ? TextToInt(values[index]) : 0;
}

// A sound level: a stored number outside 0..10 is held at the nearer end, which
// makes the same volume and keeps the level arithmetic in range.
int LevelAt(int columnCount, char** values, int index) {
  return std::clamp(ValueAt(columnCount, values, index), 0, 10);
}

// Stores the size and the flag, then derives the scale factors from the stored size; 960 x 540
// gives 0.5 on both axes. The window mode itself is put in force by ApplyStoredWindowMode.
void ApplyScreenSize(int width, int height, bool full) {
  screenWidth = width;
  screenHeight = height;
  fullScreen = full;
  SetScreenMode(width, height, 32, 60);
  scaleX = screenWidth / 1920.0;
  scaleY = screenHeight / 1080.0;
}

// Levels 1..9 are truncated from level x 25.5: level 5 gives 127 and level 1 gives 25.
int AlphaOfOpacityLevel(int level) {
  if (level == 10) return 255;
  if (level == 0) return 0;
  return static_cast<int>(level * 25.5);
}

// Frame time of a text speed; 0 for a speed that has none.
int FrameTimeOfSpeed(int speed) {
  // Speeds 1 and 2 share 5 ms; any other speed returns 0, and callers then keep the frame time
  // they had.
  switch (speed) {
    case 1:
    case 2:
      return 5;
    case 3:
      return 15;
    case 4:
      return 30;
    default:
      return 0;
  }
}

}  // namespace

void LoadSettings() {
  sqlite3* db = nullptr;
  if (OpenGameDatabase(kDescriptionDatabase, &db) != 0)
    GamePrint("ごめんね失敗したみたいだ\n");
  else
    GamePrint("実験は成功だね\n");
  // ApplySettingsRow applies each returned row, so the font name printed afterwards is the one it
  // stored last.
  if (ExecStatement(db, kSettingsQuery, ApplySettingsRow) != 0)
    GamePrint("失敗……？そんなはずは……\n");
  else
    GamePrint("設定を読み込んでおいたよ\n読み込んだフォント名は%sだけどあってるかな？\n",
              SjisForPrint(fontName));
  if (CloseGameDatabase(db) == 0) GamePrint("開けたら〆る……だね\n");
}

int ApplySettingsRow(void* context, int columnCount, char** values, char** names) {
  // The master level is stored first because SetBgmLevel and SetSeLevel at the end scale by it
  // through PlayedVolume.
  masterLevel = LevelAt(columnCount, values, 2);

  bgmLevel = LevelAt(columnCount, values, 0);
  // bgmVolume is needed here because ComputeBgmFadeStep below reads it; level 7 gives 178.
  // SetBgmLevel later derives the same value again.
  bgmVolume = static_cast<int>(bgmLevel * 25.5);
  seLevel = LevelAt(columnCount, values, 1);
  seVolume = static_cast<int>(seLevel * 25.5);

  windowSizeSetting = ValueAt(columnCount, values, 3);
  // Any other value, including 0 from a missing column, leaves the size, fullScreen and the scale
  // factors as they were.
  if (windowSizeSetting == 1)
    ApplyScreenSize(1280, 720, false);
  else if (windowSizeSetting == 2)
    ApplyScreenSize(960, 540, false);
  else if (windowSizeSetting == 3)
    ApplyScreenSize(1920, 1080, true);

  windowOpacityLevel = ValueAt(columnCount, values, 4);
  // Unlike the sound levels, which are clamped, an out-of-range opacity falls back to level 5,
  // which gives alpha 127.
  if (windowOpacityLevel < 0 || windowOpacityLevel > 10) windowOpacityLevel = 5;
  windowAlpha = AlphaOfOpacityLevel(windowOpacityLevel);

  // Only a stored 1 turns these flags on; any other number turns them off.
  customCursorOn = ValueAt(columnCount, values, 5) == 1;
  cursorAutoHide = ValueAt(columnCount, values, 6) == 1;

  messageSpeed = ValueAt(columnCount, values, 7);
  // Example: speed 3 gives 15 ms, so volume 127 gets a fade step of 127 / (150 / 15) = 12.7.
  if (int sleep = FrameTimeOfSpeed(messageSpeed); sleep != 0) frameSleepMs = sleep;
  bgmFadeStep = ComputeBgmFadeStep(bgmVolume, frameSleepMs);

  // The column count check keeps a row without a font column from being read past its end.
  const char* font = columnCount > 8 && values != nullptr ? values[8] : nullptr;
  Utf8ToSjisBounded(fontName, sizeof fontName, font);
  GamePrint("読み込んだフォント名は%sだけどあってるかな？\n", SjisForPrint(fontName));

  // The old handles are deleted before new ones are made, so that applying another row does not
  // leave earlier fonts allocated.
  DeleteFontHandle(messageFont);
  DeleteFontHandle(messageEdgeFont);
  messageFont = CreateFontHandle(fontName, 28, -1, kFontTypeAntialiased, -1, -1, 0, -1);
  messageEdgeFont = CreateFontHandle(fontName, 28, -1, kFontTypeAntialiasedEdge, -1, -1, 0, -1);
  GamePrint("font width is %d % d\n", GetFormatStringWidthWithFont(messageEdgeFont, kSjisWidthProbe),
            16);

  skipReadOnly = ValueAt(columnCount, values, 9) == 1;

  // The levels are applied last, after masterLevel is set at the top, so the playing sounds take
  // the new volumes.
  SetBgmLevel(bgmLevel);
  SetSeLevel(seLevel);
  return 0;
}

void ApplyStoredWindowMode() {
  SetWindowedMode(fullScreen ? 0 : 1);
  SetDrawTarget(kBackScreen);
  if (!fullScreen) SetMainWindowTitle(kWindowTitle);
}

// Opacity 10, cursor on and speed 3 differ from the initial values. The screen size and the font
// stay as they are. seVolume is stored, but only the BGM is reapplied here.
void ResetSettingsToDefaults() {
  GamePrint("設定値の初期化だね。頑張って思い出してみるよ\n");
  masterLevel = 10;
  bgmLevel = 5;
  bgmVolume = 127;
  seLevel = 5;
  seVolume = 127;
  SetBgmLevel(5);
  windowOpacityLevel = 10;
  windowAlpha = 255;
  customCursorOn = true;
  SetMouseCursorVisible(0);
  cursorAutoHide = false;
  messageSpeed = 3;
  frameSleepMs = 15;
  // With speed 3's 15 ms frame time and volume 127, the fade step is 12.7.
  bgmFadeStep = ComputeBgmFadeStep(bgmVolume, frameSleepMs);
  skipReadOnly = false;
  ApplyConfigRestingImages();
}

void SetMessageSpeed(int speed) {
  messageSpeed = speed;
  if (int sleep = FrameTimeOfSpeed(speed); sleep != 0) frameSleepMs = sleep;
  bgmFadeStep = ComputeBgmFadeStep(bgmVolume, frameSleepMs);
}
