// The message window and the typewriter.
#include "message_window.h"

char windowName[21] = "mess";
char windowLines[3][kMessageLineSize] = {};
char rubyLines[3][kRubyLineSize] = {};
bool rubyFlag = false;
bool rubyShown = false;
int lastLineIndex = 0;
int lastLineLength = 0;
int typeLineIndex = 0;
int typeCharIndex = 0;
bool textComplete = false;
int completeTime = 0;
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

void LoadMessageWindowImages() {
  // TODO
}

void SetMessageText(const char* name, const char lines[3][kMessageLineSize]) {
  // TODO
}

int AppendMessageText(const char lines[3][kMessageLineSize], const char ruby[3][kRubyLineSize],
                      bool withRuby) {
  // TODO
  return 1;
}

void SetViewpoint(int newViewpoint) {
  // TODO
}

void UpdateWindowAlpha() {
  // TODO
}

void DrawMessageWindow() {
  // TODO
}

void DrawMessageText(int firstLineY) {
  // TODO
}

bool IsMessageComplete() {
  // TODO
  return false;
}

void ShowWholeMessage() {
  // TODO
}

void ClearMessageWindow() {
  // TODO
}
