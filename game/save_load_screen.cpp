// The save and load screens.
#include "save_load_screen.h"

#include "main_loop.h"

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

void RunSaveScreen() {
  // TODO
  currentScene = kSceneStory;
}

Scene RunLoadScreen() {
  // TODO
  loadTarget = 200;
  return returnScene;
}

void LoadSaveSlotPage(int pageIndex) {
  // TODO
}

int StoreSaveSlotRow(void* context, int columnCount, char** values, char** names) {
  // TODO
  return 0;
}

void LoadSaveLoadScreenImages() {
  // TODO
}

void DrawSaveSlotList() {
  // TODO
}

void HandleSaveScreenInput() {
  // TODO
}

void HandleLoadScreenInput() {
  // TODO
}

void UpdateSaveLoadHover() {
  // TODO
}

void ReleaseSaveLoadScreenImages() {
  // TODO
}
