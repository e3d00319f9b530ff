// The message window: the current message, the typewriter and its drawing.
#pragma once

#include "game_types.h"

inline constexpr int kMessageLineSize = 53;    // 52 bytes and the NUL
inline constexpr int kRubyLineSize = 209;      // 208 bytes and the NUL

// Message text.
extern char windowName[21];                    // "mess" = narration, no name drawn
extern char windowLines[3][kMessageLineSize];
extern char rubyLines[3][kRubyLineSize];       // kept and saved, never drawn
extern bool rubyFlag;        // ruby lines wait for the next message
extern bool rubyShown;       // the current message came with ruby lines
extern int lastLineIndex;    // 0..2
extern int lastLineLength;   // 0..52, bytes of the stored last line

// Typewriter.
extern int typeLineIndex;
extern int typeCharIndex;
extern bool textComplete;
extern int completeTime;     // ms, when the typewriter reached the end

// Display state.
extern int viewpoint;        // 0..3
extern bool windowHidden;    // right click hides the window
extern bool nameColourToggle;   // 'E' key
extern bool backlogOpen;     // the backlog view is asked for
extern bool backlogReturned; // the backlog view closed; consumed once by the typewriter

// Colours (made once by LoadMessageWindowImages).
extern ColourValue readTextColour;      // (255, 255, 255)
extern ColourValue textEdgeColour;      // (0, 0, 0)
extern ColourValue backlogTextColour;   // (155, 155, 155)
extern ColourValue unreadTextColour;    // (136, 255, 255)
extern ColourValue messageTextColour;   // the one chosen this frame

// Images, loaded once and kept for the run.
extern GraphHandle windowImages[3];     // viewpoints 0, 1, 2
extern GraphHandle windowImage;         // the one drawn
extern GraphHandle clickWaitImage;
// Backlog view images.
extern GraphHandle logBackImage;        // "./01/Log_Back.png"
extern GraphHandle sliderOffImage, sliderOnImage, sliderShownImage;
extern GraphHandle bottomOffImage, bottomOnImage, bottomShownImage;
extern GraphHandle upperOffImage, upperOnImage;
extern GraphHandle logCloseOffImage, logCloseOnImage, logCloseShownImage;
extern bool messageImagesLoaded;

// Loads the images and colours on the first call; empties the message on every call.
void LoadMessageWindowImages();
// Puts a whole message into the window (typewriter from the start).
void SetMessageText(const char* name, const char lines[3][kMessageLineSize]);
// Appends text to the current message ("@@mescat"); always 1.
int AppendMessageText(const char lines[3][kMessageLineSize], const char ruby[3][kRubyLineSize],
                      bool withRuby);
// Selects the viewpoint 0..3 (other values are ignored).
void SetViewpoint(int newViewpoint);
// windowAlpha from windowOpacityLevel (a level outside 0..10 becomes 5).
void UpdateWindowAlpha();
// Per-frame typewriter step and drawing.
void DrawMessageWindow();
// Draws the name and the typed text; firstLineY is the base y of line 0.
void DrawMessageText(int firstLineY);

// Whether the typewriter has reached the end of the message.
bool IsMessageComplete();
// Puts the typewriter at the end (typeCharIndex = lastLineLength, typeLineIndex = lastLineIndex).
void ShowWholeMessage();
// Empties the window: typewriter at the start, empty lines, name "mess",
// rubyShown = rubyFlag; with speed 1 the typewriter at the end.
void ClearMessageWindow();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetMessageWindowState();
