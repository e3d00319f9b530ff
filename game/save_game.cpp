// Saving the game.
#include "save_game.h"

void SaveGameToSlot(int slot) {
  // TODO
}

void SnapshotBattleFlags(int flags[10]) {
  // TODO
  for (int i = 0; i < 10; ++i) flags[i] = 0;
}

void FormatSaveDate(char* out, std::size_t outSize, int year, int month, int day, int weekday) {
  // TODO
  if (outSize > 0) out[0] = '\0';
}

void MakeThumbnailPath(char* out, std::size_t outSize, int slot) {
  // TODO
  if (outSize > 0) out[0] = '\0';
}
