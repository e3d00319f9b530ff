// Sound levels, background music and the sound-effect ring.
#include "sound.h"

#include <cstring>

#include "kit/kit.h"
#include "settings.h"
#include "text.h"

SoundHandle bgmHandle = 0;
char bgmName[125] = "";
SoundHandle seHandles[10] = {};
int seNextIndex = 0;
bool bgmFading = false;
float fadeVolume = 0.0f;
int fadeStartTime = 0;

// The values of the definitions above.
void ResetSoundState() {
  bgmHandle = 0;
  std::memset(bgmName, 0, sizeof bgmName);
  std::memset(seHandles, 0, sizeof seHandles);
  seNextIndex = 0;
  bgmFading = false;
  fadeVolume = 0.0f;
  fadeStartTime = 0;
}

// Truncates and then clamps: level 7 gives 178, level 11 gives 280 and then 255, and level -1
// gives 0.
int LevelToVolume(int level) {
  int volume = static_cast<int>(level * 25.5);
  if (volume < 0) return 0;
  if (volume > 255) return 255;
  return volume;
}

// Example: master 8 and volume 127 give 0.8 x 127 = 101.6, played as 101.
int PlayedVolume(int volume) { return static_cast<int>(masterLevel * 0.1 * volume); }

void SetBgmLevel(int level) {
  bgmVolume = LevelToVolume(level);
  int played = PlayedVolume(bgmVolume);
  SetSoundHandleVolume(played, bgmHandle);
  GamePrint("BGMのレベルを%d 音量を%dに変えたよ\n", level, played);
}

void SetSeLevel(int level) {
  seVolume = LevelToVolume(level);
  int played = PlayedVolume(seVolume);
  // All ten ring positions get the volume, empty ones included.
  for (SoundHandle handle : seHandles) SetSoundHandleVolume(played, handle);
  GamePrint("SEのレベルを%d 音量を%dに変えたよ\n", level, played);
}

// The factor comes from the argument, not masterLevel, so a level can be heard before it is
// stored; level 5 plays volume 127 at 63.
void SetMasterLevel(int level) {
  double factor = level * 0.1;
  int bgm = static_cast<int>(bgmVolume * factor);
  SetSoundHandleVolume(bgm, bgmHandle);
  GamePrint("BGMの音量を%dに変えたよ\n", bgm);
  int se = static_cast<int>(seVolume * factor);
  for (SoundHandle handle : seHandles) {
    SetSoundHandleVolume(se, handle);
    GamePrint("SEの音量を%dに変えたよ\n", se);
  }
}

float ComputeBgmFadeStep(int volume, int sleepMs) {
  // Frames per fade = 150 / frame time; the division is done in floating
  // point so that 127 at 5 ms gives 4.2333 rather than an integer quotient.
  float framesPerFade = 150.0f / static_cast<float>(sleepMs);
  // At 30 ms per frame: 150 / 30 = 5 frames, so 127 / 5 = 25.4 per frame. The frame count times
  // the frame time is 150 ms at any speed.
  return static_cast<float>(volume) / framesPerFade;
}

float ComputeSkipFadeStep(int volume, int master) {
  return static_cast<float>((static_cast<double>(volume) / 150.0) * (master * 0.1));
}

void StartBgmFade() {
  // The fade starts from the volume actually playing: 127 x 10 x 0.1 = 127 at master 10.
  fadeVolume = static_cast<float>(
      static_cast<double>(static_cast<float>(bgmVolume) * static_cast<float>(masterLevel)) * 0.1);
  fadeStartTime = GetMillisecondCounter();
  bgmFading = true;
}

void StepBgmFade() {
  if (!bgmFading) return;
  fadeVolume -= bgmFadeStep;
  // Volume 127 at a step of 12.7 reaches zero after about ten frames.
  if (fadeVolume <= 0.0f) {
    GamePrint("かかった時間は%d msだよ\n", GetMillisecondCounter() - fadeStartTime);
    bgmFading = false;
    StopSoundHandle(bgmHandle);
    DeleteKitHandle(bgmHandle, 0);
    SetBgmLevel(bgmLevel);
    fadeVolume = 0.0f;
    GamePrint("曲が完全に止まったね\n");
    return;
  }
  SetSoundHandleVolume(static_cast<int>(fadeVolume), bgmHandle);
}

void EndBgmFade() {
  bgmFading = false;
  fadeVolume = 0.0f;
}

void LoadSoundEffectIntoRing(const char* file, bool play) {
  // A position outside 0..9 wraps to 0, so the eleventh load reuses position 0 and deletes the
  // handle loaded there first.
  if (seNextIndex >= 10 || seNextIndex < 0) seNextIndex = 0;
  SoundHandle& slot = seHandles[seNextIndex];
  if (slot > 0) DeleteKitHandle(slot, 0);
  slot = LoadSoundFile(file, 3, -1);
  SetSoundHandleVolume(PlayedVolume(seVolume), slot);
  if (play) {
    PlaySoundHandle(slot, 1, 1);
    GamePrint("se %s を再生してみるよ\n", SjisForPrint(file));
  } else {
    GamePrint("スキップ中だからse %sはスルーしたよ\n", SjisForPrint(file));
  }
  // The index can rest at 10 here; the next load wraps it, and LastSoundEffect reads position 9
  // meanwhile.
  ++seNextIndex;
}

SoundHandle LastSoundEffect() {
  int index = seNextIndex - 1;
  if (index < 0 || index > 9) index = 9;
  return seHandles[index];
}

void StopAllSoundEffects() {
  for (SoundHandle& handle : seHandles) {
    StopSoundHandle(handle);
    DeleteKitHandle(handle, 0);
  }
}

void DeleteSoundEffects() {
  for (SoundHandle& handle : seHandles) DeleteKitHandle(handle, 0);
}

void StopAndDeleteBgm() {
  StopSoundHandle(bgmHandle);
  DeleteKitHandle(bgmHandle, 0);
  CopyBounded(bgmName, "NULL");
}

// Unlike StopAndDeleteBgm, the handle is zeroed, the name is left empty rather than "NULL", and
// any fade is ended.
void ForgetStoryMusic() {
  StopSoundHandle(bgmHandle);
  DeleteKitHandle(bgmHandle, 0);
  bgmHandle = 0;
  bgmName[0] = '\0';
  EndBgmFade();
}
