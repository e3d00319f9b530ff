// The scene loop.
#include "main_loop.h"

#include "interpreter.h"
#include "script.h"

Scene currentScene = 0;
Scene returnScene = 0;
GraphHandle movieHandle = 0;
bool storyStopped = false;
bool scriptWait = false;

int (*scriptLineExecutor)(const char* line, ScriptState* state) = ExecuteScriptLine;
bool endedByScriptError = false;

int RunSceneLoop() {
  // TODO
  return 0;
}

int RunSceneFrame() {
  // TODO
  return kFrameEndProgram;
}

int DispatchScene() {
  // TODO
  return kFrameContinue;
}

void DrawGameScreen() {
  // TODO
}

bool RunScriptStep() {
  // TODO: guarded step; nothing runs outside 0 .. lineCount - 1.
  return true;
}

void AppendErrorLine(const char* line) {
  // TODO
}

void EndProgram() {
  // TODO
}

void ReturnToTitle() {
  // TODO
}
