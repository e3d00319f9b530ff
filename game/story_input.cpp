// Story input: the story scene's per-frame block.
#include "story_input.h"

char keyStates[256] = {};
bool inputLock = true;
int lastInputTime = 0;
bool skipping = false;
bool skipLatch = false;
bool autoMode = false;
int waitForClick = 0;
int mouseX = 0, mouseY = 0;
bool cursorVisible = false;
bool systemCursorShown = false;
int lastMouseX = 0, lastMouseY = 0;
int lastMouseMoveTime = 0;
int nameKeyTime = 0;
int volumeKeyTime = 0;

bool RunStoryFrame() {
  // TODO
  return true;
}

void UpdateMouseCursor() {
  // TODO
}

bool IsWindowedAndInactive() {
  // TODO
  return false;
}
