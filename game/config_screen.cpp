// The settings screen and its controls.
#include "config_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "backlog.h"
#include "database.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "main_loop.h"
#include "message_window.h"
#include "save_load_screen.h"
#include "settings.h"
#include "sjis_text.h"
#include "sound.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"

// 1 selects the graphics tab and 2 the text tab; with any other value only the graphics
// background, the tab row and the exit button are drawn, and input goes to Elsewhere.
int configTab = 1;
bool configLeave = false;
// Face names filled by ListFontNames, at most 40 names of up to 64 bytes; only the first
// fontListCount entries are valid.
char fontList[40][64] = {};
// Number of slider positions over the font list: the count of names minus 2, but never below 1.
int fontListPositions = 0;
bool fontListOpen = false;
// The level a row had when its mute button muted it, given back on unmute; 0 means there is
// nothing to give back.
int mutedBgmLevel = 0, mutedSeLevel = 0, mutedMasterLevel = 0;
TriStateImages windowSizeImages[3] = {};
TriStateImages onButtonImages = {};
TriStateImages offButtonImages = {};
TriStateImages levelCellImages = {};
TriStateImages graphicsTabImages = {};
TriStateImages textTabImages = {};
TriStateImages initImages = {};
TriStateImages muteImages = {};
TriStateImages speedImages[4] = {};
TriStateImages returnToTitleImages = {};
TriStateImages gameEndImages = {};
TriStateImages fontFieldImages = {};
GraphHandle configBackgrounds[2] = {};
GraphHandle windowCheckerImage = 0;
GraphHandle previewWindowImage = 0;
GraphHandle sampleFunctionsImage = 0;
// Indexed by the kControl constants; UpdateConfigHover treats 1 to 53 as control indexes.
GraphHandle configControlShown[54] = {};
// Indexed [row][cell]: rows 0 to 3 are the BGM, SE, master and opacity rows, each with ten cells.
GraphHandle configLevelCellShown[4][10] = {};
int fontListCount = 0;

// The values of the definitions above.
void ResetConfigScreenState() {
  configTab = 1;
  configLeave = false;
  std::memset(fontList, 0, sizeof fontList);
  fontListPositions = 0;
  fontListOpen = false;
  mutedBgmLevel = mutedSeLevel = mutedMasterLevel = 0;
  for (TriStateImages& images : windowSizeImages) images = {};
  onButtonImages = offButtonImages = levelCellImages = graphicsTabImages = textTabImages = {};
  initImages = muteImages = returnToTitleImages = gameEndImages = fontFieldImages = {};
  for (TriStateImages& images : speedImages) images = {};
  std::memset(configBackgrounds, 0, sizeof configBackgrounds);
  windowCheckerImage = 0;
  previewWindowImage = 0;
  sampleFunctionsImage = 0;
  std::memset(configControlShown, 0, sizeof configControlShown);
  std::memset(configLevelCellShown, 0, sizeof configLevelCellShown);
  fontListCount = 0;
}

namespace {

// There is no WHERE clause, so every row of t_parameter is updated; the twelve placeholders are
// bound by number in StoreSettingsRow.
constexpr char kSettingsUpdate[] =
    "UPDATE t_parameter SET  dgm_vol = ?, se_vol = ?, main_vol = ?, window_size = ?, "
    "window_pct = ?, mouse_design = ?, mouse_auto = ?, speed = ?, font = ?, skip = ?, "
    "check_flg = ?, right_flg = ?  ";

// Maps message speed 1 to 4 to its button; callers index it with speed - 1.
constexpr int kSpeedControls[4] = {kControlSpeed1, kControlSpeed2, kControlSpeed3, kControlSpeed4};

// Returns a reference, so assigning to it changes what DrawConfigScreen draws for that control on
// the next frame.
GraphHandle& Shown(int control) { return configControlShown[control]; }

// Takes a rectangle in the 1920 x 1080 layout that DrawBase also uses and tests the pointer's
// window position against it.
bool Hit(int x1, int y1, int x2, int y2) {
  return PointerInBaseRect(screenMouseX, screenMouseY, x1, y1, x2, y2);
}
// Bit 1 is the left button; RunConfigScreen reads bit 2 as the right button.
bool LeftDown() { return (GetMouseButtons() & 1) != 0; }

// Corners are given in base units and scaled separately on each axis, so one layout serves every
// window size.
void DrawBase(double x1, double y1, double x2, double y2, GraphHandle graph) {
  DrawGraphStretched(ScaleToX(x1), ScaleToY(y1), ScaleToX(x2), ScaleToY(y2), graph, 1);
}

TriStateImages LoadTriState(const char* off, const char* on, const char* over) {
  return {LoadGraphFile(off, 0), LoadGraphFile(on, 0), LoadGraphFile(over, 0)};
}
// For example, the stem "./02/gS_ON" loads "./02/gS_ON_off.png", "./02/gS_ON_on.png" and
// "./02/gS_ON_over.png"; names longer than the 96-byte buffers are cut short by snprintf.
TriStateImages LoadTriStateStem(const char* stem) {
  char off[96], on[96], over[96];
  std::snprintf(off, sizeof off, "%s_off.png", stem);
  std::snprintf(on, sizeof on, "%s_on.png", stem);
  std::snprintf(over, sizeof over, "%s_over.png", stem);
  return LoadTriState(off, on, over);
}
// A handle of 0 means none; the handle is set back to 0 after deletion, so a second call does
// nothing.
void DeleteGraph(GraphHandle& handle) {
  if (handle != 0) DeleteKitHandle(handle, 0);
  handle = 0;
}
void DeleteTriState(TriStateImages& images) {
  DeleteGraph(images.off);
  DeleteGraph(images.on);
  DeleteGraph(images.over);
}

// Any row other than BGM, SE and master maps to the window opacity level.
int* LevelOfRow(int row) {
  switch (row) {
    case kRowBgm: return &bgmLevel;
    case kRowSe: return &seLevel;
    case kRowMaster: return &masterLevel;
    default: return &windowOpacityLevel;
  }
}

// Lights the first `level` cells and turns the rest off; level 3 lights cells 0 to 2, level 0
// lights none, and any level of 10 or more lights all ten.
void LightCells(int row, int level) {
  for (int i = 0; i < 10; ++i)
    configLevelCellShown[row][i] = i < level ? levelCellImages.on : levelCellImages.off;
}

// The image a control rests with when the mouse is not on it.
GraphHandle RestingImage(int control) {
  // Gives the on image while the setting the button stands for holds, and the off image otherwise.
  auto pick = [](const TriStateImages& images, bool on) { return on ? images.on : images.off; };
  switch (control) {
    // exitButtonImages holds off, on and over at 0, 1 and 2, as LoadConfigScreenImages loads them.
    case kControlExit: return exitButtonImages[0];
    case kControlWindow1280: return pick(windowSizeImages[0], windowSizeSetting == 1);
    case kControlWindow960: return pick(windowSizeImages[1], windowSizeSetting == 2);
    // The full-screen button follows fullScreen, not windowSizeSetting == 3.
    case kControlFullScreen: return pick(windowSizeImages[2], fullScreen);
    case kControlCursorDesignOn: return pick(onButtonImages, customCursorOn);
    case kControlCursorDesignOff: return pick(offButtonImages, !customCursorOn);
    case kControlAutoHideOn: return pick(onButtonImages, cursorAutoHide);
    case kControlAutoHideOff: return pick(offButtonImages, !cursorAutoHide);
    case kControlGraphicsTab: return pick(graphicsTabImages, configTab == 1);
    case kControlTextTab: return pick(textTabImages, configTab == 2);
    // A mute button shows on while its level is 0.
    case kControlBgmMute: return pick(muteImages, bgmLevel == 0);
    case kControlSeMute: return pick(muteImages, seLevel == 0);
    case kControlMasterMute: return pick(muteImages, masterLevel == 0);
    case kControlSkipOn: return pick(onButtonImages, skipReadOnly);
    case kControlSkipOff: return pick(offButtonImages, !skipReadOnly);
    case kControlSpeed1: return pick(speedImages[0], messageSpeed == 1);
    case kControlSpeed2: return pick(speedImages[1], messageSpeed == 2);
    case kControlSpeed3: return pick(speedImages[2], messageSpeed == 3);
    case kControlSpeed4: return pick(speedImages[3], messageSpeed == 4);
    // These four buttons always rest off; their on image lasts only while their action runs.
    case kControlReturnToTitle: return returnToTitleImages.off;
    case kControlGameEnd: return gameEndImages.off;
    case kControlFontField: return fontFieldImages.off;
    case kControlInit: return initImages.off;
    // Controls not listed here have no resting image.
    default: return 0;
  }
}

// Common endings of a control's handling.
void Accepted() {
  // RunConfigScreen stops handling input while inputLock is set and clears it only once Enter and
  // the left button are both up, so one press acts only once.
  lastInputTime = GetMillisecondCounter();
  inputLock = true;
}
void Elsewhere() {
  // A press that lands on no control closes the font list and is used up; a pointer that only
  // hovers changes nothing.
  if (LeftDown()) {
    fontListOpen = false;
    Accepted();
  }
}
// The over image stays only until UpdateConfigHover runs after the flip; while the pointer stays,
// the handler sets it again each frame.
void Hover(int control, GraphHandle over) {
  Shown(control) = over;
  hoverResetPending = true;
  hoveredControl = control;
}
// Schedules the reset after the flip without changing the image; the caller sets the image itself.
void MarkHover(int control) {
  hoverResetPending = true;
  hoveredControl = control;
}
// Plays the settings click, then locks input until the press is let go.
void ClickSound() {
  PlaySoundHandle(settingsClickSound, 1, 1);
  Accepted();
}
// Called after an SE or master change, so the click that follows is heard at the new volume.
void SetClickSoundVolume() { SetSoundHandleVolume(PlayedVolume(seVolume), settingsClickSound); }

void ApplyWindowScale() {
  // The layout is 1920 x 1080, so a 1280-wide window gives a scale of about 0.667 and a 960-wide
  // window gives 0.5.
  scaleX = screenWidth / 1920.0;
  scaleY = screenHeight / 1080.0;
}

// Window 1280 x 720 (size 1) or 960 x 540 (size 2).
void HandleWindowSize(int size) {
  // Size 1 is the 1280 x 720 button and size 2 the 960 x 540 one.
  const int control = size == 1 ? kControlWindow1280 : kControlWindow960;
  // The button of the current size neither highlights nor acts.
  if (windowSizeSetting == size) return;
  if (!LeftDown()) {
    Hover(control, windowSizeImages[size - 1].over);
    return;
  }
  // Only size 2 is written to the WINDOW section of the ini file here; choosing size 1 writes
  // nothing.
  if (size == 2) WritePrivateProfileStringA("WINDOW", "window_size", "2", iniFileName);
  Shown(kControlWindow1280) = size == 1 ? windowSizeImages[0].on : windowSizeImages[0].off;
  Shown(kControlWindow960) = size == 2 ? windowSizeImages[1].on : windowSizeImages[1].off;
  Shown(kControlFullScreen) = windowSizeImages[2].off;
  screenWidth = size == 1 ? 1280 : 960;
  screenHeight = size == 1 ? 720 : 540;
  SetScreenMode(screenWidth, screenHeight, 32, 60);
  fullScreen = false;
  ApplyWindowScale();
  // This test comes before windowSizeSetting is overwritten below: leaving full screen (setting 3)
  // also turns windowed mode on, chooses the back screen as draw target again and sets the window
  // title again.
  if (windowSizeSetting == 3) {
    SetWindowedMode(1);
    SetDrawTarget(kBackScreen);
    SetMainWindowTitle(kWindowTitle);
  }
  // Launch mode 8 reports the change on the debug output.
  if (launchMode == 8) {
    if (size == 1)
      GamePrint("ウィンドウのサイズを1280にしてみたよ\n");
    else
      GamePrint("ウィンドウのサイズを960にしてみたよ %f %f\n", scaleX, scaleY);
  }
  windowSizeSetting = size;
  // The system cursor is shown only when the custom cursor design is off.
  SetMouseCursorVisible(customCursorOn ? 0 : 1);
  ClickSound();
}

// Already in full screen, the button neither highlights nor acts.
void HandleFullScreen() {
  if (windowSizeSetting == 3) return;
  if (!LeftDown()) {
    Hover(kControlFullScreen, windowSizeImages[2].over);
    return;
  }
  Shown(kControlWindow1280) = windowSizeImages[0].off;
  Shown(kControlWindow960) = windowSizeImages[1].off;
  Shown(kControlFullScreen) = windowSizeImages[2].on;
  fullScreen = true;
  // The screen mode is set to the rounded desktop size first, the scale is taken from it, and only
  // then is windowed mode switched off.
  DesktopFullScreenSize(&screenWidth, &screenHeight);
  SetScreenMode(screenWidth, screenHeight, 32, 60);
  ApplyWindowScale();
  SetWindowedMode(0);
  SetDrawTarget(kBackScreen);
  SetMouseCursorVisible(customCursorOn ? 0 : 1);
  windowSizeSetting = 3;
  ClickSound();
}

// One button of an ON/OFF pair; flag takes `value` on a click.
void HandleToggle(int control, bool* flag, bool value, bool hoverOnClick) {
  // The button matching the flag's current value neither highlights nor acts.
  if (*flag == value) return;
  const TriStateImages& own = value ? onButtonImages : offButtonImages;
  const TriStateImages& partner = value ? offButtonImages : onButtonImages;
  // The On control of a pair must sit just before its Off control, because each finds its partner
  // by adding or subtracting one.
  const int partnerControl = value ? control + 1 : control - 1;
  // The text tab passes true, so the hover reset is also scheduled on a click; UpdateConfigHover
  // then keeps a skip button's on image while its value holds.
  if (hoverOnClick) MarkHover(control);
  if (!LeftDown()) {
    Hover(control, own.over);
    return;
  }
  *flag = value;
  Shown(control) = own.on;
  Shown(partnerControl) = partner.off;
  // The cursor design buttons change the system cursor's visibility at once, as well as the
  // setting.
  if (control == kControlCursorDesignOn) {
    SetMouseCursorVisible(0);
    GamePrint("マウスデザインを使う設定にしたはずなんだけど...\n");
  } else if (control == kControlCursorDesignOff) {
    SetMouseCursorVisible(1);
    GamePrint("マウスデザインを使わない設定にしたはずなんだけど...\n");
  }
  ClickSound();
}

// Sets the level in force for a row; for the opacity row, the level has already been stored in
// windowOpacityLevel and only the window alpha is refreshed.
void ApplyLevel(int row, int level) {
  switch (row) {
    case kRowBgm:
      SetBgmLevel(level);
      break;
    case kRowSe:
      SetSeLevel(level);
      SetClickSoundVolume();
      break;
    case kRowMaster:
      SetMasterLevel(level);
      SetClickSoundVolume();
      break;
    default:
      UpdateWindowAlpha();
      break;
  }
}

void HandleMute(int row) {
  // Mute controls must follow the row order from kControlBgmMute on, since the row is added to
  // find one.
  const int control = kControlBgmMute + row;
  int* level = LevelOfRow(row);
  int* muted = row == kRowBgm ? &mutedBgmLevel : row == kRowSe ? &mutedSeLevel : &mutedMasterLevel;
  const bool click = LeftDown();
  // A sounding row is muted: its level is kept in the muted slot, then set to 0 and applied.
  if (*level != 0) {
    MarkHover(control);
    if (!click) {
      Shown(control) = muteImages.over;
      return;
    }
    *muted = *level;
    *level = 0;
    ApplyLevel(row, 0);
    Shown(control) = muteImages.on;
    LightCells(row, 0);
    ClickSound();
    return;
  }
  // A muted row is restored only on a click and only if a level was kept; otherwise nothing
  // happens and no hover is shown.
  if (!click || *muted == 0) return;
  *level = *muted;
  ApplyLevel(row, *level);
  LightCells(row, *level);
  Shown(control) = muteImages.over;
  ClickSound();
}

// A click on a row of level cells whose first cell starts at baseX.
void HandleLevelCells(int row, int baseX) {
  // The cells act only on a press; hovering over them shows nothing.
  if (!LeftDown()) return;
  // Cells are 72 units wide at a 78-unit pitch. At a scale where ScaleToX returns its argument,
  // pointer x 1200 gives d = 171, which becomes 93 and then 15, picking cell 2 (level 3). Pointer
  // x 1105 gives 76, which becomes -2, picking cell 1, so a gap counts as the next cell.
  int d = screenMouseX - ScaleToX(baseX);
  const int width = ScaleToX(72), step = ScaleToX(78);
  int picked = -1;
  for (int i = 0; i < 10; ++i) {
    if (d <= width) {
      picked = i;
      break;
    }
    d -= step;
  }
  // A press to the right of the last cell is used up without changing the level.
  if (picked < 0) {
    Accepted();
    return;
  }
  int* level = LevelOfRow(row);
  // Leaving the muted state through the cells puts the mute button back to off; the opacity row
  // has no mute button.
  if (row != kRowOpacity && *level == 0) Shown(kControlBgmMute + row) = muteImages.off;
  *level = picked + 1;
  LightCells(row, *level);
  ApplyLevel(row, *level);
  Accepted();
}

void HandleSpeed(int speed) {
  const int control = kSpeedControls[speed - 1];
  // The button of the current speed behaves like empty space.
  if (messageSpeed == speed) {
    Elsewhere();
    return;
  }
  MarkHover(control);
  if (!LeftDown()) {
    Shown(control) = speedImages[speed - 1].over;
    return;
  }
  // All four buttons are set again, so only the new speed shows on.
  for (int i = 0; i < 4; ++i)
    Shown(kSpeedControls[i]) = i == speed - 1 ? speedImages[i].on : speedImages[i].off;
  SetMessageSpeed(speed);
  ClickSound();
}

void HandleInit() {
  // Marking the hover means UpdateConfigHover puts the init button back to its resting off image
  // after the flip, so the on image lasts one frame.
  MarkHover(kControlInit);
  if (!LeftDown()) {
    Shown(kControlInit) = initImages.over;
    return;
  }
  // The levels and flags go back to their defaults; no other button image is changed here.
  ResetSettingsToDefaults();
  Shown(kControlInit) = initImages.on;
  Accepted();
  Elsewhere();
}

// Both message fonts made again in fontName at `size`, so the edge font never
// names a deleted handle.
void RemakeMessageFonts(int size) {
  // Both handles are deleted before either is made, so the pair always shares one face and size.
  DeleteFontHandle(messageFont);
  DeleteFontHandle(messageEdgeFont);
  messageFont = CreateFontHandle(fontName, size, 5, kFontTypeAntialiased, -1, -1, 0, -1);
  messageEdgeFont = CreateFontHandle(fontName, size, 5, kFontTypeAntialiasedEdge, -1, -1, 0, -1);
}

void ChooseFace(int row) {
  // The same formula is used when drawing the list. With 10 names, fontListPositions is 8: slider
  // position 8 shows names 0 to 2, and position 1 shows names 7 to 9.
  const int index = fontListPositions - slider.position + row;
  if (index < 0 || index >= fontListCount) {
    Elsewhere();
    return;
  }
  CopyBounded(fontName, fontList[index]);
  // The fonts are made at size 28 and the probe string is measured. If it is wider than 30 pixels,
  // the size becomes floor(840 / width), so a width of 40 gives 21; since 840 = 28 x 30, a width
  // that grows with size brings the probe back to about 30 pixels.
  RemakeMessageFonts(28);
  const int width = GetFormatStringWidthWithFont(messageEdgeFont, kSjisWidthProbe);
  if (width > 30) {
    const int size = static_cast<int>(std::floor(840.0 / width));
    GamePrint("test font width is %d\n", size);
    RemakeMessageFonts(size);
  }
  // Choosing a face closes the list.
  fontListOpen = false;
  Elsewhere();
}

// A tab not shown yet: highlighted under the pointer, shown on a click (the
// other tab put back to off).
void HandleTab(bool click, int tab, int control, const TriStateImages& images, int otherControl,
               const TriStateImages& otherImages) {
  // The current tab neither highlights nor acts.
  if (configTab == tab) return;
  if (!click) {
    Hover(control, images.over);
    return;
  }
  Shown(control) = images.on;
  Shown(otherControl) = otherImages.off;
  configTab = tab;
  Accepted();
}

void HandleTabRow() {
  // The x ranges follow the drawn buttons: 730 to 945, 975 to 1190, 1220 to 1435 and 1465 to 1680.
  // A press in a gap is used up by HandleConfigScreenInput.
  const bool click = LeftDown();
  const int x = screenMouseX;
  if (x <= ScaleToX(945)) {
    HandleTab(click, 1, kControlGraphicsTab, graphicsTabImages, kControlTextTab, textTabImages);
  } else if (x >= ScaleToX(975) && x <= ScaleToX(1190)) {
    HandleTab(click, 2, kControlTextTab, textTabImages, kControlGraphicsTab, graphicsTabImages);
  } else if (x >= ScaleToX(1220) && x <= ScaleToX(1435)) {
    if (!click) {
      Hover(kControlReturnToTitle, returnToTitleImages.over);
      return;
    }
    // Going back to the title ends the screen at once; RunConfigScreen does not store the settings
    // for the title or quit scenes.
    Shown(kControlReturnToTitle) = returnToTitleImages.on;
    ReturnToTitle();
    DeleteSoundEffects();
    SetDrawBrightness(255, 255, 255);
    SetBlendMode(0, 255);
    currentScene = kSceneTitle;
    configLeave = true;
  } else if (x >= ScaleToX(1465)) {
    if (!click) {
      Hover(kControlGameEnd, gameEndImages.over);
      return;
    }
    Shown(kControlGameEnd) = gameEndImages.on;
    // Ending the game also leaves the loop without storing the settings.
    currentScene = kSceneQuit;
    configLeave = true;
  }
}

void HandleGraphicsTab() {
  const int y = screenMouseY;
  // The first two columns hold the size, cursor design and auto-hide buttons; the row is picked by
  // y inside the column, and gaps between rows do nothing.
  if (Hit(113, 182, 355, 901)) {
    if (y <= ScaleToY(254)) HandleWindowSize(1);
    else if (Hit(113, 347, 355, 419)) HandleToggle(kControlCursorDesignOn, &customCursorOn, true, false);
    else if (Hit(113, 509, 355, 581)) HandleToggle(kControlAutoHideOn, &cursorAutoHide, true, false);
  } else if (Hit(383, 182, 625, 901)) {
    if (y <= ScaleToY(254)) HandleWindowSize(2);
    else if (Hit(383, 347, 625, 419)) HandleToggle(kControlCursorDesignOff, &customCursorOn, false, false);
    else if (Hit(383, 509, 625, 581)) HandleToggle(kControlAutoHideOff, &cursorAutoHide, false, false);
  } else if (Hit(652, 182, 894, 254)) {
    HandleFullScreen();
  } else if (Hit(986, 298, 1018, 654)) {
    // The mute buttons are 32 units tall, at y 298, 460 and 622.
    if (y <= ScaleToY(330)) HandleMute(kRowBgm);
    else if (y >= ScaleToY(460) && y <= ScaleToY(492)) HandleMute(kRowSe);
    else if (y >= ScaleToY(622)) HandleMute(kRowMaster);
    else Elsewhere();
  } else if (Hit(1029, 298, 1803, 652)) {
    // The cell area ends at 1803, the right edge of cell 9: 1029 + 78 x 9 + 72.
    if (y <= ScaleToY(328)) HandleLevelCells(kRowBgm, 1029);
    else if (y >= ScaleToY(460) && y <= ScaleToY(490)) HandleLevelCells(kRowSe, 1029);
    else if (y >= ScaleToY(622)) HandleLevelCells(kRowMaster, 1029);
    else Elsewhere();
  } else if (Hit(1290, 829, 1532, 901)) {
    HandleInit();
  } else {
    Elsewhere();
  }
}

void HandleTextTab() {
  const int x = screenMouseX;
  // While the list is open, only its three rows react, and they cover the closed font field too; a
  // press anywhere else closes the list.
  if (fontListOpen) {
    for (int k = 0; k < 3; ++k) {
      if (Hit(113, 807 + 72 * k, 647, 879 + 72 * k)) {
        if (LeftDown()) ChooseFace(k);
        else Elsewhere();
        return;
      }
    }
    Elsewhere();
    return;
  }
  // With the list closed, a press on the font field opens it; the slider is handled by
  // HandleSliderPress in the main loop.
  if (Hit(113, 807, 647, 879)) {
    if (!LeftDown()) {
      Hover(kControlFontField, fontFieldImages.over);
      return;
    }
    GamePrint("フォントの選択に入る予定だよ\n");
    fontListOpen = true;
    Shown(kControlFontField) = fontFieldImages.on;
    Accepted();
  } else if (Hit(113, 232, 625, 304)) {
    // The skip buttons are split at x 355 and 383; a press in the gap between them is used up.
    if (x <= ScaleToX(355)) HandleToggle(kControlSkipOn, &skipReadOnly, true, true);
    else if (x >= ScaleToX(383)) HandleToggle(kControlSkipOff, &skipReadOnly, false, true);
    else Elsewhere();
  } else if (Hit(113, 425, 895, 497)) {
    // The four speed columns follow the drawn speed buttons.
    if (x <= ScaleToX(288)) HandleSpeed(1);
    else if (x >= ScaleToX(314) && x <= ScaleToX(489)) HandleSpeed(2);
    else if (x >= ScaleToX(517) && x <= ScaleToX(692)) HandleSpeed(3);
    else if (x >= ScaleToX(720)) HandleSpeed(4);
    else Elsewhere();
  } else if (Hit(117, 623, 891, 653) && LeftDown()) {
    HandleLevelCells(kRowOpacity, 117);
  } else {
    Elsewhere();
  }
}

// The list of installed faces and the slider over it.
void SetUpFontList() {
  // Fills up to 40 names; a count of zero or less leaves the list empty.
  int n = ListFontNames(fontList, 40, 1);
  int start = 0;
  for (int i = 0; i < n; ++i) {
    GamePrint("%d : %s\n", i, SjisForPrint(fontList[i]));
    // Places the current face in the top row: its position n - i - 2 gives index (n - 2) - (n - i
    // - 2) + 0 = i, so with 20 names and the face at 5 the position is 13. A result below 3
    // becomes 1, no match leaves 0, and the last match wins.
    if (std::strncmp(fontList[i], fontName, 64) == 0) {
      start = n - i - 2;
      if (start < 3) start = 1;
    }
  }
  fontListCount = n > 0 ? n : 0;
  // The largest position is n - 2, so the last three names can fill the three rows.
  fontListPositions = n - 2;
  if (fontListPositions <= 0) fontListPositions = 1;
  slider.x = 575;
  slider.width = 72;
  slider.top = 807;
  slider.bottom = 1023;
  slider.divisions = fontListPositions;
  // The track runs from 807 to 1023 (three 72-unit rows); with 18 positions the thumb is 12 units
  // tall, and thumbY is measured up from the bottom, so position 13 puts it at 1023 - 156 = 867.
  slider.thumbHeight = 216 / fontListPositions;
  slider.position = start;
  slider.thumbY = 1023 - slider.thumbHeight * slider.position;
  slider.dragging = false;
  GamePrint("slider の位置は%d x = %d y = %d widht = %d height = %d divNum = %dだね\n",
            slider.position, 575, slider.thumbY, 72, slider.thumbHeight, fontListPositions);
}

// The position is in base units; the caller passes the text scale, which already includes the
// window scale.
void DrawText(double x, double y, double sx, double sy, const char* text) {
  DrawScaledStringWithFont(ScaleToX(x), ScaleToY(y), sx, sy, text, whiteColour, messageFont, 0, 0);
}

}  // namespace

// Rounds the desktop size down to multiples of 16 in width and 9 in height; for example, 1366 x
// 768 becomes 1360 x 765.
void DesktopFullScreenSize(int* width, int* height) {
  *width = GetSystemMetrics(SM_CXSCREEN) / 16 * 16;
  *height = GetSystemMetrics(SM_CYSCREEN) / 9 * 9;
}

Scene RunConfigScreen() {
  // The scene to go back to is taken as the screen opens.
  const Scene exitScene = returnScene;
  bool systemShown = false;
  bool leftWasDown = true;   // a press held as the screen opens began before it
  configLeave = false;
  LoadConfigScreenImages();
  // Locking input first keeps the press or Enter that opened the screen from acting on a control.
  inputLock = true;
  hoveredControl = 0;
  hoverResetPending = false;
  // Keys of an earlier visit (an Esc that closed it) must not close this one.
  std::memset(screenKeys, 0, sizeof screenKeys);
  SetUpFontList();
  if (!fullScreen) GamePrint("ここからしばらくは僕はサポートから離れるよ\n");
  LoadSettings();
  ApplyStoredWindowMode();

  for (;;) {
    // This reads the key states of the previous frame, because they are read after the test.
    // Closing the window or pressing Esc leaves at once: no settings are stored and none of the
    // closing steps run.
    if (PumpWindowMessages() != 0 || screenKeys[kit::kKeyEscape] == 1) {
      ClearDrawTarget(0);
      return exitScene;
    }
    ClearDrawTarget(0);
    GetMousePosition(&screenMouseX, &screenMouseY);
    GetAllKeyStates(screenKeys);
    UpdateScreenSystemCursor(screenMouseY, &systemShown);
    HandleSliderPress(leftWasDown);
    // While locked, no control is handled and the lock is lifted only once Enter and the left
    // button are up.
    if (inputLock) {
      if (screenKeys[kit::kKeyEnter] == 0 && !LeftDown()) {
        inputLock = false;
        GamePrint("ロックを解除したよ\n");
      }
    } else if ((GetMouseButtons() & 2) != 0) {
      configLeave = true;
    } else if (Hit(852, 1043, 1067, 1080)) {
      if (screenKeys[kit::kKeyEnter] != 0 || LeftDown()) {
        Shown(kControlExit) = exitButtonImages[1];
        inputLock = true;
        configLeave = true;
        currentScene = kSceneStory;
      } else {
        Shown(kControlExit) = exitButtonImages[2];
        hoverResetPending = true;
        hoveredControl = kControlExit;
      }
    } else {
      HandleConfigScreenInput();
    }
    // The hover reset runs after the flip, so an over image is seen for the frame it was set in.
    DrawConfigScreen();
    if (!systemShown) DrawScreenCursor(screenMouseX, screenMouseY);
    Sleep(static_cast<DWORD>(frameSleepMs));
    CallFlipScreen();
    if (hoverResetPending) UpdateConfigHover();
    // The loop breaks only after the frame showing the clicked button has been drawn.
    if (configLeave) break;
  }

  ClearDrawTarget(0);
  // The settings row is stored on every exit except to the title or the quit scene.
  if (currentScene != kSceneTitle && currentScene != kSceneQuit) StoreSettingsRow();
  configTab = 1;
  inputLock = true;
  // Reading the settings back and applying the window mode makes the game go on with what is
  // stored.
  LoadSettings();
  ApplyStoredWindowMode();
  // After a 600 ms wait, the input time is stamped again, so input timing starts from the return.
  WaitMilliseconds(600);
  lastInputTime = GetMillisecondCounter();
  SetMouseCursorVisible(customCursorOn ? 0 : 1);
  GamePrint("やあ、ただいま\n");
  if (currentScene == kSceneTitle) return kSceneTitle;
  if (currentScene == kSceneQuit) return kSceneQuit;
  return exitScene;
}

void StoreSettingsRow() {
  // Opens the database, starts a transaction, prepares the update, binds the twelve values, steps,
  // then finalizes, commits and closes. A failed step is only logged; the commit is still tried.
  sqlite3* db = nullptr;
  OpenGameDatabase(kDescriptionDatabase, &db);
  BeginTransaction(db);
  sqlite3_stmt* st = PrepareStatement(db, kSettingsUpdate);
  ResetStatement(st);
  BindInt64(st, 1, bgmLevel);
  BindInt64(st, 2, seLevel);
  BindInt64(st, 3, masterLevel);
  BindInt64(st, 4, windowSizeSetting);
  BindInt64(st, 5, windowOpacityLevel);
  // Flags are stored as 1 or 0; check_flg is always stored as 0.
  BindInt64(st, 6, customCursorOn ? 1 : 0);
  BindInt64(st, 7, cursorAutoHide ? 1 : 0);
  BindInt64(st, 8, messageSpeed);
  BindSjisText(st, 9, fontName);
  BindInt64(st, 10, skipReadOnly ? 1 : 0);
  BindInt64(st, 11, 0);
  BindSjisText(st, 12, fontName);
  if (StepStatement(st) != kStepDone)
    GamePrint("ごめんね失敗したみたいEXTREME\n");
  else
    GamePrint("設定値を保存だね、任せて \n");
  FinalizeStatement(st);
  // A commit result other than SQLITE_OK is only printed.
  if (const int result = CommitTransaction(db); result != SQLITE_OK)
    GamePrint("あれ、完了できない？ %d\n", result);
  CloseGameDatabase(db);
}

void LoadConfigScreenImages() {
  // Loads every image, then sets each control's resting image from the current settings.
  configTab = 1;
  exitButtonImages[0] = LoadGraphFile("./02/exit_off.png", 0);
  exitButtonImages[1] = LoadGraphFile("./02/exit_on.png", 0);
  exitButtonImages[2] = LoadGraphFile("./02/exit_over.png", 0);
  windowSizeImages[0] = LoadTriStateStem("./02/Size1");
  windowSizeImages[1] = LoadTriStateStem("./02/Size2");
  windowSizeImages[2] = LoadTriStateStem("./02/Size3");
  onButtonImages = LoadTriStateStem("./02/gS_ON");
  offButtonImages = LoadTriStateStem("./02/gS_OFF");
  levelCellImages = LoadTriStateStem("./02/voL");
  graphicsTabImages = LoadTriStateStem("./02/pG");
  textTabImages = LoadTriStateStem("./02/pT");
  initImages = LoadTriStateStem("./02/init");
  muteImages = LoadTriStateStem("./02/vol_off");
  for (int i = 0; i < 4; ++i) {
    char stem[32];
    // The stems T_Speed0 to T_Speed3 are for speeds 1 to 4.
    std::snprintf(stem, sizeof stem, "./02/T_Speed%d", i);
    speedImages[i] = LoadTriStateStem(stem);
  }
  returnToTitleImages = LoadTriState("./02/ReturnToTitileOff.png", "./02/ReturnToTitileOn.png",
                                     "./02/ReturnToTitileOver.png");
  gameEndImages = LoadTriState("./02/GameEndOff.png", "./02/GameEndOn.png", "./02/GameEndOver.png");
  fontFieldImages =
      LoadTriState("./02/fontFieldOff.png", "./02/fontFieldOn.png", "./02/fontFieldOver.png");
  configBackgrounds[0] = LoadGraphFile("./02/bg_g.jpg", 0);
  configBackgrounds[1] = LoadGraphFile("./02/bg_t.jpg", 0);
  windowCheckerImage = LoadGraphFile("./04/windowChecker.jpg", 0);
  previewWindowImage = LoadGraphFile("./01/Window_Message.png", 0);
  sampleFunctionsImage = LoadGraphFile("./04/sampleFunctions.png", 0);

  // In a window of a size the buttons do not name, they keep what they showed.
  const bool keepSizeButtons = !fullScreen && windowSizeSetting != 1 && windowSizeSetting != 2;
  // The three images are saved before ApplyConfigRestingImages overwrites them, so they can be put
  // back.
  const GraphHandle kept[3] = {Shown(kControlWindow1280), Shown(kControlWindow960),
                               Shown(kControlFullScreen)};
  ApplyConfigRestingImages();
  if (keepSizeButtons) {
    Shown(kControlWindow1280) = kept[0];
    Shown(kControlWindow960) = kept[1];
    Shown(kControlFullScreen) = kept[2];
  }
}

void ApplyConfigRestingImages() {
  for (int control : {kControlExit, kControlWindow1280, kControlWindow960, kControlFullScreen,
                      kControlCursorDesignOn, kControlCursorDesignOff, kControlAutoHideOn,
                      kControlAutoHideOff, kControlGraphicsTab, kControlTextTab, kControlBgmMute,
                      kControlSeMute, kControlMasterMute, kControlSkipOn, kControlSkipOff,
                      kControlSpeed1, kControlSpeed2, kControlSpeed3, kControlSpeed4,
                      kControlReturnToTitle, kControlGameEnd, kControlFontField, kControlInit})
    Shown(control) = RestingImage(control);
  // Lights the cell rows 0 to 3 from their current levels.
  for (int row = 0; row < 4; ++row) LightCells(row, *LevelOfRow(row));
}

void DrawConfigScreen() {
  // Draws the background, then the controls of the open tab, then the tab row, with the exit
  // button last.
  DrawBase(0, 0, 1920, 1080, configBackgrounds[configTab == 2 ? 1 : 0]);
  if (configTab == 1) {
    DrawBase(113, 182, 355, 254, Shown(kControlWindow1280));
    DrawBase(383, 182, 625, 254, Shown(kControlWindow960));
    DrawBase(652, 182, 894, 254, Shown(kControlFullScreen));
    DrawBase(113, 347, 355, 419, Shown(kControlCursorDesignOn));
    DrawBase(383, 347, 625, 419, Shown(kControlCursorDesignOff));
    DrawBase(113, 509, 355, 581, Shown(kControlAutoHideOn));
    DrawBase(383, 509, 625, 581, Shown(kControlAutoHideOff));
    // Y of the BGM, SE and master rows; mute buttons are 32 tall, and cells are 30 tall and 72
    // wide at a 78-unit pitch.
    static const int kRowY[3] = {298, 460, 622};
    for (int row = 0; row < 3; ++row) {
      const int y = kRowY[row];
      DrawBase(986, y, 1018, y + 32, Shown(kControlBgmMute + row));
      for (int i = 0; i < 10; ++i)
        DrawBase(1029 + 78 * i, y, 1101 + 78 * i, y + 30, configLevelCellShown[row][i]);
    }
    DrawBase(1290, 829, 1532, 901, Shown(kControlInit));
  } else if (configTab == 2) {
    DrawBase(113, 232, 355, 304, Shown(kControlSkipOn));
    DrawBase(383, 232, 625, 304, Shown(kControlSkipOff));
    DrawBase(113, 425, 288, 497, Shown(kControlSpeed1));
    DrawBase(314, 425, 489, 497, Shown(kControlSpeed2));
    DrawBase(517, 425, 692, 497, Shown(kControlSpeed3));
    DrawBase(720, 425, 895, 497, Shown(kControlSpeed4));
    for (int i = 0; i < 10; ++i)
      DrawBase(117 + 78 * i, 623, 189 + 78 * i, 653, configLevelCellShown[kRowOpacity][i]);
    // The preview draws the checker background, the message window at windowAlpha, sample text at
    // 0.425 of the window scale, and the function image over it.
    DrawBase(1008, 292, 1824, 769, windowCheckerImage);
    SetBlendMode(1, windowAlpha);
    DrawBase(1008, 653, 1824, 785, previewWindowImage);
    SetBlendMode(0, 255);
    const double sx = 0.425 * scaleX, sy = 0.425 * scaleY;
    DrawText(1052, 664, sx, sy, kSjisSampleName);
    const char* const sample[3] = {kSjisSampleLine1, kSjisSampleLine2,
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuwvxyz"};
    for (int k = 0; k < 3; ++k) DrawText(1090, 690 + 28.6875 * k, sx, sy, sample[k]);
    DrawBase(1008, 653, 1824, 785, sampleFunctionsImage);
    DrawBase(113, 807, 647, 879, Shown(kControlFontField));
    if (fontListOpen) {
      // Each list row is shaded with translucent white up to x 575, leaving the slider column
      // clear.
      SetBlendMode(1, 66);
      for (int k = 0; k < 3; ++k)
        DrawRectangle(ScaleToX(113), ScaleToY(807 + 72 * k), ScaleToX(575), ScaleToY(879 + 72 * k),
                      whiteColour, 1);
      SetBlendMode(0, 255);
      for (int k = 0; k < 3; ++k) {
        // This matches the index used by ChooseFace, so a clicked row chooses the name drawn
        // there.
        const int index = fontListPositions - slider.position + k;
        if (index >= 0 && index < fontListCount) DrawText(133, 832 + 72 * k, scaleX, scaleY, fontList[index]);
      }
      DrawSlider();
    } else {
      DrawText(133, 832, scaleX, scaleY, fontName);
    }
  }
  DrawBase(730, 952, 945, 1027, Shown(kControlGraphicsTab));
  DrawBase(975, 952, 1190, 1027, Shown(kControlTextTab));
  DrawBase(1220, 952, 1435, 1027, Shown(kControlReturnToTitle));
  DrawBase(1465, 952, 1680, 1027, Shown(kControlGameEnd));
  DrawBase(852, 1043, 1067, 1080, Shown(kControlExit));
}

void ReleaseConfigScreenImages() {
  // Deletes the loaded handles; the shown arrays only hold copies of them, so they are cleared,
  // not deleted again.
  configTab = 1;
  for (GraphHandle& h : exitButtonImages) DeleteGraph(h);
  for (TriStateImages& images : windowSizeImages) DeleteTriState(images);
  for (TriStateImages& images : speedImages) DeleteTriState(images);
  for (TriStateImages* images : {&onButtonImages, &offButtonImages, &levelCellImages, &graphicsTabImages,
                                 &textTabImages, &initImages, &muteImages, &returnToTitleImages,
                                 &gameEndImages, &fontFieldImages})
    DeleteTriState(*images);
  for (GraphHandle& h : configBackgrounds) DeleteGraph(h);
  DeleteGraph(windowCheckerImage);
  DeleteGraph(previewWindowImage);
  DeleteGraph(sampleFunctionsImage);
  for (GraphHandle& h : configControlShown) h = 0;
  for (auto& row : configLevelCellShown)
    for (GraphHandle& h : row) h = 0;
}

void HandleConfigScreenInput() {
  // The tab row is checked first, on both tabs.
  if (Hit(730, 952, 1680, 1027))
    HandleTabRow();
  else if (configTab == 1)
    HandleGraphicsTab();
  else if (configTab == 2)
    HandleTextTab();
  else
    Elsewhere();
  // A control acts only on a press that begins on it: a press that nothing
  // took (a gap, a control that does nothing as things stand) holds the
  // input until it is let go, and acts on nothing it is moved onto.
  if (LeftDown() && !inputLock && !configLeave) Accepted();
}

void UpdateConfigHover() {
  // By default, any control from 1 to 53 gets its resting image back. The listed controls keep
  // their on image while their choice holds, and return to title or game end keeps it while
  // leaving for that scene.
  const int control = hoveredControl;
  bool putBack = control > 0 && control < 54;
  switch (control) {
    case kControlSkipOn: putBack = !skipReadOnly; break;
    case kControlSkipOff: putBack = skipReadOnly; break;
    case kControlSpeed1: putBack = messageSpeed != 1; break;
    case kControlSpeed2: putBack = messageSpeed != 2; break;
    case kControlSpeed3: putBack = messageSpeed != 3; break;
    case kControlSpeed4: putBack = messageSpeed != 4; break;
    case kControlReturnToTitle: putBack = currentScene != kSceneTitle; break;
    case kControlGameEnd: putBack = currentScene != kSceneQuit; break;
    case kControlFontField: putBack = !fontListOpen; break;
    default: break;
  }
  if (putBack) {
    // A tab is marked only while it is not the current one, so its image goes back to off.
    if (control == kControlGraphicsTab)
      Shown(control) = graphicsTabImages.off;
    else if (control == kControlTextTab)
      Shown(control) = textTabImages.off;
    else
      Shown(control) = RestingImage(control);
  }
  // The mark is cleared so the next frame starts with no hovered control.
  hoveredControl = 0;
  hoverResetPending = false;
}
