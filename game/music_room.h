// The music room (scene 9).
#pragma once

#include "game_types.h"

extern char musicNames[40][100];   // by t_music id - 1
extern int musicLastIndex;         // largest id - 1 read so far
extern char musicTrackPath[300];   // "./bgm/Menu.mp3" when the room opens
extern SoundHandle musicRoomSound;
extern bool musicPlaying, musicLoop;
extern int selectedTrack;          // [21] row 0..19, 21 none
extern int musicHoverId;           // 0 Play, 1 Stop, 2 Loop, 3 Exit, 6 + row, 30 none
extern bool musicHoverPending;

struct MusicRoomImages {
  GraphHandle play, stop, loop, exit, bonus1, bonus2;
  GraphHandle bars[20];
};
extern MusicRoomImages musicRoomShown;
// Off, on, over of Play, Stop, Loop, track bar, Exit, bonus 1, bonus 2.
extern GraphHandle musicRoomImages[7][3];
extern GraphHandle musicRoomBackground;

Scene RunMusicRoomScene();
int ApplyMusicRow(void* context, int columnCount, char** values, char** names);
void LoadMusicRoomImages();
void ReleaseMusicRoomImages();
void DrawMusicRoom();
void HandleMusicRoomInput(int x, int y);
void UpdateMusicRoomHover();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetMusicRoomState();
