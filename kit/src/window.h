// Internals of the kit's window, presentation, input, clock and test mode,
// shared by library.cpp, window.cpp, input.cpp, clock.cpp, test_hook.cpp and
// winapi.cpp (and by white-box tests and benchmarks).
#pragma once

#include <SDL.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

struct Surface;

// ---------------------------------------------------------------------------
// Letterbox geometry

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle with the picture's aspect ratio, centred in the area.
Rect LetterboxRect(int areaW, int areaH, int pictureW, int pictureH);
// A point of the area to picture pixels through the letterbox `box`. Points
// outside the box map outside the picture (negative left of / above it).
void AreaToPicture(const Rect& box, int pictureW, int pictureH, int ax, int ay, int* px, int* py);
// A picture pixel (its centre) to a point of the area.
void PictureToArea(const Rect& box, int pictureW, int pictureH, int px, int py, int* ax, int* ay);

// ---------------------------------------------------------------------------
// Window settings (kept across InitLibrary / EndLibrary) and the window

struct WindowSettings {
  int screenWidth = 640;
  int screenHeight = 480;
  bool windowed = true;
  std::string titleUtf8;
  bool titleSet = false;
  bool resizable = false;
  bool keepAspect = true;
  bool maximizeBox = false;
  bool runWhenInactive = false;
  bool changeInPlace = true;
  bool allowSecondInstance = true;
  bool keepGraphSource = false;
  bool cursorVisible = true;
};
WindowSettings& Settings();

bool LibraryRunning();
void SetLibraryRunning(bool running);

// Initialises SDL's video and makes the window, renderer and screen texture.
bool OpenMainWindow();
void CloseMainWindow();
SDL_Window* MainWindow();
SDL_Renderer* MainRenderer();
// Applies a changed screen mode / window mode / title / flags to the open window.
void ApplyScreenModeToWindow();
void ApplyWindowedModeToWindow();
void ApplyWindowFlags();
void ApplyCursorVisibility();

// Uploads the back screen into the screen texture (the costly part of a flip).
bool UploadBackScreen();
// Upload, then draw the texture letterboxed into the renderer (no present).
bool RenderBackScreen();
// Where the back screen lands in the window, in window points.
Rect WindowLetterbox();

// Drains SDL's event queue into the window and input state. Does not call the
// test hook.
void ProcessWindowEvents();
bool WindowClosed();
void MarkWindowClosed();
bool WindowHasFocus();
void ResetWindowRunState();

// ---------------------------------------------------------------------------
// Input

constexpr int kKeyCircumflex = 0x90;
constexpr int kKeyColon = 0x92;

// Presses taken from the window's events, kept until the game's reads have
// seen them, so that a press let go again before a read (a touchpad's tap, a
// quick click or key press) is not lost. A frame runs from one pump to the
// next, and its reads agree on these presses: one taken in before the
// frame's first read is reported by every read of the frame; one taken in
// after it (by a later read, a wheel read or a wait) waits for the next
// frame, unless a read finds it still held, which then reports it for the
// rest of the frame. A press reported in one frame is gone at the next pump
// (the live state still reports a press that is held).
template <std::size_t N>
struct PressLatch {
  std::bitset<N> waiting;   // taken in, not yet reported
  std::bitset<N> frame;     // reported by this frame's reads
  bool read = false;        // this frame has had a read

  void Press(std::size_t index) {
    if (index < N) waiting.set(index);
  }
  // What a read reports, given what is held now.
  std::bitset<N> Read(const std::bitset<N>& held) {
    if (!read) {
      frame |= waiting;
      waiting.reset();
      read = true;
    } else {
      frame |= waiting & held;
      waiting &= ~held;
    }
    return held | frame;
  }
  void NextFrame() {
    frame.reset();
    read = false;
  }
};

// The key latch's place for '@' typed as Shift+2 (a 2 pressed while Shift was
// held), after the SDL scancodes.
constexpr std::size_t kShiftedTwo = SDL_NUM_SCANCODES;

struct InputState {
  int mouseX = 0, mouseY = 0;      // back-screen pixels (test mode)
  int buttons = 0;                 // bit 1 left, bit 2 right, bit 4 middle (test mode)
  PressLatch<3> buttonPresses;     // left, right, middle (real input)
  PressLatch<kShiftedTwo + 1> keyPresses;     // by SDL scancode, then kShiftedTwo (real input)
  bool twoPressedWithShift = false;           // the 2 now held went down with Shift (real input)
  int wheel = 0;                   // notches not yet read
  bool active = true;              // window focus (test mode)
  unsigned char keys[256] = {};    // scan codes (test mode)
};
InputState& Input();
void ResetInput();
void HandleInputEvent(const SDL_Event& event);
// Called by every pump: the latched presses' next frame begins.
void NextInputFrame();

// The scan code of an SDL scancode by its position on a US keyboard (0: none).
int ScancodeToDirectInput(SDL_Scancode scancode);
// Layout-dependent keys: the scancodes that type '@', '^' and ':' unshifted
// (SDL_SCANCODE_UNKNOWN when the layout has none).
struct KeyLayout {
  SDL_Scancode at = SDL_SCANCODE_UNKNOWN;
  SDL_Scancode circumflex = SDL_SCANCODE_UNKNOWN;
  SDL_Scancode colon = SDL_SCANCODE_UNKNOWN;
};
KeyLayout CurrentKeyLayout();
// Fills out[256] from SDL's keyboard state array. `shiftedTwo`: a 2 pressed
// with Shift is down, which is '@' on a layout with no key of its own for it.
void MapKeyboardState(const Uint8* sdlKeys, int count, const KeyLayout& layout, bool shiftedTwo,
                      unsigned char out[256]);

// ---------------------------------------------------------------------------
// Clock

int ClockNow();
void ClockAdvance(int ms);
void ClockReset();

// ---------------------------------------------------------------------------
// Test mode

bool TestModeOn();
// Called by PumpWindowMessages once per pump in test mode.
void RunTestFrame();
// Called by CallFlipScreen with what was presented.
void RecordPresentedFrame(const Surface& backScreen);
// Called by InitLibrary: frame count, window-closed and injected input start afresh.
void ResetTestRunState();
// Test-mode answers of the Windows layer.
int TestMessageBoxAnswer(const char* textSjis, const char* captionSjis, unsigned type);
void TestDesktopSize(int* width, int* height);
bool TestTakeAsyncEnter();
// Suffix that keeps lock files of separate test processes apart ("" outside
// test mode).
std::string LockNamespace();

// ---------------------------------------------------------------------------
// Named locks: a file in the runtime folder held with flock. The kernel drops
// the lock when its holder ends, however it ends.

struct NamedLock {
  int fd = -1;
  std::string path;
};
// `kind` and `name` make the file name. Returns 1 when taken, 0 when another
// holder has it, -1 on error.
int TakeNamedLock(const std::string& kind, const std::string& name, NamedLock& lock);
void DropNamedLock(NamedLock& lock);
// The file that stands for a lock of `kind` and `name`.
std::string NamedLockPath(const std::string& kind, const std::string& name);

// File search: matches a Shift-JIS name against a pattern with '*' and '?'.
bool MatchFilePattern(const std::string& pattern, const std::string& name);

}  // namespace kit
