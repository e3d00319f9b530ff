// Loading a saved slot, and resuming from the resume file.
#pragma once

#include <cstddef>

#include "choices.h"

struct ScriptState;
struct SaveRecord;

// Set only while ResumeFromSaveFile replays script lines.
extern bool replaying;

// Set when the resume file could not take this run's last quick return:
// unwrittenResume (with the rows taken at choices, unwrittenResumeChoices)
// then holds the record the file should hold, and the title's '@' goes back
// to it instead of to whatever older file is there.
extern bool resumeUnwritten;
extern SaveRecord unwrittenResume;
extern TakenChoices unwrittenResumeChoices;

// The resume file "./save/save00.dat": one record of 2712 bytes whose first
// 2078 bytes are line (i32 little-endian), script path (2000), speaker name
// (21) and first message line (53), each text NUL-terminated within its
// field; the rest is reserved (zeros). When the story has taken rows at
// choices since its script was loaded, the rows follow the record: their
// count, then for each its choice's line and its row, all i32
// little-endian. A file that ends with the record has no rows. It is
// written to a temporary file first and then renamed over the old one.
inline constexpr char kResumeFilePath[] = "./save/save00.dat";
inline constexpr char kResumeTempPath[] = "./save/save00.tmp";
inline constexpr int kResumeRecordBytes = 2712;
inline constexpr int kResumeRecordReadBytes = 2078;
inline constexpr int kResumeScriptOffset = 4;
inline constexpr int kResumeNameOffset = 2004;
inline constexpr int kResumeMessageOffset = 2025;
inline constexpr int kResumeTakenRowBytes = 8;
// The longest resume file: the record and a full list of rows.
inline constexpr int kResumeFileMaxBytes =
    kResumeRecordBytes + 4 + kTakenChoiceLimit * kResumeTakenRowBytes;

// Restores the story saved in slot 1..100. A slot saved while a choice was
// shown (its line is that "@@select") shows the choice again.
void LoadGameFromSlot(ScriptState* state, int slot);
// Loads the resume file's script and replays it up to the record's line, or
// up to where running forward cannot reach that line (see load_game.cpp),
// taking the file's rows at the choices it passes when they lead the script
// as it now is to that line (otherwise it goes as for a file without rows).
// False when there is no file to read (nothing changed), true once its
// record was read.
bool ResumeFromSaveFile();
// The title's way back into the story left by '@': this run's unwritten
// record when there is one (replayed as ResumeFromSaveFile replays a file's),
// else the resume file.
bool ResumeStory();
// The quick return's record and rows when the resume file could not take
// them: kept as this run's record until a later quick return writes the file.
// A record naming no script is not kept: the one kept before stays.
void KeepUnwrittenResume(const SaveRecord& record, const TakenChoices& rows);
// The resume file holds this run's record (or no run has left a record yet).
void ForgetUnwrittenResume();
// Takes the bytes of a resume file (at most the first 2078 are used) into
// the first four fields of record; a short file fills what it has, and every
// text ends within its field.
void ReadResumeRecord(const unsigned char* bytes, std::size_t size, SaveRecord& record);
// Takes the rows that follow the record in the bytes of a resume file into
// rows. None when the file ends with the record; none, with a diagnostic,
// when they cannot be read (cut short, a count that does not fit the bytes,
// a line or row out of range).
void ReadResumeRows(const unsigned char* bytes, std::size_t size, TakenChoices& rows);
// Writes line, script path, name and message of record as the resume file,
// followed by rows when there are any. False (with a diagnostic) when it
// could not be written; the old file then stays as it was. A record naming
// no script (a story with no script loaded) is not written: false, and the
// old file stays.
bool WriteResumeFile(const SaveRecord& record, const TakenChoices& rows);
// Whether a resume file is there to read.
bool ResumeFileExists();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetLoadGameState();
