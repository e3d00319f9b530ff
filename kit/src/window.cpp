// The main window: SDL window, renderer and the streaming texture the back
// screen is presented through, letterboxed to the window's size.
#include "window.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "kit/kit.h"
#include "surface.h"

namespace kit {
namespace {

// The one window state every function in this file shares. The texture's size is kept so that
// EnsureTexture can reuse a texture of the same size. `closed` is set by quit or close events and
// cleared on open or reset, and `focus` drives the background pause in PumpWindowMessages.
struct MainWindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureW = 0;
  int textureH = 0;
  bool running = false;
  bool closed = false;
  bool focus = true;
};

MainWindowState g_win;
WindowSettings g_settings;

// Rounds toward negative infinity, where C++ division truncates toward zero. For example, -3 / 2
// gives q = -1 with a nonzero remainder and differing signs, so q becomes -2. This lets points
// left of or above the letterbox map to negative coordinates instead of 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void LogSdlError(const char* what) {
  std::string line = std::string(what) + ": " + SDL_GetError() + "\n";
  KitLog(line.c_str());
}

// Reuses the texture when the size matches. Otherwise it destroys the old texture first, so a zero
// size or a failed create returns false and leaves no texture. The scale hint is set before
// creation because SDL reads it when a texture is made.
bool EnsureTexture(int w, int h) {
  if (g_win.texture && g_win.textureW == w && g_win.textureH == h) return true;
  if (g_win.texture) SDL_DestroyTexture(g_win.texture);
  g_win.texture = nullptr;
  if (w <= 0 || h <= 0) return false;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  g_win.texture = SDL_CreateTexture(g_win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!g_win.texture) {
    LogSdlError("screen texture");
    return false;
  }
  SDL_SetTextureBlendMode(g_win.texture, SDL_BLENDMODE_NONE);
  g_win.textureW = w;
  g_win.textureH = h;
  return true;
}

}  // namespace

// Worked example: for an 800x600 area and a 640x480 picture, h = 800*480/640 = 600 fits, giving
// 800x600 at 0,0. For a 1000x600 area, h = 750 > 600, so h = 600, w = 600*640/480 = 800 and x =
// 100. Any non-positive input returns an all-zero rect, and the 64-bit products cannot overflow.
Rect LetterboxRect(int areaW, int areaH, int pictureW, int pictureH) {
  Rect r;
  if (areaW <= 0 || areaH <= 0 || pictureW <= 0 || pictureH <= 0) return r;
  // Fit the width first; when that is too tall, fit the height.
  std::int64_t w = areaW;
  std::int64_t h = static_cast<std::int64_t>(areaW) * pictureH / pictureW;
  if (h > areaH) {
    h = areaH;
    w = static_cast<std::int64_t>(areaH) * pictureW / pictureH;
  }
  // The clamp to at least 1 keeps a very thin area from producing an empty box, which
  // AreaToPicture would pass through unscaled.
  r.w = static_cast<int>(std::max<std::int64_t>(w, 1));
  r.h = static_cast<int>(std::max<std::int64_t>(h, 1));
  r.x = (areaW - r.w) / 2;
  r.y = (areaH - r.h) / 2;
  return r;
}

// Scales the offset from the box origin by picture/box. With box x=100, w=800 and a picture width
// of 640: ax=99 gives floor(-640/800) = -1 (truncation would give 0), ax=100 gives 0, and ax=899
// gives floor(799*640/800) = 639. An empty box returns the point unchanged.
void AreaToPicture(const Rect& box, int pictureW, int pictureH, int ax, int ay, int* px, int* py) {
  if (box.w <= 0 || box.h <= 0) {
    *px = ax;
    *py = ay;
    return;
  }
  *px = static_cast<int>(FloorDiv(static_cast<std::int64_t>(ax - box.x) * pictureW, box.w));
  *py = static_cast<int>(FloorDiv(static_cast<std::int64_t>(ay - box.y) * pictureH, box.h));
}

// Maps the pixel's centre, (2p+1)/2 * box/picture. With box x=100, w=800 and picture 640: px=0
// gives 100 + floor(800/1280) = 100, and px=639 gives 100 + floor(1279*800/1280) = 899.
// AreaToPicture maps both of these back to the same pixel.
void PictureToArea(const Rect& box, int pictureW, int pictureH, int px, int py, int* ax, int* ay) {
  if (pictureW <= 0 || pictureH <= 0) {
    *ax = px;
    *ay = py;
    return;
  }
  *ax = box.x + static_cast<int>(FloorDiv((2 * static_cast<std::int64_t>(px) + 1) * box.w, 2 * pictureW));
  *ay = box.y + static_cast<int>(FloorDiv((2 * static_cast<std::int64_t>(py) + 1) * box.h, 2 * pictureH));
}

WindowSettings& Settings() { return g_settings; }

bool LibraryRunning() { return g_win.running; }
void SetLibraryRunning(bool running) { g_win.running = running; }

SDL_Window* MainWindow() { return g_win.window; }
SDL_Renderer* MainRenderer() { return g_win.renderer; }

// Returns true at once when a window is already open. Each failure undoes what it started, and a
// renderer or texture failure goes through CloseMainWindow, which also quits the subsystems
// because the window exists by then.
bool OpenMainWindow() {
  if (g_win.window) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    LogSdlError("video start");
    return false;
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (!g_settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (g_settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  g_win.window = SDL_CreateWindow(g_settings.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, g_settings.screenWidth,
                                  g_settings.screenHeight, flags);
  if (!g_win.window) {
    LogSdlError("window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  g_win.renderer = SDL_CreateRenderer(g_win.window, -1, 0);
  // Falls back to a software renderer when the default one cannot be made.
  if (!g_win.renderer) g_win.renderer = SDL_CreateRenderer(g_win.window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_win.renderer || !EnsureTexture(g_settings.screenWidth, g_settings.screenHeight)) {
    LogSdlError("renderer");
    CloseMainWindow();
    return false;
  }
  g_win.closed = false;
  g_win.focus = true;
  ApplyCursorVisibility();
  // Start from a black window rather than whatever the system leaves there.
  SDL_SetRenderDrawColor(g_win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_win.renderer);
  SDL_RenderPresent(g_win.renderer);
  return true;
}

// Destroys in reverse order of creation. The subsystems are quit only when a window existed,
// matching OpenMainWindow, which quits them itself when window creation fails. A call with nothing
// open does nothing.
void CloseMainWindow() {
  if (g_win.texture) SDL_DestroyTexture(g_win.texture);
  if (g_win.renderer) SDL_DestroyRenderer(g_win.renderer);
  if (g_win.window) SDL_DestroyWindow(g_win.window);
  const bool hadWindow = g_win.window != nullptr;
  g_win.texture = nullptr;
  g_win.renderer = nullptr;
  g_win.window = nullptr;
  g_win.textureW = g_win.textureH = 0;
  if (hadWindow) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// In fullscreen the window keeps the desktop size, and only the texture follows the new screen
// size, so the letterbox rescales it.
void ApplyScreenModeToWindow() {
  if (!g_win.window) return;
  if (g_settings.windowed) {
    SDL_SetWindowSize(g_win.window, g_settings.screenWidth, g_settings.screenHeight);
    SDL_SetWindowPosition(g_win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  EnsureTexture(g_settings.screenWidth, g_settings.screenHeight);
}

// On leaving fullscreen, the screen size and centring are reapplied.
void ApplyWindowedModeToWindow() {
  if (!g_win.window) return;
  SDL_SetWindowFullscreen(g_win.window, g_settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (g_settings.windowed) ApplyScreenModeToWindow();
}

void ApplyWindowFlags() {
  if (!g_win.window) return;
  SDL_SetWindowTitle(g_win.window, g_settings.titleUtf8.c_str());
  SDL_SetWindowResizable(g_win.window, g_settings.resizable ? SDL_TRUE : SDL_FALSE);
}

// Before video starts this does nothing, and OpenMainWindow applies the setting once the window
// exists.
void ApplyCursorVisibility() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
}

// Uses window points and the settings' screen size. RenderBackScreen instead uses the renderer's
// output pixels and the texture size, which can differ.
Rect WindowLetterbox() {
  int w = 0, h = 0;
  if (g_win.window) SDL_GetWindowSize(g_win.window, &w, &h);
  return LetterboxRect(w, h, g_settings.screenWidth, g_settings.screenHeight);
}

bool UploadBackScreen() {
  if (!g_win.renderer) return false;
  Surface& back = BackScreen();
  if (back.width <= 0 || back.height <= 0 || back.pixels.empty()) return false;
  // Resizes the texture to the back screen. The pitch stride*4 treats the stride as a count of
  // 4-byte ARGB8888 pixels.
  if (!EnsureTexture(back.width, back.height)) return false;
  // The texture's alpha is ignored (blend mode none): the back screen is shown opaque.
  return SDL_UpdateTexture(g_win.texture, nullptr, back.pixels.data(), back.stride * 4) == 0;
}

// Clears to black each frame so the bars stay black. The caller presents.
bool RenderBackScreen() {
  if (!UploadBackScreen()) return false;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(g_win.renderer, &outW, &outH);
  Rect box = LetterboxRect(outW, outH, g_win.textureW, g_win.textureH);
  SDL_Rect dst{box.x, box.y, box.w, box.h};
  SDL_SetRenderDrawColor(g_win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_win.renderer);
  return SDL_RenderCopy(g_win.renderer, g_win.texture, nullptr, &dst) == 0;
}

void ProcessWindowEvents() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        g_win.closed = true;
        break;
      case SDL_WINDOWEVENT:
        // Only events of the main window's ID change state. Quit and window events never reach
        // HandleInputEvent.
        if (g_win.window && event.window.windowID == SDL_GetWindowID(g_win.window)) {
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) g_win.closed = true;
          if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_win.focus = true;
          if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_win.focus = false;
        }
        break;
      default:
        HandleInputEvent(event);
        break;
    }
  }
}

bool WindowClosed() { return g_win.closed; }
void MarkWindowClosed() { g_win.closed = true; }
bool WindowHasFocus() { return g_win.focus; }
void ResetWindowRunState() {
  g_win.closed = false;
  g_win.focus = true;
}

}  // namespace kit

using kit::g_settings;
using kit::g_win;

// NextInputFrame runs before the events are drained, so presses taken in by this pump belong to
// the new frame. Returns -1 when the library is not running or the window is closed, otherwise 0.
// Test mode never pauses for focus.
int PumpWindowMessages() {
  if (!g_win.running) return -1;
  kit::NextInputFrame();
  kit::ProcessWindowEvents();
  if (kit::TestModeOn()) {
    kit::RunTestFrame();
  } else if (!g_settings.runWhenInactive) {
    // Pause while the window is in the background, until it comes back or closes.
    while (!g_win.closed && !g_win.focus) {
      // Waits up to 100 ms without removing the event; ProcessWindowEvents then drains it.
      SDL_WaitEventTimeout(nullptr, 100);
      kit::ProcessWindowEvents();
    }
  }
  return g_win.closed ? -1 : 0;
}

int IsWindowActive() {
  if (!g_win.running) return 0;
  // Test mode answers from the injected `active` flag, not real focus.
  if (kit::TestModeOn()) return kit::Input().active ? 1 : 0;
  return g_win.focus ? 1 : 0;
}

// Returns -1 when the library is not running or drawing failed. In test mode the back screen is
// recorded even when the render failed.
int CallFlipScreen() {
  if (!g_win.running) return -1;
  // A headless test run (the dummy video driver) shows nothing: the frame is
  // only recorded for the test.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool headless = kit::TestModeOn() && driver != nullptr && std::strcmp(driver, "dummy") == 0;
  const bool drawn = headless || kit::RenderBackScreen();
  if (drawn && !headless) SDL_RenderPresent(g_win.renderer);
  if (kit::TestModeOn()) kit::RecordPresentedFrame(kit::BackScreen());
  return drawn ? 0 : -1;
}
