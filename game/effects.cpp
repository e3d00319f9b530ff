// Background transition, screen effects and the CG overlay.
#include "effects.h"

int overlayEffect = 0;
bool pastFlag = false;
bool blueFlag = false;
bool runFlag = false;
int transitionMode = 1;
GraphHandle transitionPicture = 0;
GraphHandle transitionCover = -1;
char transitionName[52] = "";
double transitionFrames = 0.0;
int transitionFrame = 0;
double transitionOffsetX = 0.0, transitionOffsetY = 0.0;
int transitionStartTime = 0;
bool transitionDone = false;
bool timePassedOn = false;
char timePassedName[200] = "";
int timePassedPhase = 0;
double timePassedSweep = 0.0;
double timePassedStart = 0.0;
GraphHandle timePassedCircle = 0;
int flashAlpha = 0;
int flashStep = 10;
int bloodImageAlpha = 255;
ColourValue bloodColour = 0;   // TODO: GetColorValue(136, 0, 0) at static initialisation
int runFrame = 0;
int runSwitchTime = 0;
GraphHandle pastFilterImage = 0;
GraphHandle runLinesImages[2] = {};
GraphHandle bloodImage = 0;
GraphHandle blueFilterImage = 0;
CgLayer cgLayers[2] = {};
int cgCurrentLayer = 0;
bool cgOverlayOn = false;

void StartAttackEffect(const char* file, int mode, int duration) {
  // TODO
}

void ResetBackgroundTransition() {
  // TODO
}

void DrawBackgroundTransition() {
  // TODO
}

void StartTimePassedEffect(const char* file) {
  // TODO
}

bool IsScreenFilterActive() {
  // TODO
  return false;
}

void DrawOverlayEffects() {
  // TODO
}

void ControlCgOverlay(const char* arg) {
  // TODO
}

void DrawCgOverlay() {
  // TODO
}

void ClearCgLayers() {
  // TODO
}
