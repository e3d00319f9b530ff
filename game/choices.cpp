// Choices and the choice display.
#include "choices.h"

#include <cstring>

#include "kit/kit.h"
#include "message_window.h"
#include "script.h"
#include "story_input.h"
#include "text.h"

ChoiceRecord choices[4] = {};
int choicePending = 0;
int choiceCount = 0;
GraphHandle choiceImages[2][3] = {};
int choiceDisplayArmed = 0;
int choiceRowCount = 0;
bool choiceButtonUpSeen = false;
bool choiceImagesLoaded = false;
GraphHandle choiceRowImages[3] = {};
char choiceRowTexts[4][100] = {};
ColourValue choiceTextColour = 0;
TakenChoices takenChoices = {};

// The values of the definitions above.
void ResetChoiceState() {
  std::memset(choices, 0, sizeof choices);
  choicePending = 0;
  choiceCount = 0;
  std::memset(choiceImages, 0, sizeof choiceImages);
  choiceDisplayArmed = 0;
  choiceRowCount = 0;
  choiceButtonUpSeen = false;
  choiceImagesLoaded = false;
  std::memset(choiceRowImages, 0, sizeof choiceRowImages);
  std::memset(choiceRowTexts, 0, sizeof choiceRowTexts);
  choiceTextColour = 0;
  takenChoices = {};
}

namespace {

// Rows are laid out in window pixels, not scaled; edges inclusive.
constexpr int kRowLeft = 310;
constexpr int kRowRight = 1610;
int RowTop(int row) { return 100 + 100 * row; }
bool IsOverRow(int row, int x, int y) {
  return x >= kRowLeft && x <= kRowRight && y >= RowTop(row) && y <= RowTop(row) + 100;
}

void ClearRows() {
  std::memset(choiceRowTexts, 0, sizeof choiceRowTexts);
  choiceDisplayArmed = 0;
}

}  // namespace

void LoadChoiceImages() {
  if (!choiceImagesLoaded) {
    choiceImagesLoaded = true;
    choiceImages[0][0] = LoadGraphFile("./01/Choice_Off.png", 0);
    choiceImages[0][1] = LoadGraphFile("./01/Choice_On.png", 0);
    choiceImages[0][2] = LoadGraphFile("./01/Choice_Over.png", 0);
    choiceImages[1][0] = LoadGraphFile("./01/Choice_Off2.png", 0);
    choiceImages[1][1] = LoadGraphFile("./01/Choice_On2.png", 0);
    choiceImages[1][2] = LoadGraphFile("./01/Choice_Over2.png", 0);
  }
  choiceTextColour = GetColorValue(255, 255, 255);
  ClearRows();
}

void DrawChoices() {
  if (choiceDisplayArmed == 0) return;
  for (int row = 1; row <= 3; ++row) {
    int x = 0, y = 0;
    GetMousePosition(&x, &y);
    SetBlendMode(1, IsOverRow(row, x, y) ? 255 : 128);
    const GraphHandle picture = choiceRowImages[row - 1];
    int width = 0, height = 0;
    if (picture > 0 && GetGraphDimensions(picture, &width, &height) == 0) {
      DrawGraphStretched(kRowLeft, RowTop(row), kRowLeft + width, RowTop(row) + height, picture, 1);
    }
  }
  SetBlendMode(0, 0);
  for (int row = 1; row <= 3; ++row) {
    if (choiceRowTexts[row - 1][0] == '\0') continue;
    DrawStringDefaultFont(360, 130 + 100 * row, choiceRowTexts[row - 1], choiceTextColour, 0);
  }
}

int PollChoiceClick() {
  if (choiceDisplayArmed == 0) return 0;
  if ((GetMouseButtons() & 1) == 0) {
    choiceButtonUpSeen = true;
    return 0;
  }
  // One press acts once: the click that ended the message before the choice,
  // chose the slot that was loaded or picked a row is not a new pick.
  if (!choiceButtonUpSeen) return 0;
  int x = 0, y = 0;
  GetMousePosition(&x, &y);
  for (int row = 1; row <= choiceRowCount && row <= 3; ++row) {
    if (!IsOverRow(row, x, y)) continue;
    ClearRows();
    return row;
  }
  return 0;
}

void ArmChoiceDisplay() {
  // Each stored choice (at most three) gets a row with the idle picture of the
  // viewpoint's set; rows without a choice show nothing and take no click.
  const int set = viewpoint == 1 ? 1 : 0;
  ClearRows();
  choiceRowCount = choiceCount < 3 ? choiceCount : 3;
  for (int row = 0; row < 3; ++row) {
    if (row < choiceRowCount) {
      choiceRowImages[row] = choiceImages[set][0];
      CopyBounded(choiceRowTexts[row], sizeof choiceRowTexts[row], choices[row].text);
    } else {
      choiceRowImages[row] = -1;
    }
  }
  choiceDisplayArmed = 1;
  choiceButtonUpSeen = (GetMouseButtons() & 1) == 0;
}

bool HandleChoicePoll() {
  const int row = PollChoiceClick();
  if (row == 0) return false;
  const char* label = choices[row - 1].label;
  const int line = FindLabel(label, &scriptState);
  if (line == -1) {
    GamePrint("スクリプトエラー；条件分岐のラベルが間違っているよ(%d 行目 %s )\n", line,
              SjisForPrint(label));
    // The story cannot go on there: the rows stay for another pick.
    ArmChoiceDisplay();
    return true;
  }
  // The story went on past its "@@select" line when that line ran.
  RecordTakenChoice(scriptState.currentLine - 1, row);
  scriptState.currentLine = line;
  choicePending = 0;
  // The rows are what the story waited on: it goes on at the label now, also
  // where the message shown with them was left waiting for a click (a choice
  // asked again by the quick return), since the press that picked the row
  // acts on nothing else.
  waitForClick = 0;
  return true;
}

void ChoicePressTakenElsewhere() { choiceButtonUpSeen = false; }

void CancelChoice() {
  choicePending = 0;
  ClearRows();
}

void RecordTakenChoice(int line, int row) {
  if (takenChoices.count >= kTakenChoiceLimit) {
    GamePrint("選んだ選択肢はもう覚えきれないよ(%d行目)\n", line);
    return;
  }
  takenChoices.rows[takenChoices.count++] = {line, row};
}

void ForgetTakenChoices() { takenChoices.count = 0; }
