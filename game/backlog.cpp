// The backlog ring, its view and the slider.
#include "backlog.h"

#include <cstring>

#include "choices.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "settings.h"
#include "story_input.h"
#include "text.h"
#include "window_buttons.h"

// A ring of entries, each linked to its older and newer neighbours; slots are written in index
// order and wrap to 0, and the chain from backlogHead through older links is what every reader
// walks.
BacklogEntry backlogRing[kBacklogSize] = {};
// The newest entry, or null while the backlog is empty; OpenBacklogView refuses to open on null.
BacklogEntry* backlogHead = nullptr;
// The slot the next entry goes to; it reaches kBacklogSize after the last slot is written, and
// AddBacklogEntry then wraps it to 0.
int backlogWriteIndex = 0;
// Lines scrolled back from the newest: page 0 shows the newest lines, each step one line older.
int backlogPage = 0;
// Set when the shown page already starts at the oldest line, so the wheel can scroll no further
// back.
bool backlogAtOldest = false;
// The lines of the page on show, filled oldest first by DrawBacklogPage and drawn by
// DrawBacklogView.
char backlogPageLines[kBacklogPageLines][53] = {};
// closeButtonShown is one of the other two handles, the Off image unless the mouse is over the
// button this frame.
GraphHandle closeButtonOff = 0, closeButtonOn = 0, closeButtonShown = 0;
// The centre-text flags as they were when the view opened; CloseBacklogView puts them back.
bool savedCentreMode = false, savedCentreWhite = false;
SliderState slider = {};
bool backlogLeftWasDown = false;

// The values of the definitions above.
void ResetBacklogState() {
  std::memset(backlogRing, 0, sizeof backlogRing);
  backlogHead = nullptr;
  backlogWriteIndex = 0;
  backlogPage = 0;
  backlogAtOldest = false;
  std::memset(backlogPageLines, 0, sizeof backlogPageLines);
  closeButtonOff = closeButtonOn = closeButtonShown = 0;
  savedCentreMode = savedCentreWhite = false;
  slider = {};
  backlogLeftWasDown = false;
}

namespace {

constexpr int kLineSize = 53;

bool LineEmpty(const BacklogEntry* entry, int line) { return entry->lines[line][0] == '\0'; }

// Track values in window pixels.
int TrackX(int v) { return ScaleToX(v); }
int TrackY(int v) { return ScaleToY(v); }

void PrintSliderState() {
  GamePrint("slider の位置は%d x = %d y = %d widht = %d height = %d divNum = %dだね\n",
            slider.position, slider.x, slider.thumbY, slider.width, slider.thumbHeight,
            slider.divisions);
}

void PlaceThumb() { slider.thumbY = slider.bottom - slider.position * slider.thumbHeight; }

bool MouseOnCloseButton(int x, int y) {
  const int x1 = ScaleToX(1586);
  const int y1 = ScaleToY(539);
  return x >= x1 && x <= x1 + ScaleToX(160) && y >= y1 && y <= y1 + ScaleToY(52);
}

}  // namespace

// Links the new entry in as the head. Once the ring is full, the slot after it holds the oldest
// entry, and cutting that entry's older link drops the entry being overwritten from the chain.
void AddBacklogEntry(const char* name, const char lines[3][53], int lastLineLength,
                     int lineCount) {
  int i = backlogWriteIndex;
  // An index out of range, including kBacklogSize itself after the last slot, wraps to slot 0.
  if (i < 0 || i >= kBacklogSize) {
    i = 0;
    GamePrint("Blogが一周したね 今のバックログの行数は%dだよ\n", backlogPage);
  }
  BacklogEntry& entry = backlogRing[i];
  entry.newer = nullptr;
  CopyBounded(entry.name, name);
  for (int k = 0; k < 3; ++k) CopyBounded(entry.lines[k], kLineSize, lines[k]);
  entry.lastLineLength = lastLineLength;
  entry.lineCount = lineCount;
  if (backlogHead == nullptr) {
    entry.older = nullptr;
  } else {
    // The slot after this one holds the oldest entry once the ring is full.
    backlogRing[(i + 1) % kBacklogSize].older = nullptr;
    entry.older = backlogHead;
    backlogHead->newer = &entry;
  }
  backlogHead = &entry;
  backlogWriteIndex = i + 1;
}

// Empties the given entry and every older one. The chain is walked newest to oldest, then cleared
// oldest first; at most kBacklogSize entries are visited, even if the links loop.
void ClearBacklog(BacklogEntry* entry) {
  if (entry == nullptr) return;
  // Oldest first; the chain holds at most the ring's 20 entries.
  BacklogEntry* chain[kBacklogSize];
  int count = 0;
  for (BacklogEntry* e = entry; e != nullptr && count < kBacklogSize; e = e->older) {
    chain[count++] = e;
  }
  for (int k = count - 1; k >= 0; --k) {
    BacklogEntry* e = chain[k];
    e->lastLineLength = 0;
    e->lineCount = 0;
    for (auto& line : e->lines) line[0] = '\0';
    e->name[0] = '\0';
    e->older = nullptr;
    // Only clearing the newest entry empties the backlog, so a call on an older entry leaves the
    // head and the newer entries linked.
    if (e->newer == nullptr) {
      backlogHead = nullptr;
      GamePrint("ふぅ......あ、提督、バックログの掃除が終わったよ！\n");
    }
    e->newer = nullptr;
  }
}

// Fills backlogPageLines rather than drawing, and returns whether the page reaches the oldest
// line. Empty lines are skipped both when counting back and when filling forward.
bool DrawBacklogPage(int page) {
  for (auto& line : backlogPageLines) line[0] = '\0';

  // Count back from the newest line to the page's first line.
  int n = -page;
  BacklogEntry* startEntry = nullptr;
  int startLine = 0;
  bool reached = false;
  int walked = 0;
  for (BacklogEntry* e = backlogHead; e != nullptr && walked < kBacklogSize && !reached;
       e = e->older, ++walked) {
    for (int line = 2; line >= 0; --line) {
      if (LineEmpty(e, line)) continue;
      ++n;
      startEntry = e;
      startLine = line;
      if (n == kBacklogPageLines) {
        reached = true;
        break;
      }
    }
  }
  bool atOldest = true;
  // With too few lines to reach the start, the page starts at the oldest line found and holds
  // whatever was counted past the skipped ones. A negative n (fewer lines than page) shows
  // nothing.
  int count = n > 0 ? n : 0;
  if (reached) {
    // A full page is the oldest only when its first line is the first line of the oldest entry.
    atOldest = startLine == 0 && startEntry->older == nullptr;
    count = kBacklogPageLines;
  }

  // Fill forward from the first line; never past the newest entry.
  int placed = 0;
  int line = startLine;
  for (BacklogEntry* e = startEntry; e != nullptr && placed < count; e = e->newer, line = 0) {
    for (; line < 3 && placed < count; ++line) {
      if (LineEmpty(e, line)) continue;
      CopyBounded(backlogPageLines[placed++], kLineSize, e->lines[line]);
    }
  }

  GamePrint("ホイールを回した数すら覚えられないなんて……はぁ、%d回だよ\n", backlogPage);
  // This reports the value from before this call, since backlogAtOldest is set by the caller from
  // the return value.
  if (backlogAtOldest) GamePrint("ログの最後まで見せたみたいだね\n\n");
  backlogPage = page;
  LoadCloseButtonImages();
  return atOldest;
}

// Draws the backdrop, the Close button and the slider image half-blended, then the page's lines at
// full opacity, 67.5 design pixels apart.
void DrawBacklogView() {
  SetBlendMode(1, 180);
  DrawGraphStretched(0, 0, ScaleToX(1920), ScaleToY(1080), logBackImage, 1);
  DrawGraphStretched(ScaleToX(1586), ScaleToY(539), ScaleToX(1746), ScaleToY(591),
                     closeButtonShown, 1);
  DrawGraphStretched(ScaleToX(1360), ScaleToY(990), ScaleToX(1407), ScaleToY(1025),
                     bottomOffImage, 1);
  SetBlendMode(0, 0);
  for (int i = 0; i < kBacklogPageLines; ++i) {
    DrawScaledStringWithFont(ScaleToX(116), ScaleToY(i * 67.5 + 110), TextScaleX(), TextScaleY(),
                             backlogPageLines[i], backlogTextColour, messageFont, textEdgeColour,
                             0);
  }
  DrawSlider();
}

void LoadCloseButtonImages() {
  // Images of an earlier opening or page are given back first.
  if (closeButtonOff > 0) DeleteKitHandle(closeButtonOff, 0);
  if (closeButtonOn > 0) DeleteKitHandle(closeButtonOn, 0);
  closeButtonOff = LoadGraphFile("./01/Close_Off.png", 0);
  closeButtonOn = LoadGraphFile("./01/Close_On.png", 0);
  closeButtonShown = closeButtonOff;
}

// Turns the mouse into a slider position. Letting go ends a drag. A drag pins the thumb at either
// end when the mouse leaves the track vertically. A press outside the track that is not already a
// drag is ignored.
void HandleSliderDrag() {
  int x = 0, y = 0;
  GetMousePosition(&x, &y);
  if ((GetMouseButtons() & 1) == 0) {
    slider.dragging = false;
    return;
  }
  const int now = GetMillisecondCounter();
  if (slider.dragging) {
    // These pinned ends move only the thumb; slider.position, and with it the page, stays as it
    // was.
    if (y < TrackY(slider.top)) {
      slider.thumbY = slider.top;
      lastInputTime = now;
      return;
    }
    if (y > TrackY(slider.bottom)) {
      slider.thumbY = slider.bottom - slider.thumbHeight;
      lastInputTime = now;
      return;
    }
  } else if (x < TrackX(slider.x) || x > TrackX(slider.x + slider.width) ||
             y < TrackY(slider.top) || y > TrackY(slider.bottom)) {
    return;
  }

  const bool wasDragging = slider.dragging;
  slider.dragging = false;
  // Band i spans i to i+1 thumb heights above the track bottom, and picks position i+1, so the
  // bottom band is position 1, the newest page.
  for (int i = 0; i < slider.divisions; ++i) {
    const int lower = TrackY(slider.bottom - i * slider.thumbHeight);
    const int upper = TrackY(slider.bottom - (i + 1) * slider.thumbHeight);
    if (y <= lower && y >= upper) {
      slider.position = i + 1;
      PlaceThumb();
      slider.dragging = true;
      GamePrint("返却値は%dだね\n", slider.position);
      break;
    }
  }
  // The bands need not fill the track: a strip above the top one belongs to
  // none. A drag goes on through it with the thumb on the top band.
  if (wasDragging && !slider.dragging) {
    slider.position = slider.divisions;
    PlaceThumb();
    slider.dragging = true;
  }
  lastInputTime = now;
  inputLock = true;
}

// A press that is already down and not yet a drag is ignored, so a button held since before the
// view opened, or since a click elsewhere, never grabs the thumb.
void HandleSliderPress(bool& leftWasDown) {
  const bool left = (GetMouseButtons() & 1) != 0;
  if (slider.dragging || !left || !leftWasDown) HandleSliderDrag();
  leftWasDown = left;
}

void DrawSlider() {
  const int x1 = ScaleToX(slider.x);
  const int x2 = ScaleToX(slider.x + slider.width);
  const int thumbTop = ScaleToY(slider.thumbY);
  const int thumbBottom = ScaleToY(slider.thumbY + slider.thumbHeight);
  if (currentScene == kSceneBacklog) {
    DrawGraphStretched(x1, thumbTop, x2, thumbBottom, sliderOffImage, 1);
    return;
  }
  DrawRectangle(x1, ScaleToY(slider.top), x2, ScaleToY(slider.bottom), readTextColour, 0);
  DrawRectangle(x1, thumbTop, x2, thumbBottom, readTextColour, 1);
}

// Saves the centre flags even when the backlog is empty and the view does not open. Opening by the
// wheel also stops skipping.
bool OpenBacklogView(bool byWheel) {
  if (byWheel) GamePrint("驚かせてごめんね。ログテストとして文字色を変えたよ\n");
  savedCentreMode = centreMode;
  savedCentreWhite = centreWhite;
  if (byWheel) {
    skipping = false;
    ShowWindowButton(kButtonSkip, kButtonOff);
  }
  if (backlogHead == nullptr) {
    GamePrint("logが空みたいだ\n");
    return false;
  }
  backlogOpen = true;
  LoadCloseButtonImages();
  currentScene = kSceneBacklog;
  backlogAtOldest = DrawBacklogPage(0);
  GamePrint(centreWhite ? "log Level 1\n" : "log Level MAx\n");

  // One band per line beyond the first eleven, at least one. For example, 20 lines give 9 bands of
  // 900 / 9 = 100 pixels, with the thumb starting at 889, the bottom band.
  int divisions = BacklogTotalLineCount() - 11;
  if (divisions < 1) divisions = 1;
  slider.divisions = divisions;
  slider.width = 38;
  slider.thumbHeight = 900 / divisions;
  slider.x = 1369;
  slider.bottom = 989;
  slider.top = 89;
  slider.thumbY = 989 - slider.thumbHeight;
  slider.position = 1;
  slider.dragging = false;
  // A press that opened the view (the Log button's) began outside it.
  backlogLeftWasDown = (GetMouseButtons() & 1) != 0;
  GamePrint("logModeに移行するよ\n");
  return true;
}

// One frame of the open view. The slider is handled first; then the right button closes the view,
// a press on Close closes it, and otherwise the wheel scrolls one line.
void RunBacklogFrame() {
  UpdateMouseCursor();
  GetAllKeyStates(keyStates);
  const int buttons = GetMouseButtons();
  const bool left = (buttons & 1) != 0;
  const bool right = (buttons & 2) != 0;
  HandleSliderPress(backlogLeftWasDown);
  closeButtonShown = closeButtonOff;

  const int now = GetMillisecondCounter();

  if (slider.dragging) {
    // A drag sets the page directly: position 1 shows page 0.
    backlogPage = slider.position - 1;
    PlaceThumb();
    PrintSliderState();
    backlogAtOldest = DrawBacklogPage(backlogPage);
  } else if (inputLock) {
    // The lock stays while Enter or the left button is down (and the wheel reading is not
    // negative), and for 100 ms after the last input.
    const bool held = (CheckKeyDown(kit::kKeyEnter) == 1 || left) && GetMouseWheelTurns(1) >= 0;
    if (!held && now - lastInputTime > 100) {
      inputLock = false;
      lastInputTime = now;
      GamePrint("ロックを解除したよ\n");
    }
  }

  if (right) {
    CloseBacklogView(kCloseByRightButton);
    return;
  }
  if (MouseOnCloseButton(mouseX, mouseY)) {
    closeButtonShown = closeButtonOn;
    GetMouseWheelTurns(1);
    if (!inputLock && (keyStates[kit::kKeyEnter] == 1 || left)) CloseBacklogView(kCloseByButton);
    return;
  }
  // The Close button acts only on a press that begins on it: a press that
  // nothing took holds the input until it is let go.
  if ((left || keyStates[kit::kKeyEnter] == 1) && !slider.dragging) inputLock = true;

  const int wheel = GetMouseWheelTurns(1);
  int step = 0;
  // Scrolling toward newer on the newest page closes the view instead.
  if (wheel < 0) {
    if (backlogPage == 0) {
      GamePrint("logModeを終わりにするね\n");
      CloseBacklogView(kCloseByWheel);
      return;
    }
    step = -1;
  } else if (wheel > 0 && !backlogAtOldest) {
    step = 1;
  }
  if (step == 0) return;
  backlogAtOldest = DrawBacklogPage(backlogPage + step);
  // The thumb stays on its track even when the pages outnumber its bands
  // (an appended message counts one line less than it shows).
  slider.position += step;
  if (slider.position > slider.divisions) slider.position = slider.divisions;
  if (slider.position < 1) slider.position = 1;
  PlaceThumb();
  slider.dragging = false;
  PrintSliderState();
}

// Restores the story. The newest entry's text goes back into the message window, the centre flags
// come back, and the input lock is set so that the closing press does nothing more in the story.
void CloseBacklogView(int how) {
  backlogReturned = true;
  if (backlogHead != nullptr) {
    SetMessageText(backlogHead->name, backlogHead->lines);
    CopyBounded(speakerName, backlogHead->name);
  }
  backlogOpen = false;
  // The message waits for a click again, unless a choice is asked: its rows
  // are what the story waits on, and one press on a row goes on as before.
  if (choicePending != 1) waitForClick = 1;
  // A press that closed the view is the view's: held over a row, it picks none.
  ChoicePressTakenElsewhere();
  lastInputTime = GetMillisecondCounter();
  currentScene = kSceneStory;
  inputLock = true;
  LoadWindowButtonImages();
  backlogAtOldest = false;
  slider.dragging = false;
  centreMode = savedCentreMode;
  centreWhite = savedCentreWhite;
  if (centreWhite) GamePrint("黒文字化の症状が出てるね\n");
  if (how == kCloseByWheel) {
    backlogPage = 0;
  } else {
    typeCharIndex = 52;
    typeLineIndex = 3;
  }
}

// Puts the message window's current lines into the newest entry. The last line's length comes from
// lastLineIndex clamped to 0..2, while lineCount takes lastLineIndex unclamped.
void RewriteNewestBacklogEntry() {
  if (backlogHead == nullptr) return;
  for (int k = 0; k < 3; ++k) CopyBounded(backlogHead->lines[k], kLineSize, windowLines[k]);
  const int last = lastLineIndex >= 0 && lastLineIndex <= 2 ? lastLineIndex : 0;
  backlogHead->lastLineLength = static_cast<int>(strnlen(windowLines[last], kLineSize - 1));
  backlogHead->lineCount = lastLineIndex;
}

// Sums lineCount over at most kBacklogSize entries from the newest; OpenBacklogView sizes the
// slider bands from it.
int BacklogTotalLineCount() {
  int total = 0;
  int walked = 0;
  for (const BacklogEntry* e = backlogHead; e != nullptr && walked < kBacklogSize;
       e = e->older, ++walked) {
    total += e->lineCount;
  }
  return total;
}
