// The CG gallery (scene 7).
#pragma once

#include "game_types.h"

extern GraphHandle galleryThumbnails[12];   // "./05/CG_Gray.png" each
extern GraphHandle galleryBackground;       // "./05/CGBack.jpg"

Scene RunCgGalleryScene();
void DrawCgGallery();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetGalleryState();
