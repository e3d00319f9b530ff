// The story scene's per-frame block: cursor, window buttons, input latch,
// advance, skip, auto, hide, keys, choice poll, fade and the script step.
#pragma once

extern char keyStates[256];      // by scan code, 1 = down; refilled once per story frame
extern bool inputLock;           // [true] input latch
extern int lastInputTime;        // ms of the last action or lock release
extern bool skipping;
extern bool skipLatch;           // skipping was started by Ctrl
extern bool autoMode;
extern int waitForClick;         // 1 = the script waits for a click
// The toggle keys (E, A) that have acted during their present press: a key
// acts once per press, however long it is held.
extern bool nameKeyActed;
extern bool autoKeyActed;

// Cursor upkeep.
extern int mouseX, mouseY;       // window pixels
extern bool cursorVisible;       // the custom cursor is drawn (auto-hide state)
extern bool systemCursorShown;   // the system cursor shows above the client area
extern int lastMouseX, lastMouseY;
extern int lastMouseMoveTime;

// Key timers (ms).
extern int nameKeyTime;
extern int volumeKeyTime;

// The story block of one frame (scene 1). Returns false when a script line
// threw and the program has been ended (the main loop returns at once).
bool RunStoryFrame();
// Reads the mouse and keeps the custom and system cursors; story and backlog view.
void UpdateMouseCursor();

// The guard box: x 0..1280, y 0..72 window pixels, compared unsigned (a
// position left of or above the window is outside).
inline bool IsMouseInGuardBox(int x, int y) {
  return static_cast<unsigned>(x) <= 1280u && static_cast<unsigned>(y) <= 72u;
}
// windowSizeSetting is not 3 and the window is not active.
bool IsWindowedAndInactive();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetStoryInputState();
