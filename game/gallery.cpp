// The CG gallery.
#include "gallery.h"

#include <cstring>

#include "kit/kit.h"
#include "kit/winapi.h"
#include "main_loop.h"
#include "save_load_screen.h"
#include "settings.h"
#include "story_input.h"
#include "text.h"

// Twelve thumbnail handles, one per grid cell. 0 means no handle is held; each is loaded when the
// gallery scene starts and released when it ends.
GraphHandle galleryThumbnails[12] = {};
GraphHandle galleryBackground = 0;

// The values of the definitions above.
void ResetGalleryState() {
  std::memset(galleryThumbnails, 0, sizeof galleryThumbnails);
  galleryBackground = 0;
}

Scene RunCgGalleryScene() {
  // Read once on entry, so the scene handed back is whatever returnScene held when the gallery
  // opened.
  const Scene exitScene = returnScene;
  galleryBackground = LoadGraphFile("./05/CGBack.jpg", 0);
  for (GraphHandle& thumbnail : galleryThumbnails) thumbnail = LoadGraphFile("./05/CG_Gray.png", 0);

  int mouseX = 0, mouseY = 0;
  char keys[256] = {};
  bool systemShown = false;
  while (currentScene == kSceneGallery) {
    // Escape is tested against the key states read in the previous pass, so the first pass never
    // leaves on it.
    if (PumpWindowMessages() != 0 || keys[kit::kKeyEscape] == 1) break;
    ClearDrawTarget(0);
    GetMousePosition(&mouseX, &mouseY);
    GetAllKeyStates(keys);
    UpdateScreenSystemCursor(mouseY, &systemShown);
    DrawGraphStretched(0, 0, screenWidth, screenHeight, galleryBackground, 1);
    // The lock lifts only once Enter and the left button are both up, so a press still held from
    // the previous scene does nothing here.
    if (inputLock && keys[kit::kKeyEnter] == 0 && (GetMouseButtons() & 1) == 0) {
      inputLock = false;
      GamePrint("ロックを解除したよ\n");
    }
    DrawCgGallery();
    if (!systemShown) DrawScreenCursor(mouseX, mouseY);
    Sleep(40);
    CallFlipScreen();
  }
  // The pictures of a visit are released when it ends.
  for (GraphHandle& thumbnail : galleryThumbnails) {
    DeleteKitHandle(thumbnail, 0);
    thumbnail = 0;
  }
  DeleteKitHandle(galleryBackground, 0);
  galleryBackground = 0;
  return exitScene;
}

void DrawCgGallery() {
  for (int i = 0; i < 12; ++i) {
    // Four columns and three rows in design coordinates, scaled to the screen. For example, i = 5
    // gives column 1 and row 1, so x = 526, y = 381, and the cell spans 390 by 219 from there.
    const int x = 98 + 428 * (i % 4), y = 134 + 247 * (i / 4);
    DrawGraphStretched(ScaleToX(x), ScaleToY(y), ScaleToX(x + 390), ScaleToY(y + 219),
                       galleryThumbnails[i], 1);
  }
}
