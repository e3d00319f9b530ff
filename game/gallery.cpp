// The CG gallery.
#include "gallery.h"

#include "main_loop.h"

GraphHandle galleryThumbnails[12] = {};
GraphHandle galleryBackground = 0;

Scene RunCgGalleryScene() {
  // TODO
  return returnScene;
}

void DrawCgGallery() {
  // TODO
}
