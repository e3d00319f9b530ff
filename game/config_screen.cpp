// The settings screen and its controls.
#include "config_screen.h"

#include "main_loop.h"

int configTab = 1;
bool configLeave = false;
char fontList[40][64] = {};
int fontListPositions = 0;
bool fontListOpen = false;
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
GraphHandle configControlShown[54] = {};
GraphHandle configLevelCellShown[4][10] = {};

Scene RunConfigScreen() {
  // TODO
  return returnScene;
}

void LoadConfigScreenImages() {
  // TODO
}

void DrawConfigScreen() {
  // TODO
}

void ReleaseConfigScreenImages() {
  // TODO
}

void HandleConfigScreenInput() {
  // TODO
}

void UpdateConfigHover() {
  // TODO
}

void ApplyConfigRestingImages() {
  // TODO
}

void StoreSettingsRow() {
  // TODO
}
