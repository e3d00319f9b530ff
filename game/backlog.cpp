// The backlog ring, its view and the slider.
#include "backlog.h"

BacklogEntry backlogRing[kBacklogSize] = {};
BacklogEntry* backlogHead = nullptr;
int backlogWriteIndex = 0;
int backlogPage = 0;
bool backlogAtOldest = false;
char backlogPageLines[kBacklogPageLines][53] = {};
GraphHandle closeButtonOff = 0, closeButtonOn = 0, closeButtonShown = 0;
bool savedCentreMode = false, savedCentreWhite = false;
SliderState slider = {};

void AddBacklogEntry(const char* name, const char lines[3][53], int lastLineLength,
                     int lineCount) {
  // TODO
}

void ClearBacklog(BacklogEntry* entry) {
  // TODO
}

bool DrawBacklogPage(int page) {
  // TODO
  return true;
}

void DrawBacklogView() {
  // TODO
}

void LoadCloseButtonImages() {
  // TODO
}

void HandleSliderDrag() {
  // TODO
}

void DrawSlider() {
  // TODO
}

bool OpenBacklogView(bool byWheel) {
  // TODO
  return false;
}

void RunBacklogFrame() {
  // TODO
}

void CloseBacklogView(int how) {
  // TODO
}

void RewriteNewestBacklogEntry() {
  // TODO
}

int BacklogTotalLineCount() {
  // TODO
  return 0;
}
