// Choices of "@@select" and the choice display.
#pragma once

#include "game_types.h"

struct ChoiceRecord {
  char text[53];
  char label[53];
};

extern ChoiceRecord choices[4];
extern int choicePending;        // 1 from "@@select" until a clicked row's label is found
extern int choiceCount;          // choices stored by the last "@@select"

// [set][0 idle, 1 pressed, 2 hovered]; set 1 is the "2" set.
extern GraphHandle choiceImages[2][3];
extern int choiceDisplayArmed;
extern int choiceRowCount;       // rows 1..choiceRowCount show a choice and take clicks
// The left button has been seen up since the rows were armed: only a press
// that begins while they are shown picks a row.
extern bool choiceButtonUpSeen;
extern bool choiceImagesLoaded;
extern GraphHandle choiceRowImages[3];
extern char choiceRowTexts[4][100];
extern ColourValue choiceTextColour;

// The rows the player took at the "@@select" lines the story passed since
// its script was loaded, in the order taken: each with the line of its
// "@@select" (a route may pass one line more than once). The resume replay
// takes them again (load_game.cpp). A route that keeps looping through a
// choice stops adding rows once kTakenChoiceLimit are kept.
struct TakenChoice {
  int line;
  int row;   // 1..3
};
inline constexpr int kTakenChoiceLimit = 256;
struct TakenChoices {
  int count;
  TakenChoice rows[kTakenChoiceLimit];
};
extern TakenChoices takenChoices;

void LoadChoiceImages();
void DrawChoices();
// 0, or the clicked row 1..3 (the display is then cleared and disarmed). A
// button held since before the rows were armed picks nothing until it has
// been released.
int PollChoiceClick();
// Fills the rows from choices and arms the display ("@@select").
void ArmChoiceDisplay();
// The story loop's step while choicePending: a clicked row moves currentLine
// to its label and leaves no click wait; a row whose label is missing is
// reported and the rows stay for another pick. True when a row took the press.
bool HandleChoicePoll();
// The present press belongs to another control (a window button, which at
// 960 x 540 lies over the third row): the rows take no part of it, and only a
// press that begins after it has been let go can pick one.
void ChoicePressTakenElsewhere();
// The choice is no longer asked (the story was left, or starts or goes on
// elsewhere): nothing pending, the display disarmed and its rows emptied.
// The stored choices stay until the next "@@select".
void CancelChoice();
// Adds a taken row to takenChoices (nothing once it is full).
void RecordTakenChoice(int line, int row);
// A script was loaded: no row is known for it yet.
void ForgetTakenChoices();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetChoiceState();
