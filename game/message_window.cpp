// The message window and the typewriter.
#include "message_window.h"

#include <cstring>

#include "backlog.h"
#include "cockpit.h"
#include "core/codepage.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "script.h"
#include "settings.h"
#include "story_input.h"
#include "text.h"
#include "window_buttons.h"

// Holds the message window's text and reveals it one character per frame. SetMessageText and
// AppendMessageText fill the three windowLines, and typeLineIndex and typeCharIndex then move
// toward lastLineIndex and lastLineLength, which mark the end of the text. DrawMessageWindow runs
// during each game-screen draw: it draws the window and its buttons, advances or skips the
// typewriter, and then calls DrawMessageText for the name and the lines up to the typewriter's
// position. ShowWholeMessage jumps that position to the end, and IsMessageComplete reports when it
// is there. A windowName of "mess" means no name is drawn.
char windowName[21] = "mess";
char windowLines[3][kMessageLineSize] = {};
char rubyLines[3][kRubyLineSize] = {};
bool rubyFlag = false;
bool rubyShown = false;
// These hold the index of the last filled line and that line's length in bytes; the typewriter
// stops at this point.
int lastLineIndex = 0;
int lastLineLength = 0;
// This is the typewriter's position: bytes revealed in line typeLineIndex. Earlier lines show
// whole.
int typeLineIndex = 0;
int typeCharIndex = 0;
bool textComplete = false;
// completeTime holds GetMillisecondCounter from the first frame the message was complete, and
// stays until textComplete clears.
int completeTime = 0;
// Viewpoints 0 to 2 pick from windowImages, and 3 draws no window image.
int viewpoint = 0;
bool windowHidden = false;
bool nameColourToggle = false;
bool backlogOpen = false;
bool backlogReturned = false;
ColourValue readTextColour = 0;
ColourValue textEdgeColour = 0;
ColourValue backlogTextColour = 0;
ColourValue unreadTextColour = 0;
ColourValue messageTextColour = 0;
GraphHandle windowImages[3] = {};
GraphHandle windowImage = 0;
GraphHandle clickWaitImage = 0;
GraphHandle logBackImage = 0;
GraphHandle sliderOffImage = 0, sliderOnImage = 0, sliderShownImage = 0;
GraphHandle bottomOffImage = 0, bottomOnImage = 0, bottomShownImage = 0;
GraphHandle upperOffImage = 0, upperOnImage = 0;
GraphHandle logCloseOffImage = 0, logCloseOnImage = 0, logCloseShownImage = 0;
bool messageImagesLoaded = false;

// The values of the definitions above.
void ResetMessageWindowState() {
  std::memset(windowName, 0, sizeof windowName);
  CopyBounded(windowName, "mess");
  std::memset(windowLines, 0, sizeof windowLines);
  std::memset(rubyLines, 0, sizeof rubyLines);
  rubyFlag = rubyShown = false;
  lastLineIndex = lastLineLength = typeLineIndex = typeCharIndex = 0;
  textComplete = false;
  completeTime = 0;
  viewpoint = 0;
  windowHidden = false;
  nameColourToggle = false;
  backlogOpen = false;
  backlogReturned = false;
  readTextColour = textEdgeColour = backlogTextColour = unreadTextColour = messageTextColour = 0;
  std::memset(windowImages, 0, sizeof windowImages);
  windowImage = clickWaitImage = logBackImage = 0;
  sliderOffImage = sliderOnImage = sliderShownImage = 0;
  bottomOffImage = bottomOnImage = bottomShownImage = 0;
  upperOffImage = upperOnImage = 0;
  logCloseOffImage = logCloseOnImage = logCloseShownImage = 0;
  messageImagesLoaded = false;
}

namespace {

bool IsWindowLine(int index) { return index >= 0 && index < 3; }

// Length of a window line; never reads past its buffer.
int WindowLineLength(int index) {
  // The length is capped at kMessageLineSize - 1, and a line index out of range gives 0.
  return IsWindowLine(index) ? static_cast<int>(strnlen(windowLines[index], kMessageLineSize - 1))
                             : 0;
}

// Whether the unread colour applies to the current line.
bool IsUnreadLine() { return skipReadOnly && scriptState.currentLine > readProgressLine; }

void CompleteMessage(bool drawMark) {
  // Only the first completion records the time, so repeated calls keep the earliest one.
  if (!textComplete) completeTime = GetMillisecondCounter();
  textComplete = true;
  if (drawMark && !centreMode) {
    DrawGraphStretched(ScaleToX(1340), ScaleToY(1000), ScaleToX(1396), ScaleToY(1054),
                       clickWaitImage, 1);
  }
}

// One typewriter step (one character per frame), with blend mode none. With
// draw off nothing is drawn, not even the click-wait mark.
void TypewriterStep(bool draw) {
  SetBlendMode(0, 0);
  if (IsMessageComplete()) {
    // During the cockpit boot effect with the armour HUD on, the message completes without the
    // click-wait mark.
    CompleteMessage(draw && !(armourHudOn && overlayEffect == kEffectCockpitBoot));
    return;
  }
  // Only lines 0..2 exist, and nothing past a line's terminating NUL is read.
  unsigned char c = 0;
  if (IsWindowLine(typeLineIndex) && typeCharIndex >= 0 &&
      typeCharIndex < WindowLineLength(typeLineIndex)) {
    c = static_cast<unsigned char>(windowLines[typeLineIndex][typeCharIndex]);
  }
  if (c != 0) {
    typeCharIndex += core::IsSjisLeadByte(c) ? 2 : 1;
  } else if (typeLineIndex < lastLineIndex && typeLineIndex < 2) {
    ++typeLineIndex;
    typeCharIndex = 0;
  } else {
    CompleteMessage(draw);
  }
}

void LoadBacklogViewImages() {
  logBackImage = LoadGraphFile("./01/Log_Back.png", 0);
  sliderOffImage = LoadGraphFile("./01/Slider_Off.png", 0);
  sliderOnImage = LoadGraphFile("./01/Slider_On.png", 0);
  bottomOffImage = LoadGraphFile("./01/Bottom_Off.png", 0);
  bottomOnImage = LoadGraphFile("./01/Bottom_On.png", 0);
  upperOffImage = LoadGraphFile("./01/Upper_Off.png", 0);
  upperOnImage = LoadGraphFile("./01/Upper_On.png", 0);
  logCloseOffImage = LoadGraphFile("./01/Close_Off.png", 0);
  logCloseOnImage = LoadGraphFile("./01/Close_On.png", 0);
  // Each shown image starts in its off state.
  sliderShownImage = sliderOffImage;
  bottomShownImage = bottomOffImage;
  logCloseShownImage = logCloseOffImage;
}

}  // namespace

void LoadMessageWindowImages() {
  // Images and colours load once. The lines and ruby flags below clear on every call, for example
  // each return to the title.
  if (!messageImagesLoaded) {
    messageImagesLoaded = true;
    viewpoint = 0;
    readTextColour = GetColorValue(255, 255, 255);
    textEdgeColour = GetColorValue(0, 0, 0);
    backlogTextColour = GetColorValue(155, 155, 155);
    unreadTextColour = GetColorValue(136, 255, 255);
    clickWaitImage = LoadGraphFile("./01/Click_Wait.png", 0);
    windowImages[0] = LoadGraphFile("./01/Window_Message.png", 0);
    windowImages[1] = LoadGraphFile("./01/Window_Message2.png", 0);
    windowImages[2] = LoadGraphFile("06/messageWindow3.png", 0);
    // viewpoint was just set to 0, so the first window image is shown.
    windowImage = windowImages[viewpoint];
    LoadWindowButtonImages();
    LoadBacklogViewImages();
  }
  for (auto& line : windowLines) line[0] = '\0';
  rubyFlag = false;
  rubyShown = false;
}

void SetMessageText(const char* name, const char lines[3][kMessageLineSize]) {
  typeCharIndex = 0;
  typeLineIndex = 0;
  // lastLineIndex and lastLineLength are left as they were; the typewriter runs up to them.
  for (int i = 0; i < 3; ++i) CopyBounded(windowLines[i], kMessageLineSize, lines[i]);
  CopyBounded(windowName, name);
  rubyShown = rubyFlag;
  // A messageSpeed of 1 reveals the whole text at once.
  if (messageSpeed == 1) ShowWholeMessage();
}

int AppendMessageText(const char lines[3][kMessageLineSize], const char ruby[3][kRubyLineSize],
                      bool withRuby) {
  int start = lastLineIndex;
  if (start < 0) start = 0;
  for (int k = 0; k < 3; ++k) {
    const int target = start + k;
    if (target > 2 || std::strcmp(lines[k], "emp") == 0) break;
    AppendBounded(windowLines[target], kMessageLineSize, lines[k]);
    lastLineIndex = target;
    if (withRuby) AppendBounded(rubyLines[target], kRubyLineSize, ruby[k]);
  }
  lastLineLength = WindowLineLength(lastLineIndex);
  RewriteNewestBacklogEntry();
  // Clearing textComplete and setting waitForClick make the appended text type out and wait for a
  // click. The function always returns 1.
  textComplete = false;
  waitForClick = 1;
  if (messageSpeed == 1) ShowWholeMessage();
  return 1;
}

void SetViewpoint(int newViewpoint) {
  // Values 0 to 3 are accepted. With 3 the current windowImage is kept, since windowImages has
  // three entries, and DrawMessageWindow draws no window image.
  if (newViewpoint < 0 || newViewpoint > 3) return;
  GamePrint("今の視点は%dだね\n", newViewpoint);
  viewpoint = newViewpoint;
  ShowWindowButton(kButtonSkip, skipping ? kButtonOn : kButtonOff);
  ShowWindowButton(kButtonAuto, autoMode ? kButtonOn : kButtonOff);
  ShowWindowButton(kButtonSave, kButtonOff);
  ShowWindowButton(kButtonLoad, kButtonOff);
  ShowWindowButton(kButtonConfig, kButtonOff);
  if (newViewpoint != 3) windowImage = windowImages[newViewpoint];
}

void UpdateWindowAlpha() {
  // Levels outside 0..10 become 5. Each level is worth 25.5 alpha, truncated, so level 5 gives 127
  // and level 10 gives 255.
  if (windowOpacityLevel < 0 || windowOpacityLevel > 10) windowOpacityLevel = 5;
  if (windowOpacityLevel == 10) {
    windowAlpha = 255;
  } else if (windowOpacityLevel == 0) {
    windowAlpha = 0;
  } else {
    windowAlpha = static_cast<int>(windowOpacityLevel * 25.5);
  }
}

void DrawMessageWindow() {
  if (currentScene == kSceneBacklog && backlogOpen) {
    DrawBacklogView();
    return;
  }
  // The colour is chosen before the hidden check, so DrawMessageText sees the current one whatever
  // happens below.
  messageTextColour = IsUnreadLine() ? unreadTextColour : readTextColour;
  if (windowHidden) return;
  // With no text and the HUD off, the typewriter still steps without drawing, so an empty message
  // completes.
  if (windowLines[0][0] == '\0' && !armourHudOn) {
    TypewriterStep(false);
    return;
  }

  if (!centreMode) {
    if (viewpoint != 3) {
      SetBlendMode(1, windowAlpha);
      DrawGraphStretched(0, ScaleToY(770), ScaleToX(1920), ScaleToY(1090), windowImage, 1);
    }
    if (battleState.mainMonitorReady || !armourHudOn) {
      SetBlendMode(0, 0);
      DrawWindowButtons();
    }
  }

  int mouseXNow = 0, mouseYNow = 0;
  // While skipping, the whole message shows and the click wait ends, unless the mouse is in the
  // guard box or the story waits. Without skipLatch, skipping stops at the first unread line.
  if (skipping && skipLatch) {
    ShowWholeMessage();
    GetMousePosition(&mouseXNow, &mouseYNow);
    if (!IsMouseInGuardBox(mouseXNow, mouseYNow) && !scriptWait) waitForClick = 0;
  } else if (skipping) {
    if (IsUnreadLine()) {
      skipping = false;
      ShowWindowButton(kButtonSkip, kButtonOff);
    } else {
      ShowWholeMessage();
      GetMousePosition(&mouseXNow, &mouseYNow);
      if (!IsMouseInGuardBox(mouseXNow, mouseYNow) && !scriptWait) waitForClick = 0;
    }
  } else if (backlogOpen || currentScene == kSceneBacklog) {
    // The typewriter waits while the backlog view is asked for.
  } else if (backlogReturned) {
    // On return from the backlog, the typewriter jumps to the position stored in the newest
    // backlog entry instead of typing the text again.
    backlogReturned = false;
    if (backlogHead != nullptr) {
      typeCharIndex = backlogHead->lastLineLength;
      typeLineIndex = backlogHead->lineCount;
    }
  } else {
    TypewriterStep(true);
  }

  DrawMessageText(centreMode ? screenHeight / 2 : 870);
}

void DrawMessageText(int firstLineY) {
  // Copies of what the typewriter has reached: lines before typeLineIndex
  // whole, typeCharIndex bytes of line typeLineIndex, never past a line's NUL.
  char shown[3][kMessageLineSize];
  // typeLineIndex is clamped to 0..2 to give the last line drawn.
  const int lastShown = typeLineIndex < 0 ? 0 : (typeLineIndex > 2 ? 2 : typeLineIndex);
  for (int i = 0; i <= lastShown; ++i) {
    if (i < typeLineIndex) {
      CopyBounded(shown[i], kMessageLineSize, windowLines[i]);
    } else {
      const int count = typeCharIndex < 0 ? 0 : typeCharIndex;
      CopyPrefix(shown[i], kMessageLineSize, windowLines[i], static_cast<std::size_t>(count));
    }
  }

  const double textX = TextScaleX();
  const double textY = TextScaleY();
  const bool hudEffect = armourHudOn && overlayEffect == kEffectCockpitBoot;
  // The name is drawn only when it is not "mess", outside centre mode, and not during the cockpit
  // boot HUD.
  if (std::strcmp(windowName, "mess") != 0 && !centreMode && !hudEffect) {
    const FontHandle font = nameColourToggle ? messageEdgeFont : messageFont;
    const ColourValue edge = nameColourToggle ? textEdgeColour : 0;
    DrawScaledStringWithFont(ScaleToX(116), ScaleToY(800), textX, textY, windowName,
                             messageTextColour, font, edge, 0);
  }

  ColourValue colour = messageTextColour;
  FontHandle font = messageFont;
  ColourValue edge = 0;
  // centreWhite draws in textEdgeColour with no edge. The edge font is used with the name toggle,
  // in centre mode or at viewpoint 1.
  if (centreWhite) {
    colour = textEdgeColour;
  } else if (nameColourToggle || centreMode || viewpoint == 1) {
    font = messageEdgeFont;
    edge = textEdgeColour;
  }
  for (int i = 0; i <= lastShown; ++i) {
    const int y = static_cast<int>((firstLineY + 67.5 * i) * scaleY);
    DrawScaledStringWithFont(ScaleToX(206), y, textX, textY, shown[i], colour, font, edge, 0);
  }
}

bool IsMessageComplete() {
  // The second test covers a typeLineIndex past the last line, whatever its character index.
  return (typeLineIndex >= lastLineIndex && typeCharIndex >= lastLineLength) ||
         typeLineIndex > lastLineIndex;
}

void ShowWholeMessage() {
  typeCharIndex = lastLineLength;
  typeLineIndex = lastLineIndex;
}

// Text and name are cleared, but lastLineIndex and lastLineLength keep their values.
void ClearMessageWindow() {
  typeCharIndex = 0;
  typeLineIndex = 0;
  for (auto& line : windowLines) line[0] = '\0';
  CopyBounded(windowName, "mess");
  rubyShown = rubyFlag;
  if (messageSpeed == 1) ShowWholeMessage();
}
