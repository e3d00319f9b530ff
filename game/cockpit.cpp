// The cockpit overlay and the shooting sequence.
#include "cockpit.h"

BattleState battleState = {};
bool armourHudOn = false;
int alertStep = 5;
bool hudImagesPending = true;
GraphHandle blackFilterImage = 0;
GraphHandle cutInAltImage = 0;
int shotsLeft = 0;
bool shotPaused = false;
int shotPauseStart = 0;
int shotWaits[10] = {};
SoundHandle shotSound = -1;
ColourValue flashColour = 0;

void LoadHudImages() {
  // TODO
}

void SetArmourHud(int on) {
  // TODO
}

void ResetHudState() {
  // TODO
}

void InitHudLayout() {
  // TODO
}

void OpenCommWindow(const char* file) {
  // TODO
}

void OpenZoomWindow(int x, int y, int width, int height) {
  // TODO
}

void StartShootingSequence(int count, const int* waits, const char* sound) {
  // TODO
}

void DrawCockpit() {
  // TODO
}

void DrawShootingFlash() {
  // TODO
}
