// Screenshots and the save thumbnail.
#include "screenshot.h"

bool screenshotIdle = true;
int screenshotKeyTime = 0;

void TakeScreenshot() {
  // TODO
}

int NextScreenshotNumber(const char* folder) {
  // TODO
  return 0;
}

void CaptureSaveThumbnail() {
  // TODO
}
