// Choices and the choice display.
#include "choices.h"

ChoiceRecord choices[4] = {};
int choicePending = 0;
int choiceCount = 0;
GraphHandle choiceImages[2][3] = {};
int choiceDisplayArmed = 0;
GraphHandle choiceRowImages[3] = {};
char choiceRowTexts[4][100] = {};
ColourValue choiceTextColour = 0;

void LoadChoiceImages() {
  // TODO
}

void DrawChoices() {
  // TODO
}

int PollChoiceClick() {
  // TODO
  return 0;
}

void ArmChoiceDisplay() {
  // TODO
}

void HandleChoicePoll() {
  // TODO
}
