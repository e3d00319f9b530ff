// The kit's test mode: virtual clock, injected input, canned Windows answers
// and a per-frame hook called from PumpWindowMessages.
#include "kit/test_hook.h"
#include "draw_engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/codepage.h"
#include "kit/winapi.h"
#include "surface.h"
#include "window.h"

namespace kit {
namespace {

// A release of a key or of mouse buttons that waits until the pump count reaches dueFrame, when
// ApplyDueReleases applies it.
struct PendingRelease {
  std::uint64_t dueFrame = 0;
  bool isKey = false;
  // For a key, an index into Input().keys (masked to 0..255 when applied); for buttons, a bit mask
  // cleared from Input().buttons.
  int code = 0;          // scan code, or button bits
};

// ResetTestMode restores the canned answers and the recorded results; ResetTestRunState clears
// only the pump count, the pending releases and the input.
struct TestState {
  bool enabled = false;
  std::string lockNamespace;
  std::function<void(test::Frame&)> hook;
  int messageBoxAnswer = IDNO;
  int desktopWidth = 1920;
  int desktopHeight = 1080;
  // How many GetAsyncKeyState(VK_RETURN) queries still report Enter as down; TestTakeAsyncEnter
  // counts it down.
  int asyncEnterCalls = 0;
  std::uint64_t pumpCount = 0;
  std::uint64_t flipCount = 0;
  int lastWidth = 0;
  int lastHeight = 0;
  // Rows are packed lastWidth pixels apart, with the back screen's stride dropped.
  std::vector<std::uint32_t> lastFrame;
  std::vector<PendingRelease> pending;
  std::vector<test::MessageBoxCall> boxes;
};

TestState g_test;

// Drops pending releases that would undo an input state set just now. Keys match by exact scan
// code; buttons match when any bit overlaps. For example, code ~0 cancels every button release,
// and code 1 cancels a pending release with code 1 or 3.
void CancelPending(bool isKey, int code) {
  auto& p = g_test.pending;
  p.erase(std::remove_if(p.begin(), p.end(),
                         [&](const PendingRelease& r) {
                           if (r.isKey != isKey) return false;
                           return isKey ? r.code == code : (r.code & code) != 0;
                         }),
          p.end());
}

// Cancelling first keeps at most one pending release per key, so tapping the same key again moves
// its release rather than adding a second one.
void Schedule(bool isKey, int code, std::uint64_t dueFrame) {
  CancelPending(isKey, code);
  g_test.pending.push_back(PendingRelease{dueFrame, isKey, code});
}

// Releases every entry due at or before this frame. The erase comes after the loop so the vector
// is not changed while it is being walked.
void ApplyDueReleases(std::uint64_t frame) {
  auto& p = g_test.pending;
  for (const auto& r : p) {
    if (r.dueFrame > frame) continue;
    if (r.isKey) {
      Input().keys[r.code & 0xFF] = 0;
    } else {
      Input().buttons &= ~r.code;
    }
  }
  p.erase(std::remove_if(p.begin(), p.end(), [&](const PendingRelease& r) { return r.dueFrame <= frame; }),
          p.end());
}

// Copies a surface as the window shows it (opaque).
test::Picture ToPicture(const std::uint32_t* pixels, int width, int height, int stride) {
  test::Picture picture;
  // An empty picture, for example before any frame has been presented.
  if (width <= 0 || height <= 0 || pixels == nullptr) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * stride;
    std::uint32_t* dst = picture.pixels.data() + static_cast<std::size_t>(y) * width;
    // Forces alpha to full, because the window shows the premultiplied pixels as opaque.
    for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  return picture;
}

}  // namespace

bool TestModeOn() { return g_test.enabled; }

std::string LockNamespace() { return g_test.enabled ? g_test.lockNamespace : std::string(); }

// Due releases are applied before the hook runs, so the hook sees this frame's state. For example,
// Click at index 5 with holdFrames 2 is due at 8: the button stays down until the pump with index
// 8 clears it, before that pump's hook.
void RunTestFrame() {
  test::Frame frame;
  frame.index = g_test.pumpCount;
  frame.nowMs = ClockNow();
  ApplyDueReleases(frame.index);
  if (g_test.hook) {
    auto hook = g_test.hook;  // the hook may replace itself
    hook(frame);
  }
  ++g_test.pumpCount;
}

// lastFrame is resized before the bands run, so each band copies rows [y0, y1) into its own rows,
// and no two bands write the same place.
void RecordPresentedFrame(const Surface& back) {
  ++g_test.flipCount;
  g_test.lastWidth = back.width;
  g_test.lastHeight = back.height;
  g_test.lastFrame.resize(static_cast<std::size_t>(back.width) * back.height);
  draw::RunRowBands(0, back.height, 64, [&back](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      std::memcpy(g_test.lastFrame.data() + static_cast<std::size_t>(y) * back.width, back.Row(y),
                  static_cast<std::size_t>(back.width) * 4);
    }
  });
}

// Keeps the hook and the canned answers, but restarts the frame index at 0 with no held keys or
// buttons left over.
void ResetTestRunState() {
  g_test.pumpCount = 0;
  g_test.pending.clear();
  ResetInput();
}

// Records the text and caption converted from Shift-JIS to UTF-8 (null as empty), with the type
// and the canned answer, and returns that answer without showing anything.
int TestMessageBoxAnswer(const char* textSjis, const char* captionSjis, unsigned type) {
  test::MessageBoxCall call;
  call.textUtf8 = core::SjisToUtf8(textSjis ? textSjis : "");
  call.captionUtf8 = core::SjisToUtf8(captionSjis ? captionSjis : "");
  call.type = type;
  call.answer = g_test.messageBoxAnswer;
  g_test.boxes.push_back(call);
  return call.answer;
}

void TestDesktopSize(int* width, int* height) {
  *width = g_test.desktopWidth;
  *height = g_test.desktopHeight;
}

bool TestTakeAsyncEnter() {
  if (g_test.asyncEnterCalls <= 0) return false;
  --g_test.asyncEnterCalls;
  return true;
}

}  // namespace kit

namespace kit::test {

using kit::g_test;

void Frame::SetMouse(int x, int y) {
  Input().mouseX = x;
  Input().mouseY = y;
}

void Frame::SetButtons(int buttons) {
  // ~0 overlaps every bit, so no earlier Click release can clear the buttons set here.
  CancelPending(false, ~0);
  Input().buttons = buttons;
}

void Frame::SetKey(int scanCode, bool down) {
  if (scanCode < 0 || scanCode > 255) return;
  CancelPending(true, scanCode);
  Input().keys[scanCode] = down ? 1 : 0;
}

void Frame::ReleaseAllKeys() {
  g_test.pending.erase(std::remove_if(g_test.pending.begin(), g_test.pending.end(),
                                      [](const PendingRelease& r) { return r.isKey; }),
                       g_test.pending.end());
  // Pending key releases are dropped first so none fires later; button releases stay.
  std::memset(Input().keys, 0, sizeof Input().keys);
}

void Frame::AddWheel(int notches) { Input().wheel += notches; }

void Frame::SetWindowActive(bool active) { Input().active = active; }

void Frame::Click(int x, int y, int holdFrames) {
  SetMouse(x, y);
  Input().buttons |= 1;
  // A negative hold counts as 0, so the release falls due at the next pump; any earlier button-1
  // release is replaced.
  Schedule(false, 1, index + static_cast<std::uint64_t>(std::max(holdFrames, 0)) + 1);
}

void Frame::Tap(int scanCode, int holdFrames) {
  if (scanCode < 0 || scanCode > 255) return;
  Input().keys[scanCode] = 1;
  Schedule(true, scanCode, index + static_cast<std::uint64_t>(std::max(holdFrames, 0)) + 1);
}

void Frame::CloseWindow() { MarkWindowClosed(); }

void EnableTestMode() {
  // The namespace is fixed at the first enable and tied to the process id, so the named locks of a
  // test run do not meet those of other processes. The setenv calls do not overwrite drivers
  // already chosen in the environment.
  if (g_test.lockNamespace.empty()) g_test.lockNamespace = ".test" + std::to_string(getpid());
  g_test.enabled = true;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ResetTestMode();
}

void DisableTestMode() {
  ResetTestMode();
  g_test.enabled = false;
}

bool IsTestMode() { return g_test.enabled; }

void ResetTestMode() {
  g_test.hook = nullptr;
  g_test.messageBoxAnswer = IDNO;
  g_test.desktopWidth = 1920;
  g_test.desktopHeight = 1080;
  g_test.asyncEnterCalls = 0;
  g_test.flipCount = 0;
  g_test.lastWidth = g_test.lastHeight = 0;
  g_test.lastFrame.clear();
  g_test.boxes.clear();
  ResetTestRunState();
  ClockReset();
}

void SetFrameHook(std::function<void(Frame&)> hook) { g_test.hook = std::move(hook); }

void SetMessageBoxAnswer(int answer) { g_test.messageBoxAnswer = answer; }

void SetDesktopSize(int width, int height) {
  g_test.desktopWidth = width;
  g_test.desktopHeight = height;
}

void HoldEnterForAsyncCalls(int calls) { g_test.asyncEnterCalls = std::max(calls, 0); }

void AdvanceClock(int ms) { ClockAdvance(ms); }

int Now() { return ClockNow(); }

Picture LastPresentedFrame() {
  // lastFrame is packed, so its stride is its width.
  return ToPicture(g_test.lastFrame.data(), g_test.lastWidth, g_test.lastHeight, g_test.lastWidth);
}

std::uint64_t FlipCount() { return g_test.flipCount; }

Picture BackScreen() {
  // BackScreen is valid only after InitLibrary, so an empty picture is returned before that.
  if (!LibraryRunning()) return Picture{};
  const Surface& back = kit::BackScreen();
  return ToPicture(back.pixels.data(), back.width, back.height, back.stride);
}

std::uint64_t PumpCount() { return g_test.pumpCount; }

std::vector<MessageBoxCall> MessageBoxCalls() { return g_test.boxes; }

WindowInfo Window() {
  const WindowSettings& s = Settings();
  WindowInfo info;
  info.running = LibraryRunning();
  info.width = s.screenWidth;
  info.height = s.screenHeight;
  info.windowed = s.windowed;
  info.titleSet = s.titleSet;
  info.titleUtf8 = s.titleUtf8;
  info.resizable = s.resizable;
  info.runWhenInactive = s.runWhenInactive;
  info.cursorVisible = s.cursorVisible;
  info.samplingMode = CurrentDrawState().samplingMode;
  return info;
}

}  // namespace kit::test
