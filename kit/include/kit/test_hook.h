// The kit's test mode: a virtual millisecond clock and a per-frame hook that
// lets a test drive the whole program in-process, headless.
//
//   kit::test::EnableTestMode();              // before InitLibrary
//   kit::test::SetMessageBoxAnswer(IDNO);
//   kit::test::SetFrameHook([&](kit::test::Frame& f) {
//     if (f.index == 10) f.Click(640, 360);
//     if (f.index == 500) f.CloseWindow();
//   });
//   int rc = WinMain(nullptr, nullptr, nullptr, 0);
//
// The hook is called from PumpWindowMessages, once per pumped frame, before
// the pump returns; what it sets is what the game reads in that frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit::test {

// An RGBA picture copied from the back screen (0xAARRGGBB per pixel).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Frame {
  std::uint64_t index = 0;   // number of pumps so far, from 0
  int nowMs = 0;             // the virtual clock at this pump

  // Input for this frame; it stays as set until changed.
  void SetMouse(int x, int y);            // back-screen pixels
  void SetButtons(int buttons);           // bit 1 left, bit 2 right
  void SetKey(int scanCode, bool down);   // DirectInput scan code
  void ReleaseAllKeys();
  void AddWheel(int notches);             // > 0 away from the user
  void SetWindowActive(bool active);
  // Left button down at (x, y) now; released automatically by the pump after
  // `holdFrames` further frames (the game sees it down in this frame and the
  // next `holdFrames` frames).
  void Click(int x, int y, int holdFrames = 2);
  // Press a key now; released after `holdFrames` further frames, as Click.
  void Tap(int scanCode, int holdFrames = 2);
  void CloseWindow();                     // PumpWindowMessages reports it from now on
};

// Must be called before InitLibrary: virtual clock, no real sleeping, SDL's
// dummy video and audio drivers unless a display is explicitly wanted (the
// SDL_VIDEODRIVER / SDL_AUDIODRIVER environment variables are then left as
// they are). Starts from a fresh test state, as ResetTestMode.
//
// In test mode the named locks (CreateMutexA, the single-instance lock) are
// private to the test process and the processes it forks, so test processes
// running side by side do not see each other's locks.
void EnableTestMode();
// Back to the real clock, input and Windows layer (call after EndLibrary).
void DisableTestMode();
bool IsTestMode();
// Resets every test-mode setting (hook, answers, injected input, clock to 0).
void ResetTestMode();

void SetFrameHook(std::function<void(Frame&)> hook);
// The answer the next MessageBoxA calls return (IDYES, IDNO, IDCANCEL, or 0 = failure).
void SetMessageBoxAnswer(int answer);
// Desktop size reported by GetSystemMetrics(78/79) in test mode.
void SetDesktopSize(int width, int height);
// Whether GetAsyncKeyState(VK_RETURN) reports Enter held, for how many calls.
void HoldEnterForAsyncCalls(int calls);

void AdvanceClock(int ms);
int Now();

// The last frame presented by CallFlipScreen, and how many flips so far.
// Pictures are what the window shows: the back screen is opaque, so every
// pixel has alpha 0xFF.
Picture LastPresentedFrame();
std::uint64_t FlipCount();
// The current back screen as it stands (not yet presented).
Picture BackScreen();
// How many times PumpWindowMessages has run since InitLibrary.
std::uint64_t PumpCount();

// Every MessageBoxA call made in test mode, oldest first (text as UTF-8).
struct MessageBoxCall {
  std::string textUtf8;
  std::string captionUtf8;
  unsigned type = 0;
  int answer = 0;
};
std::vector<MessageBoxCall> MessageBoxCalls();

// The window as the program has set it up.
struct WindowInfo {
  bool running = false;          // between InitLibrary and EndLibrary
  int width = 0, height = 0;     // the screen mode (back-screen size)
  bool windowed = true;
  bool titleSet = false;
  std::string titleUtf8;
  bool resizable = false;
  bool runWhenInactive = false;
  bool cursorVisible = true;     // the system cursor
  int samplingMode = 0;
};
WindowInfo Window();

}  // namespace kit::test
