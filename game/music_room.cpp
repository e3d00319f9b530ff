// The music room.
#include "music_room.h"

#include "main_loop.h"

char musicNames[40][100] = {};
int musicLastIndex = 0;
char musicTrackPath[300] = "";
SoundHandle musicRoomSound = 0;
bool musicPlaying = false, musicLoop = false;
int selectedTrack = 21;
int musicHoverId = 30;
bool musicHoverPending = false;
MusicRoomImages musicRoomShown = {};
GraphHandle musicRoomImages[7][3] = {};
GraphHandle musicRoomBackground = 0;

Scene RunMusicRoomScene() {
  // TODO
  return returnScene;
}

int ApplyMusicRow(void* context, int columnCount, char** values, char** names) {
  // TODO
  return 0;
}

void LoadMusicRoomImages() {
  // TODO
}

void ReleaseMusicRoomImages() {
  // TODO
}

void DrawMusicRoom() {
  // TODO
}

void HandleMusicRoomInput(int x, int y) {
  // TODO
}

void UpdateMusicRoomHover() {
  // TODO
}
