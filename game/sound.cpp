// Sound levels, background music and the sound-effect ring.
#include "sound.h"

SoundHandle bgmHandle = 0;
char bgmName[125] = "";
SoundHandle seHandles[10] = {};
int seNextIndex = 0;
bool bgmFading = false;
float fadeVolume = 0.0f;
int fadeStartTime = 0;

int LevelToVolume(int level) {
  // TODO
  return 0;
}

int PlayedVolume(int volume) {
  // TODO
  return 0;
}

void SetBgmLevel(int level) {
  // TODO
}

void SetSeLevel(int level) {
  // TODO
}

void SetMasterLevel(int level) {
  // TODO
}

float ComputeBgmFadeStep(int volume, int sleepMs) {
  // TODO
  return 0.0f;
}

float ComputeSkipFadeStep(int volume, int master) {
  // TODO
  return 0.0f;
}

void StartBgmFade() {
  // TODO
}

void StepBgmFade() {
  // TODO
}

void LoadSoundEffectIntoRing(const char* file, bool play) {
  // TODO
}

SoundHandle LastSoundEffect() {
  // TODO
  return -1;
}

void StopAllSoundEffects() {
  // TODO
}

void DeleteSoundEffects() {
  // TODO
}

void StopAndDeleteBgm() {
  // TODO
}
