// Numbered screenshots and the save thumbnail.
#pragma once

extern bool screenshotIdle;      // [true] false = a screenshot is pending this frame
extern int screenshotKeyTime;    // ms of the last request

inline constexpr char kScreenshotFolder[] = "./saved_screen";
inline constexpr char kSaveThumbnailPath[] = "./save/kari.png";

// Writes "./saved_screen/SS_0<n>.png" with the lowest free n of 1..100.
void TakeScreenshot();
// The lowest number 1..100 not taken in the folder, 0 when all are taken.
int NextScreenshotNumber(const char* folder);
// Writes "./save/kari.png" of the screen just flipped.
void CaptureSaveThumbnail();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetScreenshotState();
