// Loading a saved game and resuming.
#include "load_game.h"

bool replaying = false;

void LoadGameFromSlot(ScriptState* state, int slot) {
  // TODO
}

void ResumeFromSaveFile() {
  // TODO
}
