// The message window's seven buttons.
#include "window_buttons.h"

GraphHandle windowButtonImages[8][4][4] = {};
GraphHandle shownButtonImage[8] = {};
int hoveredButton = 0;
bool buttonHovered = false;

const ButtonRect kWindowButtonRects[8] = {
    {0, 0, 0, 0},              // none
    {1460, 844, 1646, 884},    // Save
    {1460, 900, 1646, 940},    // Load
    {1460, 956, 1646, 996},    // Auto
    {1691, 844, 1877, 884},    // Skip
    {1691, 900, 1877, 940},    // Config
    {1691, 956, 1778, 996},    // Log
    {1790, 956, 1877, 996},    // Return
};

void LoadWindowButtonImages() {
  // TODO
}

int HandleWindowButtons() {
  // TODO
  return 0;
}

void ResetButtonHover() {
  // TODO
}

void ShowWindowButton(int button, int state) {
  // TODO
}

void DrawWindowButtons() {
  // TODO
}
