// Entry, start-up and game initialisation.
#include "startup.h"

#include "main_loop.h"

int launchMode = 20;
int desktopWidth = 0;
int desktopHeight = 0;
HANDLE singleInstanceMutex = nullptr;
SoundHandle chimeSound = -1;
const char* iniFileName = "";
GraphHandle cursorImage = 0;
SoundHandle settingsClickSound = 0;
bool gameImagesLoaded = false;

// TODO: made with GetColorValue at static initialisation.
ColourValue whiteColour = 0;
ColourValue musicWhiteColour = 0;
ColourValue musicBlackColour = 0;
ColourValue routeWhiteColour = 0;

int WinMain(void* instance, void* previousInstance, char* commandLine, int showMode) {
  // TODO: single instance, window-size question, screen mode, kit start, InitGame, RunSceneLoop.
  return -1;
}

void InitGame() {
  // TODO
}
