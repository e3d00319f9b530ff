// Screenshots and the save thumbnail.
#include "screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kit/kit.h"
#include "kit/winapi.h"
#include "settings.h"
#include "text.h"

bool screenshotIdle = true;
int screenshotKeyTime = 0;

// The values of the definitions above.
void ResetScreenshotState() {
  screenshotIdle = true;
  screenshotKeyTime = 0;
}

namespace {

constexpr int kScreenshotLimit = 100;

}  // namespace

int NextScreenshotNumber(const char* folder) {
  // Index 0 stays unused, so used[n] marks number n directly and the later scan can stop at the
  // first false entry.
  bool used[kScreenshotLimit + 1] = {};
  const std::string pattern = std::string(folder != nullptr ? folder : ".") + "/*.png";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  // A folder that is missing or holds no .png file gives no match, so number 1 is free.
  if (find == INVALID_HANDLE_VALUE) return 1;
  do {
    // Names are compared byte for byte, letter case included.
    for (int i = 1; i <= kScreenshotLimit; ++i) {
      char name[32];
      // The 0 is a fixed prefix, not padding: number 5 matches "SS_05.png" and 100 matches
      // "SS_0100.png".
      std::snprintf(name, sizeof name, "SS_0%d.png", i);
      if (std::strcmp(data.cFileName, name) == 0) used[i] = true;
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
  for (int i = 1; i <= kScreenshotLimit; ++i) {
    if (!used[i]) return i;
  }
  // All 100 names exist; TakeScreenshot then prints a note and writes nothing.
  return 0;
}

void TakeScreenshot() {
  mkdir(kScreenshotFolder, 0777);   // the folder may already exist
  if (!fullScreen) GamePrint("SSを撮る準備するよ\n");
  const int number = NextScreenshotNumber(kScreenshotFolder);
  if (number == 0) {
    GamePrint("少しスクショを整理する必要があるのかもしれない\n");
    return;
  }
  char path[64];
  std::snprintf(path, sizeof path, "%s/SS_0%d.png", kScreenshotFolder, number);
  // Full screen captures the fixed 1920 x 1080 layout, a window captures its current size.
  const int width = fullScreen ? 1920 : screenWidth;
  const int height = fullScreen ? 1080 : screenHeight;
  SaveScreenRectToPng(0, 0, width, height, path, -1);
  if (!fullScreen) GamePrint("%d にスクリーンショット %sを保存したよ\n", number, path);
}

void CaptureSaveThumbnail() {
  // Every save thumbnail goes to the one fixed path, taken from the whole screen.
  SaveScreenRectToPng(0, 0, screenWidth, screenHeight, kSaveThumbnailPath, -1);
}
