// Sound levels, the background music, its fade-out and the sound-effect ring.
//
// Volume model: volume = level x 25.5 truncated and clamped to 0..255; a
// sound plays at (int)(masterLevel x 0.1 x volume).
#pragma once

#include "game_types.h"

extern SoundHandle bgmHandle;
extern char bgmName[125];        // file name of the BGM or "NULL"
extern SoundHandle seHandles[10];   // the sound-effect ring
extern int seNextIndex;          // 0..10, the ring position the next load uses
extern bool bgmFading;
extern float fadeVolume;         // volume the BGM plays at during the fade
extern int fadeStartTime;        // ms

// Folder and extension of music paths.
inline constexpr char kBgmFolder[] = "./bgm/";
inline constexpr char kMp3Extension[] = ".mp3";

// Level 0..10 to volume 0..255 (any level; the volume is clamped).
int LevelToVolume(int level);
// (int)(masterLevel x 0.1 x volume), in doubles.
int PlayedVolume(int volume);

// Sets bgmVolume from the level and applies it to the BGM (does not store the level).
void SetBgmLevel(int level);
// Sets seVolume from the level and applies it to the ring (does not store the level).
void SetSeLevel(int level);
// Applies a master level to the BGM and the ring (does not store the level).
void SetMasterLevel(int level);

// bgmVolume / (150 / frameSleepMs), divided in floating point.
float ComputeBgmFadeStep(int volume, int sleepMs);
// The skip (Ctrl) formula: (volume / 150) x master x 0.1, in floating point.
float ComputeSkipFadeStep(int volume, int master);
// "@@bgm NULL": starts the fade-out of the playing BGM.
void StartBgmFade();
// One fade step; run once per story frame while bgmFading.
void StepBgmFade();
// Ends a fade without a step: the music it faded was released or is left
// behind (a load starts its own, a new story starts without any).
void EndBgmFade();

// Loads a file into the ring at seNextIndex (wrapping, deleting the old
// handle), sets its volume, plays it once unless play is false (with the
// ring's two diagnostics), and advances seNextIndex.
void LoadSoundEffectIntoRing(const char* file, bool play);
// Handle of the most recently loaded sound effect (position seNextIndex - 1, 9 for 0).
SoundHandle LastSoundEffect();
// Stops and deletes the ten ring handles (the position is kept).
void StopAllSoundEffects();
// Deletes the ten ring handles.
void DeleteSoundEffects();
// "bstop": stop and delete the BGM, bgmName "NULL".
void StopAndDeleteBgm();
// A story started anew from the title: the music of the story left before
// is released and no longer named (a save names no music until the new
// story starts its own), and no fade goes on, as in the first story of a run.
void ForgetStoryMusic();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetSoundState();
