// Saving the story into a slot (1..100) or the in-memory resume record (0).
#pragma once

#include <cstddef>

// A slot 1..100 is written whole or not at all: its rows and the read
// progress in one transaction, then its thumbnail; only then do the shown
// page's record and picture take the save. False when nothing was saved (the
// failure is printed). Slot 0 fills resumeRecord only.
bool SaveGameToSlot(int slot);
// Called before each SQLite call of a save (open, prepare, step, exec,
// close); null in the game. Tests use it to stop a save at a chosen call.
extern void (*saveDatabaseCallHook)();
// The ten cockpit flags in t_usa column order.
void SnapshotBattleFlags(int flags[10]);

// "2026/1/5  (MON)": year/month/day without padding, two blanks, weekday word
// (weekday 0 = Sunday).
void FormatSaveDate(char* out, std::size_t outSize, int year, int month, int day, int weekday);
// "./save/save" + slot + ".png".
void MakeThumbnailPath(char* out, std::size_t outSize, int slot);
