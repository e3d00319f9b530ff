// Route scripts: loading, unscrambling, tokens and labels.
#include "script.h"

ScriptState scriptState;
int readProgressLine = 0;

char* fieldTokens[kTokenCount] = {};
char* partTokens[kTokenCount] = {};
char* rubyTokens[kTokenCount] = {};
char* choiceTokens[kTokenCount] = {};
char* labelTokens[kTokenCount] = {};

int LoadScript(const char* path, ScriptState* state) {
  // TODO
  return -1;
}

void SplitLine(const char* source, char** tokens, const char* delimiters, int count) {
  // TODO
}

int FindLabel(const char* name, const ScriptState* state) {
  // TODO
  return -1;
}

void AllocTokenBuffers() {
  // TODO: allocate the 500 blocks; called at static initialisation.
}

void FreeTokenBuffers() {
  // TODO
}

std::string AppendPngExtension(const std::string& path) { return path + ".png"; }
