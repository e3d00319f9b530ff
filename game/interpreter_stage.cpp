// The script interpreter: stage, sound and cockpit commands.
#include "interpreter.h"

int RunCharaCommand(ScriptState* state) {
  // TODO: "@@chara"
  return 0;
}

int RunBackCommand(ScriptState* state) {
  // TODO: "@@back"
  return 0;
}

int RunQuakeCommand(ScriptState* state) {
  // TODO: "@@quake"
  return 0;
}

int RunFallCommand(ScriptState* state) {
  // TODO: "@@fall"
  return 0;
}

int RunCharaloadCommand(ScriptState* state) {
  // TODO: "@@charaload"
  return 0;
}

int RunCgCommand(ScriptState* state) {
  // TODO: "@@cg"
  return 0;
}

int RunMoveCommand(ScriptState* state) {
  // TODO: "@@move"
  return 0;
}

int RunPintoutCommand(ScriptState* state) {
  // TODO: "@@pintout"
  return 0;
}

int RunAttackCommand(ScriptState* state) {
  // TODO: "@@attack"
  return 0;
}

int RunBloodCommand(ScriptState* state) {
  // TODO: "@@blood"
  return 0;
}

int RunShootCommand(ScriptState* state) {
  // TODO: "@@shoot"
  return 0;
}

int RunFilterCommand(ScriptState* state) {
  // TODO: "@@filter"
  return 0;
}

int RunChangefaceCommand(ScriptState* state) {
  // TODO: "@@changeface"
  return 0;
}

int RunDelcharaCommand(ScriptState* state) {
  // TODO: "@@delchara"
  return 0;
}

int RunHideCommand(ScriptState* state) {
  // TODO: "@@hide"
  return 0;
}

int RunAlldelCommand(ScriptState* state) {
  // TODO: "@@alldel"
  return 0;
}

int RunSeloadCommand(ScriptState* state) {
  // TODO: "@@seload"
  return 0;
}

int RunSestopCommand(ScriptState* state) {
  // TODO: "@@sestop"
  return 0;
}

int RunSeplayCommand(ScriptState* state) {
  // TODO: "@@seplay"
  return 0;
}

int RunBgmCommand(ScriptState* state) {
  // TODO: "@@bgm"
  return 0;
}

int RunChViewCommand(ScriptState* state) {
  // TODO: "@@chView"
  return 0;
}

int RunArmerOnCommand(ScriptState* state) {
  // TODO: "@@armerOn"
  return 0;
}

int RunArmerOffCommand(ScriptState* state) {
  // TODO: "@@armerOff"
  return 0;
}

int RunEcmCommand(ScriptState* state) {
  // TODO: "@@ecm"
  return 0;
}

int RunUsaModeCommand(ScriptState* state) {
  // TODO: "@@usaMode"
  return 0;
}

int RunComWindowCommand(ScriptState* state) {
  // TODO: "@@comWindow"
  return 0;
}

int RunZoomWinCommand(ScriptState* state) {
  // TODO: "@@zoomWin"
  return 0;
}

int RunUsaAlartCommand(ScriptState* state) {
  // TODO: "@@usaAlart"
  return 0;
}

int RunBlinkCommand(ScriptState* state) {
  // TODO: "@@blink"
  return 0;
}

int RunTimePassedCommand(ScriptState* state) {
  // TODO: "@@timePassed"
  return 0;
}

int RunZoomCommand(ScriptState* state) {
  // TODO: "@@zoom"
  return 0;
}

int RunRunCommand(ScriptState* state) {
  // TODO: "@@run"
  return 0;
}
