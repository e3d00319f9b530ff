// The script interpreter: dispatch over the 43 command words and the
// commands. Message and flow commands live in interpreter.cpp; stage, sound
// and cockpit commands in interpreter_stage.cpp.
//
// Every command reads its arguments from fieldTokens (field 0 is the command
// word) through ScriptField / ScriptFieldNumber and returns 1 (carried out),
// 0 (nothing to do) or -1 (a required argument is missing).
#pragma once

#include <cstddef>

#include "script.h"

extern char speakerName[21];          // speaker of the next message; "mess" = narration
extern char savedBackgroundName[200]; // background remembered by "@@message" center
extern bool centreMode;               // message drawn alone ("center")
extern bool centreWhite;              // centre mode over the white background

// Runs one script line; 1, 0 or -1 (no caller reads it).
int ExecuteScriptLine(const char* line, ScriptState* state);

// Field i of the line being run; "" when absent or when i is outside 0..99.
const char* ScriptField(int index);
// Whether field i is present (not empty).
bool HasScriptField(int index);
// Field i read with atoi ("" gives 0).
int ScriptFieldNumber(int index);
// Whether field i is exactly the word.
bool ScriptFieldIs(int index, const char* word);
// Part i of a token array; "" when absent.
const char* TokenPart(char* const* tokens, int index);
// Splits one "@@select" field into its text and label at a run of '@'
// characters; a 0x40 trail byte of a double-byte character does not split.
void SplitChoiceField(const char* field, char* text, std::size_t textSize, char* label,
                      std::size_t labelSize);
// Replaces the BGM with a file (stopping a running fade), looped from the
// start when play is set; bgmName takes the file.
void StartScriptBgm(const char* file, bool play);

using ScriptCommandFunction = int (*)(ScriptState* state);
struct ScriptCommand {
  const char* word;
  ScriptCommandFunction run;
};
// The command words in dispatch order.
extern const ScriptCommand kScriptCommands[43];

// Message and flow commands (interpreter.cpp).
int RunMessageCommand(ScriptState* state);     // "@@message"
int RunNameCommand(ScriptState* state);        // "@@name"
int RunRubyCommand(ScriptState* state);        // "@@ruby"
int RunMescatCommand(ScriptState* state);      // "@@mescat"
int RunNescriptCommand(ScriptState* state);    // "@@nescript"
int RunSelectCommand(ScriptState* state);      // "@@select"
int RunGotoCommand(ScriptState* state);        // "@@goto"
int RunChaimCommand(ScriptState* state);       // "@@chaim"
int RunOpCommand(ScriptState* state);          // "@@op"
int RunEndCommand(ScriptState* state);         // "@@end"
int RunLabelCommand(ScriptState* state);       // "@@label"

// Stage, sound and cockpit commands (interpreter_stage.cpp).
int RunCharaCommand(ScriptState* state);       // "@@chara"
int RunBackCommand(ScriptState* state);        // "@@back"
int RunQuakeCommand(ScriptState* state);       // "@@quake"
int RunFallCommand(ScriptState* state);        // "@@fall"
int RunCharaloadCommand(ScriptState* state);   // "@@charaload"
int RunCgCommand(ScriptState* state);          // "@@cg"
int RunMoveCommand(ScriptState* state);        // "@@move"
int RunPintoutCommand(ScriptState* state);     // "@@pintout"
int RunAttackCommand(ScriptState* state);      // "@@attack"
int RunBloodCommand(ScriptState* state);       // "@@blood"
int RunShootCommand(ScriptState* state);       // "@@shoot"
int RunFilterCommand(ScriptState* state);      // "@@filter"
int RunChangefaceCommand(ScriptState* state);  // "@@changeface"
int RunDelcharaCommand(ScriptState* state);    // "@@delchara"
int RunHideCommand(ScriptState* state);        // "@@hide"
int RunAlldelCommand(ScriptState* state);      // "@@alldel"
int RunSeloadCommand(ScriptState* state);      // "@@seload"
int RunSestopCommand(ScriptState* state);      // "@@sestop"
int RunSeplayCommand(ScriptState* state);      // "@@seplay"
int RunBgmCommand(ScriptState* state);         // "@@bgm"
int RunChViewCommand(ScriptState* state);      // "@@chView"
int RunArmerOnCommand(ScriptState* state);     // "@@armerOn"
int RunArmerOffCommand(ScriptState* state);    // "@@armerOff"
int RunEcmCommand(ScriptState* state);         // "@@ecm"
int RunUsaModeCommand(ScriptState* state);     // "@@usaMode"
int RunComWindowCommand(ScriptState* state);   // "@@comWindow"
int RunZoomWinCommand(ScriptState* state);     // "@@zoomWin"
int RunUsaAlartCommand(ScriptState* state);    // "@@usaAlart"
int RunBlinkCommand(ScriptState* state);       // "@@blink"
int RunTimePassedCommand(ScriptState* state);  // "@@timePassed"
int RunZoomCommand(ScriptState* state);        // "@@zoom"
int RunRunCommand(ScriptState* state);         // "@@run"
// A story started anew from the title: no speaker named and no background
// remembered yet, as in the first story of a run (the lines of one story,
// across its "@@nescript" switches, keep both).
void StartInterpreterAfresh();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetInterpreterState();
