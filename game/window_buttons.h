// The seven buttons of the message window.
#pragma once

#include "game_types.h"

// Button numbers (as hoveredButton counts them).
enum WindowButton : int {
  kButtonNone = 0,
  kButtonSave = 1,
  kButtonLoad = 2,
  kButtonAuto = 3,
  kButtonSkip = 4,
  kButtonConfig = 5,
  kButtonLog = 6,
  kButtonReturn = 7,
};
// Image states.
enum ButtonImageState : int {
  kButtonOff = 0,
  kButtonOn = 1,
  kButtonOver = 2,
  kButtonOut = 3,
};

// Images by [button][viewpoint][state]; Log and Return share one set, stored
// in all four viewpoints. Index 0 is unused.
extern GraphHandle windowButtonImages[8][4][4];
// The image each button is drawn with this frame.
extern GraphHandle shownButtonImage[8];
extern int hoveredButton;        // 0 or 1..7
extern bool buttonHovered;
// The present press of the left button was taken by a choice row: the
// buttons only show it as hover until it has been let go.
extern bool buttonPressTakenElsewhere;
// The 88 images have been loaded (the first LoadWindowButtonImages).
extern bool windowButtonImagesLoaded;

// Rectangles on the 1920 x 1080 base, edges inclusive, by button number.
struct ButtonRect {
  int x1, y1, x2, y2;
};
extern const ButtonRect kWindowButtonRects[8];

// Loads the 88 images on the first call; sets the shown images on every call.
void LoadWindowButtonImages();
// The button under (x, y) in window pixels, or kButtonNone.
int WindowButtonAt(int x, int y);
// Hit test and click; 1 when a click was taken.
int HandleWindowButtons();
// A choice row took the present press (see buttonPressTakenElsewhere).
void ButtonPressTakenElsewhere();
// After the flip: the hovered button back to its resting image.
void ResetButtonHover();
// Shows a state image of the current viewpoint's set on a button.
void ShowWindowButton(int button, int state);
// Draws the seven shown images (order Skip, Config, Save, Load, Auto, Log, Return).
void DrawWindowButtons();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetWindowButtonState();
