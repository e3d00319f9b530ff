// Saving the story into a slot (1..100) or the in-memory resume record (0).
#pragma once

#include <cstddef>

struct sqlite3;

// A slot 1..100 is written whole or not at all: its rows and the read
// progress (which a save only raises) in one transaction, its thumbnail with
// them (below); only then do the shown page's record and picture take the
// save. False when nothing was saved (the failure is printed). A story that
// no load could continue is refused: no script loaded, or the script's first
// line (the stored line would be 0, which marks an empty slot). A save whose
// picture cannot be written is still made (its rows are the save): the
// failure is printed with the thumbnail's file name, the slot keeps no
// picture of an older save, and its place shows the no-picture image; only
// where an older picture could stay beside the new rows (a save folder that
// cannot be written) is nothing saved, and the save's failure is printed too.
// Slot 0 fills resumeRecord only; with no script to go on with (none
// loaded, as after a load whose script file was missing) it empties it
// instead and returns false.
//
// The thumbnail: before the commit the screen picture is copied beside the
// slot's thumbnail as "./save/save<n>.png." followed by 16 hex digits of a
// digest of the slot's rows as the save leaves them (an empty file there
// stands for a save without a picture); after the commit it replaces the
// thumbnail. A pending picture whose digest is that of the slot's committed
// rows belongs to them; any other file so named is left over from a save
// that did not commit. Files beside the thumbnail named otherwise are not the
// game's and are never touched.
bool SaveGameToSlot(int slot);
// Called before each step of a save that leaves a trace: each SQLite call
// (open, prepare, step, exec, close) and each file step of its thumbnail
// (the copy, the replacement); null in the game. Tests use it to stop a save
// at a chosen step.
extern void (*saveStepHook)();
// Finishes what saves of `slot` left pending beside its thumbnail: the
// picture of the committed rows replaces the thumbnail, any other pending
// picture (named as above) is removed. False when the committed rows'
// picture is pending and cannot be put in place (printed with the file
// name): the thumbnail file is then not theirs. Reads the rows through `db`; with no digest to compare (the rows
// cannot be read) it leaves the files alone.
bool SettlePendingThumbnail(sqlite3* db, int slot);
// The ten cockpit flags in t_usa column order.
void SnapshotBattleFlags(int flags[10]);

// "2026/1/5  (MON)": year/month/day without padding, two blanks, weekday word
// (weekday 0 = Sunday).
void FormatSaveDate(char* out, std::size_t outSize, int year, int month, int day, int weekday);
// "./save/save" + slot + ".png".
void MakeThumbnailPath(char* out, std::size_t outSize, int slot);
