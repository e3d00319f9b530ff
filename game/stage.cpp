// The stage: character image registry and sprite slots.
#include "stage.h"

CharaImageEntry charaImages[kStageSlots] = {};
SpriteSlot spriteSlots[kStageSlots] = {};
int spriteOrgX[kStageSlots] = {};
int spriteOrgY[kStageSlots] = {};
int spriteCount = 0;
bool allLeave = false;
int quakeSwings = 2;
int quakeStep = 50;
int quakeCount = 0;
int fallFrame = 0;
double fallSpeed = 0.0;
int blinkCount = 0;
double blinkStep = 0.0;
int blinkOffset = 0;
int zoomFactor = 1;
int bobStep = 30;
bool stageImagesPending = true;

void LoadStageImages() {
  // TODO
}

int RegisterCharaImage(int imageId, const char* file) {
  // TODO
  return -1;
}

void UnregisterCharaImage(int imageId) {
  // TODO
}

int ShowCharaImage(int imageId, int slot, int x, int y, int appearMode) {
  // TODO
  return -1;
}

void DrawStage() {
  // TODO
}

void ClearSpriteSlots() {
  // TODO
}

SpriteSlot* FindSpriteSlot(int slot) {
  // TODO
  return nullptr;
}

CharaImageEntry* FindCharaImage(int imageId) {
  // TODO
  return nullptr;
}
