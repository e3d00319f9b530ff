// The title screen.
#include "title.h"

#include "main_loop.h"

GraphHandle titleItemImages[10][3] = {};
SoundHandle titleBgm = 0;
SoundHandle clickSound = 0;
GraphHandle titleBackground = 0;

Scene RunTitleScene() {
  // TODO
  return kSceneQuit;
}

void LoadTitleImages() {
  // TODO
}

void DeleteTitleItemImages() {
  // TODO
}
