// Starting and ending the kit, and the settings made before or after the start.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/codepage.h"
#include "core/log.h"
#include "kit/kit.h"
#include "lifecycle.h"
#include "surface.h"
#include "window.h"

namespace kit {
namespace {

NamedLock g_instanceLock;

// The program's own name, which its single-instance lock is named after.
std::string ProgramName() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "program";
  path[n] = '\0';
  std::string full(path);
  auto slash = full.find_last_of('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

constexpr int kMaxScreenSide = 16384;

}  // namespace
}  // namespace kit

using kit::Settings;

int SetScreenMode(int width, int height, int colourBits, int refreshRate) {
  if (width <= 0 || height <= 0 || width > kit::kMaxScreenSide || height > kit::kMaxScreenSide) return -1;
  auto& s = Settings();
  const bool changed = s.screenWidth != width || s.screenHeight != height;
  s.screenWidth = width;
  s.screenHeight = height;
  if (kit::LibraryRunning() && changed) {
    kit::Surface& back = kit::BackScreen();
    back.Resize(width, height);
    std::fill(back.pixels.begin(), back.pixels.end(), 0xFF000000u);
    ResetDrawClipArea();
    kit::ApplyScreenModeToWindow();
  }
  return 0;
}

int SetWindowedMode(int windowed) {
  auto& s = Settings();
  const bool want = windowed != 0;
  if (s.windowed == want) return 0;
  s.windowed = want;
  kit::ApplyWindowedModeToWindow();
  return 0;
}

int SetMainWindowTitle(const char* title) {
  auto& s = Settings();
  s.titleUtf8 = core::SjisToUtf8(title ? title : "");
  s.titleSet = true;
  kit::ApplyWindowFlags();
  return 0;
}

// The picture always keeps its aspect (letterboxed), whatever `keepAspect` says.
int SetWindowResizable(int resizable, int keepAspect) {
  auto& s = Settings();
  s.resizable = resizable != 0;
  s.keepAspect = keepAspect != 0;
  kit::ApplyWindowFlags();
  return 0;
}

// A resizable window has its maximise box anyway; the setting is kept only.
int SetWindowMaximizeBox(int enable, int, int) {
  Settings().maximizeBox = enable != 0;
  return 0;
}

int SetRunWhenInactive(int run) {
  Settings().runWhenInactive = run != 0;
  return 0;
}

// The back screen is resized in place either way; kept only.
int SetScreenModeChangeInPlace(int inPlace) {
  Settings().changeInPlace = inPlace != 0;
  return 0;
}

int SetAllowSecondInstance(int allow) {
  Settings().allowSecondInstance = allow != 0;
  return 0;
}

int SetLogFileOutput(int enable) {
  core::SetLogFileEnabled(enable != 0);
  return 0;
}

// Graphs are kept in memory for their whole life; kept only.
int SetKeepGraphSource(int keep) {
  Settings().keepGraphSource = keep != 0;
  return 0;
}

int SetDrawSamplingMode(int mode) {
  if (mode != 0 && mode != 1) return -1;
  kit::CurrentDrawState().samplingMode = mode;
  return 0;
}

int InitLibrary() {
  if (kit::LibraryRunning()) return 0;
  auto& s = Settings();
  if (!s.allowSecondInstance) {
    if (kit::TakeNamedLock("instance", kit::ProgramName(), kit::g_instanceLock) != 1) {
      KitLog("another instance of the program is running\n");
      return -1;
    }
  }
  kit::StartFileLayer();
  if (!kit::OpenMainWindow()) {
    kit::EndFileLayer();
    kit::DropNamedLock(kit::g_instanceLock);
    return -1;
  }
  kit::StartGraphics(s.screenWidth, s.screenHeight);
  if (!kit::StartAudio()) KitLog("no sound device; running silent\n");
  kit::ResetInput();
  kit::ResetWindowRunState();
  if (kit::TestModeOn()) kit::ResetTestRunState();
  kit::SetLibraryRunning(true);
  return 0;
}

int EndLibrary() {
  if (!kit::LibraryRunning()) return -1;
  kit::EndAudio();
  kit::EndFonts();
  kit::EndGraphics();
  kit::SetLibraryRunning(false);
  kit::CloseMainWindow();
  kit::EndFileLayer();
  kit::DropNamedLock(kit::g_instanceLock);
  kit::ResetInput();
  return 0;
}
