// Saving the story into a slot (1..100) or the in-memory resume record (0).
#pragma once

#include <cstddef>

void SaveGameToSlot(int slot);
// The ten cockpit flags in t_usa column order.
void SnapshotBattleFlags(int flags[10]);

// "2026/1/5  (MON)": year/month/day without padding, two blanks, weekday word
// (weekday 0 = Sunday).
void FormatSaveDate(char* out, std::size_t outSize, int year, int month, int day, int weekday);
// "./save/save" + slot + ".png".
void MakeThumbnailPath(char* out, std::size_t outSize, int slot);
