// The script interpreter: dispatch, message and flow commands.
#include "interpreter.h"

#include "script.h"

char speakerName[21] = "";
char savedBackgroundName[200] = "";
bool centreMode = false;
bool centreWhite = false;

const ScriptCommand kScriptCommands[43] = {
    {"@@message", RunMessageCommand},
    {"@@name", RunNameCommand},
    {"@@chara", RunCharaCommand},
    {"@@back", RunBackCommand},
    {"@@ruby", RunRubyCommand},
    {"@@quake", RunQuakeCommand},
    {"@@fall", RunFallCommand},
    {"@@charaload", RunCharaloadCommand},
    {"@@cg", RunCgCommand},
    {"@@move", RunMoveCommand},
    {"@@pintout", RunPintoutCommand},
    {"@@attack", RunAttackCommand},
    {"@@blood", RunBloodCommand},
    {"@@shoot", RunShootCommand},
    {"@@filter", RunFilterCommand},
    {"@@changeface", RunChangefaceCommand},
    {"@@delchara", RunDelcharaCommand},
    {"@@hide", RunHideCommand},
    {"@@alldel", RunAlldelCommand},
    {"@@seload", RunSeloadCommand},
    {"@@sestop", RunSestopCommand},
    {"@@seplay", RunSeplayCommand},
    {"@@bgm", RunBgmCommand},
    {"@@mescat", RunMescatCommand},
    {"@@chView", RunChViewCommand},
    {"@@armerOn", RunArmerOnCommand},
    {"@@armerOff", RunArmerOffCommand},
    {"@@ecm", RunEcmCommand},
    {"@@usaMode", RunUsaModeCommand},
    {"@@comWindow", RunComWindowCommand},
    {"@@zoomWin", RunZoomWinCommand},
    {"@@usaAlart", RunUsaAlartCommand},
    {"@@blink", RunBlinkCommand},
    {"@@timePassed", RunTimePassedCommand},
    {"@@zoom", RunZoomCommand},
    {"@@run", RunRunCommand},
    {"@@nescript", RunNescriptCommand},
    {"@@select", RunSelectCommand},
    {"@@goto", RunGotoCommand},
    {"@@chaim", RunChaimCommand},
    {"@@op", RunOpCommand},
    {"@@end", RunEndCommand},
    {"@@label", RunLabelCommand},
};

int ExecuteScriptLine(const char* line, ScriptState* state) {
  // TODO
  return 0;
}

const char* ScriptField(int index) {
  if (index < 0 || index >= kTokenCount || fieldTokens[index] == nullptr) return "";
  return fieldTokens[index];
}

bool HasScriptField(int index) { return ScriptField(index)[0] != '\0'; }

int ScriptFieldNumber(int index) {
  // TODO: atoi of the field
  return 0;
}

int RunMessageCommand(ScriptState* state) {
  // TODO: "@@message"
  return 0;
}

int RunNameCommand(ScriptState* state) {
  // TODO: "@@name"
  return 0;
}

int RunRubyCommand(ScriptState* state) {
  // TODO: "@@ruby"
  return 0;
}

int RunMescatCommand(ScriptState* state) {
  // TODO: "@@mescat"
  return 0;
}

int RunNescriptCommand(ScriptState* state) {
  // TODO: "@@nescript"
  return 0;
}

int RunSelectCommand(ScriptState* state) {
  // TODO: "@@select"
  return 0;
}

int RunGotoCommand(ScriptState* state) {
  // TODO: "@@goto"
  return 0;
}

int RunChaimCommand(ScriptState* state) {
  // TODO: "@@chaim"
  return 0;
}

int RunOpCommand(ScriptState* state) {
  // TODO: "@@op"
  return 0;
}

int RunEndCommand(ScriptState* state) {
  // TODO: "@@end"
  return 0;
}

int RunLabelCommand(ScriptState* state) {
  // TODO: "@@label"
  return 0;
}
