// The save and load screens.
#include "save_load_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config_screen.h"
#include "database.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "main_loop.h"
#include "save_game.h"
#include "script.h"
#include "settings.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"

SaveRecord slotPage[10] = {};
SaveRecord resumeRecord = {};
int slotPageNumber = 1;
bool slotHasData[10] = {};
GraphHandle slotThumbnail[10] = {};
GraphHandle saveLoadBackground = 0;
GraphHandle slotBarImages[3] = {};
GraphHandle slotBarShown[10] = {};
GraphHandle pageButtonImages[10][3] = {};
GraphHandle pageButtonShown[10] = {};
GraphHandle exitButtonImages[3] = {};
GraphHandle exitButtonShown = 0;
GraphHandle noDataImage = 0;
bool loadChosen = false;
int loadTarget = 200;
int hoveredControl = 0;
bool hoverResetPending = false;
int screenMouseX = 0, screenMouseY = 0;
char screenKeys[256] = {};

void EmptyResumeRecord() {
  resumeRecord.line = 0;
  resumeRecord.message[0] = '\0';
  resumeRecord.name[0] = '\0';
  resumeRecord.Screen[0] = '\0';
  resumeRecord.scriptName[0] = '\0';
  resumeRecord.month = 0;
  resumeRecord.day = 0;
}

// The values of the definitions above.
void ResetSaveLoadScreenState() {
  std::memset(slotPage, 0, sizeof slotPage);
  std::memset(&resumeRecord, 0, sizeof resumeRecord);
  slotPageNumber = 1;
  std::memset(slotHasData, 0, sizeof slotHasData);
  std::memset(slotThumbnail, 0, sizeof slotThumbnail);
  saveLoadBackground = 0;
  std::memset(slotBarImages, 0, sizeof slotBarImages);
  std::memset(slotBarShown, 0, sizeof slotBarShown);
  std::memset(pageButtonImages, 0, sizeof pageButtonImages);
  std::memset(pageButtonShown, 0, sizeof pageButtonShown);
  std::memset(exitButtonImages, 0, sizeof exitButtonImages);
  exitButtonShown = 0;
  noDataImage = 0;
  loadChosen = false;
  loadTarget = 200;
  hoveredControl = 0;
  hoverResetPending = false;
  screenMouseX = screenMouseY = 0;
  std::memset(screenKeys, 0, sizeof screenKeys);
}

namespace {

constexpr int kOff = 0, kOn = 1, kOver = 2;
constexpr int kExitControl = 21;

constexpr char kSlotPageQuery[] =
    "SELECT  id, name, message, month, day, line, scriptName, Screen, savedYmd FROM t_save "
    "where id between ? and ? ORDER BY id ASC";

// Top-left corners of the page buttons 1..10 on the base layout.
constexpr int kPageButtonX[10] = {103, 285, 467, 649, 831, 1013, 1195, 1377, 1559, 1741};
constexpr int kPageButtonY[10] = {987, 970, 959, 952, 946, 946, 952, 959, 970, 987};

int Now() { return GetMillisecondCounter(); }
bool LeftDown() { return (GetMouseButtons() & 1) != 0; }
bool RightDown() { return (GetMouseButtons() & 2) != 0; }
bool EnterDown() { return screenKeys[kit::kKeyEnter] != 0; }

void DeleteGraph(GraphHandle& handle) {
  if (handle != 0) DeleteKitHandle(handle, 0);
  handle = 0;
}

void DrawBaseGraph(int x1, int y1, int x2, int y2, GraphHandle graph) {
  DrawGraphStretched(ScaleToX(x1), ScaleToY(y1), ScaleToX(x2), ScaleToY(y2), graph, 1);
}

void DrawBaseText(int x, int y, const char* text) {
  DrawScaledStringWithFont(ScaleToX(x), ScaleToY(y), scaleX, scaleY, text, whiteColour,
                           messageFont, 0, 0);
}

// Place 1..10 under the pointer, 0 for none.
int PlaceUnderPointer() {
  const int x = screenMouseX, y = screenMouseY;
  int column = -1;
  if (x >= ScaleToX(96) && x <= ScaleToX(912)) column = 0;
  if (x >= ScaleToX(1008) && x <= ScaleToX(1824)) column = 1;
  if (column < 0 || y < ScaleToY(130) || y > ScaleToY(913)) return 0;
  for (int r = 0; r < 5; ++r) {
    if (y >= ScaleToY(130 + 162 * r) && y <= ScaleToY(265 + 162 * r)) return r + 1 + 5 * column;
  }
  return 0;
}

// Page button 1..10 under the pointer, 0 for none.
int PageButtonUnderPointer() {
  for (int n = 1; n <= 10; ++n) {
    const int x = kPageButtonX[n - 1], y = kPageButtonY[n - 1];
    if (PointerInBaseRect(screenMouseX, screenMouseY, x, y, x + 75, y + 75)) return n;
  }
  return 0;
}

bool PointerOnExit() { return PointerInBaseRect(screenMouseX, screenMouseY, 852, 1043, 1067, 1080); }

// The page change both handlers share; false when n is the page shown.
bool ChangePage(int n) {
  if (n == slotPageNumber) return false;
  pageButtonShown[slotPageNumber - 1] = pageButtonImages[slotPageNumber - 1][kOff];
  slotPageNumber = n;
  pageButtonShown[n - 1] = pageButtonImages[n - 1][kOn];
  LoadSaveSlotPage(n - 1);
  return true;
}

void ShowPageButtonHover(int n) {
  pageButtonShown[n - 1] = pageButtonImages[n - 1][kOver];
  hoveredControl = 10 + n;
  hoverResetPending = true;
}

// Opening steps both screens share.
void OpenScreen() {
  LoadSaveLoadScreenImages();
  inputLock = true;
  hoveredControl = 0;
  hoverResetPending = false;
  // Keys of an earlier visit (an Esc that closed it) must not close this one.
  std::memset(screenKeys, 0, sizeof screenKeys);
  if (!fullScreen) GamePrint("ここからしばらくは僕はサポートから離れるよ\n");
  LoadSaveSlotPage(slotPageNumber - 1);
}

// Steps 2 and 3 of a frame: clear, read the pointer and keys, system cursor.
void ReadFrameInput(bool* systemCursorShownHere) {
  ClearDrawTarget(0);
  GetMousePosition(&screenMouseX, &screenMouseY);
  GetAllKeyStates(screenKeys);
  UpdateScreenSystemCursor(screenMouseY, systemCursorShownHere);
}

// Lock release; true when the lock was set this frame (no input handled).
bool HoldInputLock() {
  if (!inputLock) return false;
  if (!EnterDown() && !LeftDown()) {
    inputLock = false;
    GamePrint("ロックを解除したよ\n");
  }
  return true;
}

void FinishFrame(bool systemCursorShownHere) {
  DrawSaveSlotList();
  if (!systemCursorShownHere) DrawScreenCursor(screenMouseX, screenMouseY);
  Sleep(static_cast<DWORD>(frameSleepMs));
  CallFlipScreen();
  if (hoverResetPending) UpdateSaveLoadHover();
}

// The way back after a right click (and after the save screen's exit).
void LeaveWithPause() {
  inputLock = true;
  WaitMilliseconds(600);
  lastInputTime = Now();
  SetMouseCursorVisible(customCursorOn ? 0 : 1);
  GamePrint("やあ、ただいま\n");
}

}  // namespace

void UpdateScreenSystemCursor(int mouseY, bool* shown) {
  if (fullScreen || !customCursorOn) return;
  if (mouseY < 0 && !*shown) {
    SetMouseCursorVisible(1);
    *shown = true;
  } else if (mouseY >= 0 && *shown) {
    SetMouseCursorVisible(0);
    *shown = false;
  }
}

void DrawScreenCursor(int mouseX, int mouseY) {
  if (!customCursorOn) return;
  DrawGraphStretched(mouseX, mouseY, static_cast<int>(mouseX + 57 * scaleX),
                     static_cast<int>(mouseY + 57 * scaleY), cursorImage, 1);
}

bool PointerInBaseRect(int mouseX, int mouseY, int x1, int y1, int x2, int y2) {
  return mouseX >= ScaleToX(x1) && mouseX <= ScaleToX(x2) && mouseY >= ScaleToY(y1) &&
         mouseY <= ScaleToY(y2);
}

void RunSaveScreen() {
  bool systemShown = false;
  OpenScreen();
  while (currentScene == kSceneSave) {
    if (PumpWindowMessages() != 0 || screenKeys[kit::kKeyEscape] == 1) break;
    ReadFrameInput(&systemShown);
    if (!HoldInputLock()) {
      if (RightDown())
        currentScene = kSceneStory;
      else
        HandleSaveScreenInput();
    }
    FinishFrame(systemShown);
    if (currentScene == kSceneStory) {
      LeaveWithPause();
      ClearDrawTarget(0);
      return;
    }
  }
  ClearDrawTarget(0);
  currentScene = kSceneStory;
}

Scene RunLoadScreen() {
  const Scene exitScene = returnScene;
  bool systemShown = false;
  loadChosen = false;
  OpenScreen();
  while (currentScene == kSceneLoad) {
    if (PumpWindowMessages() != 0 || screenKeys[kit::kKeyEscape] == 1) break;
    ReadFrameInput(&systemShown);
    bool leaveByRightClick = false;
    if (!HoldInputLock()) {
      GetAllKeyStates(screenKeys);
      if (RightDown())
        leaveByRightClick = true;
      else
        HandleLoadScreenInput();
    }
    FinishFrame(systemShown);
    if (leaveByRightClick) {
      LeaveWithPause();
      loadTarget = 200;
      return exitScene;
    }
  }
  if (loadChosen) {
    // The click that chose the slot may still be held: the story waits for
    // its release, as it does after the title.
    inputLock = true;
    lastInputTime = Now();
    currentScene = kSceneStory;
    ClearDrawTarget(0);
    return kSceneStory;
  }
  loadTarget = 200;
  currentScene = exitScene;
  ClearDrawTarget(0);
  return exitScene;
}

void LoadSaveSlotPage(int pageIndex) {
  sqlite3* db = nullptr;
  if (OpenGameDatabase(kDescriptionDatabase, &db) != 0)
    GamePrint("ごめんねセーブファイルの取得に失敗したみたいだL\n");
  else
    GamePrint("セーブファイルへのアクセスはは成功だね\n");
  // Pictures that saves of the page's slots left pending are finished or
  // discarded before the thumbnails are read; a slot whose own picture
  // cannot be put in place shows none.
  bool pictureInPlace[10];
  for (int k = 0; k < 10; ++k)
    pictureInPlace[k] = pageIndex < 0 || pageIndex > 9 || SettlePendingThumbnail(db, pageIndex * 10 + k + 1);
  // The id range is bound; each row reaches the row callback as texts.
  int result = 0;
  sqlite3_stmt* st = PrepareStatement(db, kSlotPageQuery, &result);
  BindInt64(st, 1, static_cast<std::int64_t>(pageIndex) * 10 + 1);
  BindInt64(st, 2, static_cast<std::int64_t>(pageIndex) * 10 + 10);
  int step = kStepMisuse;
  while ((step = StepStatement(st)) == kStepRow) {
    constexpr int kColumns = 9;
    char* values[kColumns];
    char* names[kColumns];
    for (int c = 0; c < kColumns; ++c) {
      values[c] = const_cast<char*>(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
      names[c] = const_cast<char*>(sqlite3_column_name(st, c));
    }
    StoreSaveSlotRow(slotPage, kColumns, values, names);
  }
  if (result != SQLITE_OK || step != kStepDone) GamePrint("失敗……？そんなはずは……\n");
  FinalizeStatement(st);
  CloseGameDatabase(db);
  for (int k = 0; k < 10; ++k)
    if (!pictureInPlace[k]) DeleteGraph(slotThumbnail[k]);
}

GraphHandle LoadSlotThumbnail(const char* path) {
  // The largest screen the game saves: 1920 x 1080, full screen chosen on the
  // settings screen (the desktop's size), or the screen in force. Save
  // folders are copied between players: a larger picture is refused before
  // it costs the page time and memory.
  int width = 0, height = 0;
  DesktopFullScreenSize(&width, &height);
  width = std::max({1920, width, screenWidth});
  height = std::max({1080, height, screenHeight});
  return LoadGraphFileWithin(path, width, height);
}

int StoreSaveSlotRow(void* context, int columnCount, char** values, char** names) {
  (void)names;
  auto* records = static_cast<SaveRecord*>(context);
  auto value = [&](int i) -> const char* {
    return i < columnCount && values != nullptr && values[i] != nullptr ? values[i] : "";
  };
  const int n = TextToInt(value(0));
  int i = n % 10 - 1;
  if (n % 10 == 0) i = 9;
  if (i < 0) return 0;   // a negative id names no place
  SaveRecord& r = records[i];

  // The name is converted whole and cut at a whole character.
  Utf8ToSjisBounded(r.name, sizeof r.name, value(1));
  char work[kScriptLineSize];
  Utf8ToSjisBounded(work, sizeof work, value(2));
  CopyPrefix(r.message, sizeof r.message, work, 28);
  r.month = TextToInt(value(3));
  r.day = TextToInt(value(4));
  r.line = TextToInt(value(5));
  Utf8ToSjisBounded(r.scriptName, sizeof r.scriptName, value(6));
  Utf8ToSjisBounded(r.Screen, sizeof r.Screen, value(7));
  Utf8ToSjisBounded(r.savedYmd, sizeof r.savedYmd, value(8));
  GamePrint("%dの行数は%dだよ\n %s %s\n%s %d %d\n", i, r.line, SjisForPrint(r.name),
            SjisForPrint(r.message), SjisForPrint(r.scriptName), r.month, r.day);
  std::snprintf(r.numberText, sizeof r.numberText, "%03d", n);
  GamePrint("セットしたIDは%sかな\n", r.numberText);

  if (r.line != 0) {
    slotHasData[i] = true;
    if (r.Screen[0] != '\0') {
      // The thumbnail a page load replaces is released at once.
      DeleteGraph(slotThumbnail[i]);
      slotThumbnail[i] = LoadSlotThumbnail(r.Screen);
    }
  } else {
    slotHasData[i] = false;
  }
  return 0;
}

void LoadSaveLoadScreenImages() {
  noDataImage = LoadGraphFile("./back/NoData.jpg", 0);
  slotPageNumber = 1;
  const bool save = currentScene == kSceneSave;
  const char* folder = save ? "./04/" : "./03/";
  char path[64];
  std::snprintf(path, sizeof path, "%sbg.jpg", folder);
  saveLoadBackground = LoadGraphFile(path, 0);
  slotBarImages[kOff] = LoadGraphFile("./04/bar_off.png", 0);
  slotBarImages[kOn] = LoadGraphFile("./04/bar_on.png", 0);
  slotBarImages[kOver] = LoadGraphFile("./04/bar_over.png", 0);
  static const char* const kStates[3] = {"_off.png", "_on.png", "_over.png"};
  for (int n = 1; n <= 10; ++n) {
    for (int s = 0; s < 3; ++s) {
      std::snprintf(path, sizeof path, "%sp%d%s", folder, n, kStates[s]);
      pageButtonImages[n - 1][s] = LoadGraphFile(path, 0);
    }
    pageButtonShown[n - 1] = pageButtonImages[n - 1][kOff];
    slotBarShown[n - 1] = slotBarImages[kOff];
  }
  exitButtonImages[kOff] = LoadGraphFile("./02/exit_off.png", 0);
  exitButtonImages[kOn] = LoadGraphFile("./02/exit_on.png", 0);
  exitButtonImages[kOver] = LoadGraphFile("./02/exit_over.png", 0);
  exitButtonShown = exitButtonImages[kOff];
  pageButtonShown[0] = pageButtonImages[0][kOn];
}

void DrawSaveSlotList() {
  DrawBaseGraph(0, 0, 1920, 1080, saveLoadBackground);
  for (int r = 0; r < 5; ++r) {
    const int y = 130 + 162 * r;
    for (int column = 0; column < 2; ++column) {
      const int place = r + 5 * column;
      const int dx = 912 * column;   // the right column lies 912 units further right
      const SaveRecord& record = slotPage[place];
      DrawBaseGraph(96 + dx, y, 912 + dx, y + 135, slotBarShown[place]);
      if (slotHasData[place]) {
        // A save without a picture (none written, or one that cannot be
        // loaded) shows the no-picture image.
        const GraphHandle thumbnail = slotThumbnail[place] > 0 ? slotThumbnail[place] : noDataImage;
        DrawBaseGraph(235 + dx, y + 2, 471 + dx, y + 131, thumbnail);
        if (std::strcmp(record.savedYmd, "null") != 0) DrawBaseText(486 + dx, y + 20, record.savedYmd);
        if (std::strcmp(record.name, "mess") != 0) DrawBaseText(486 + dx, y + 60, record.name);
        DrawBaseText(486 + dx, y + 100, record.message);
      } else {
        DrawBaseGraph(235 + dx, y + 2, 471 + dx, y + 131, noDataImage);
        DrawBaseText(486 + dx, y + 100, "NoData");
      }
    }
    DrawBaseText(126, y + 67, slotPage[r].numberText);
    DrawBaseText(1038, y + 67, slotPage[r + 5].numberText);
  }
  for (int n = 1; n <= 10; ++n) {
    const int x = kPageButtonX[n - 1], y = kPageButtonY[n - 1];
    DrawBaseGraph(x, y, x + 75, y + 75, pageButtonShown[n - 1]);
  }
  DrawBaseGraph(852, 1043, 1067, 1080, exitButtonShown);
}

void HandleSaveScreenInput() {
  GetAllKeyStates(screenKeys);
  const bool left = LeftDown();
  const bool press = left || EnterDown();
  if (const int k = PlaceUnderPointer(); k != 0) {
    if (left) {
      slotBarShown[k - 1] = slotBarImages[kOn];
      // A failed save leaves the place as it was.
      if (SaveGameToSlot((slotPageNumber - 1) * 10 + k)) slotHasData[k - 1] = true;
      lastInputTime = Now();
      inputLock = true;
    } else {
      slotBarShown[k - 1] = slotBarImages[kOver];
      hoveredControl = k;
      hoverResetPending = true;
    }
    return;
  }
  if (PointerOnExit()) {
    if (press) {
      exitButtonShown = exitButtonImages[kOn];
      lastInputTime = Now();
      inputLock = true;
      currentScene = kSceneStory;
    } else {
      exitButtonShown = exitButtonImages[kOver];
    }
    hoveredControl = kExitControl;
    hoverResetPending = true;
    return;
  }
  // The button of the page shown takes nothing: a press there is held below
  // like one outside every control, so that it acts on nothing it is moved onto.
  if (const int n = PageButtonUnderPointer(); n != 0 && n != slotPageNumber) {
    if (press) {
      ChangePage(n);
      lastInputTime = Now();
      inputLock = true;
    } else {
      ShowPageButtonHover(n);
    }
    return;
  }
  if (left) {
    inputLock = true;
    lastInputTime = Now();
  }
}

void HandleLoadScreenInput() {
  GetAllKeyStates(screenKeys);
  const bool left = LeftDown();
  const bool press = left || EnterDown();
  if (const int k = PlaceUnderPointer(); k != 0) {
    if (left && slotHasData[k - 1]) {
      slotBarShown[k - 1] = slotBarImages[kOn];
      loadTarget = (slotPageNumber - 1) * 10 + k - 1;
      loadChosen = true;
      currentScene = kSceneStory;
      if (k == 1) GamePrint("Load対象は %d だね\n", loadTarget);
    } else {
      slotBarShown[k - 1] = slotBarImages[kOver];
      hoveredControl = k;
      hoverResetPending = true;
      // An empty place takes no press, and the press acts on nothing it is
      // moved onto until it is let go.
      if (left) inputLock = true;
    }
    return;
  }
  if (PointerOnExit()) {
    if (press) {
      exitButtonShown = exitButtonImages[kOn];
      inputLock = true;
      currentScene = kSceneStory;
    } else {
      exitButtonShown = exitButtonImages[kOver];
    }
    hoveredControl = kExitControl;
    hoverResetPending = true;
    return;
  }
  // The button of the page shown takes nothing: a press there is held below
  // like one outside every control, so that it acts on nothing it is moved onto.
  if (const int n = PageButtonUnderPointer(); n != 0 && n != slotPageNumber) {
    if (press) {
      ChangePage(n);
      inputLock = true;
    } else {
      ShowPageButtonHover(n);
    }
    return;
  }
  if (left) inputLock = true;
}

void UpdateSaveLoadHover() {
  if (hoveredControl >= 1 && hoveredControl <= 10) {
    slotBarShown[hoveredControl - 1] = slotBarImages[kOff];
  } else if (hoveredControl >= 11 && hoveredControl <= 20) {
    const int n = hoveredControl - 10;
    pageButtonShown[n - 1] = pageButtonImages[n - 1][kOff];
  } else if (hoveredControl == kExitControl) {
    exitButtonShown = exitButtonImages[kOff];
  }
  hoverResetPending = false;
  hoveredControl = 0;
}

void ReleaseSaveLoadScreenImages() {
  slotPageNumber = 1;
  DeleteGraph(noDataImage);
  DeleteGraph(saveLoadBackground);
  for (GraphHandle& h : slotBarImages) DeleteGraph(h);
  for (GraphHandle& h : exitButtonImages) DeleteGraph(h);
  for (auto& button : pageButtonImages)
    for (GraphHandle& h : button) DeleteGraph(h);
  for (GraphHandle& h : slotThumbnail) DeleteGraph(h);
  for (GraphHandle& h : pageButtonShown) h = 0;
  for (GraphHandle& h : slotBarShown) h = 0;
  exitButtonShown = 0;
}
