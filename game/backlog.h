// The backlog ring, its view (scene 2) and the vertical slider.
#pragma once

#include "game_types.h"

struct BacklogEntry {
  BacklogEntry* older;      // null for the oldest
  BacklogEntry* newer;      // null for the newest
  char name[21];
  char lines[3][53];
  int lastLineLength;       // bytes of the last used line
  int lineCount;            // lines up to the last used one (1..3)
};

// The slider shared by the backlog view and the settings screen's font list,
// in 1920 x 1080 units.
struct SliderState {
  int x, top, bottom, width;
  int thumbY;
  int thumbHeight;
  int divisions;            // at least 1
  int position;             // 1..divisions, 1 = bottom band
  bool dragging;
};

inline constexpr int kBacklogSize = 20;
inline constexpr int kBacklogPageLines = 12;

extern BacklogEntry backlogRing[kBacklogSize];
extern BacklogEntry* backlogHead;        // newest, null when empty
extern int backlogWriteIndex;            // 0..20 (20 = restart at 0)
extern int backlogPage;                  // lines scrolled back from the newest
extern bool backlogAtOldest;
extern char backlogPageLines[kBacklogPageLines][53];
extern GraphHandle closeButtonOff, closeButtonOn, closeButtonShown;
extern bool savedCentreMode, savedCentreWhite;
extern SliderState slider;
// The left button was down in the view's last frame (or as the view opened):
// a press goes to the slider only in the frame it begins.
extern bool backlogLeftWasDown;

void AddBacklogEntry(const char* name, const char lines[3][53], int lastLineLength,
                     int lineCount);
// Clears the entry and every older one (call with backlogHead).
void ClearBacklog(BacklogEntry* entry);
// Fills backlogPageLines for the page; whether it begins with the oldest line.
bool DrawBacklogPage(int page);
void DrawBacklogView();
void LoadCloseButtonImages();
void HandleSliderDrag();
// The slider's step in a screen's frame: it moves only under a press that
// began on its track, or one that drags it. leftWasDown: the left button was
// down in the screen's last frame (or as it opened); updated here.
void HandleSliderPress(bool& leftWasDown);
void DrawSlider();

// Opens the view (byWheel: the story's wheel, else the Log button); false
// when the backlog is empty and the view stays closed.
bool OpenBacklogView(bool byWheel);
// One frame of scene 2 (input; drawing is DrawMessageWindow's).
void RunBacklogFrame();
// How the view closes.
enum BacklogClose : int { kCloseByRightButton = 0, kCloseByButton = 1, kCloseByWheel = 2 };
void CloseBacklogView(int how);
// The end of AppendMessageText: the newest entry takes the window's text.
void RewriteNewestBacklogEntry();
// Sum of lineCount over all entries.
int BacklogTotalLineCount();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetBacklogState();
