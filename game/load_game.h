// Loading a saved slot, and resuming from the resume file.
#pragma once

struct ScriptState;

// Set only while ResumeFromSaveFile replays script lines.
extern bool replaying;

// The resume file "./save/save00.dat": one record of 2712 bytes whose first
// 2078 bytes are line (i32 little-endian), script path (2000), speaker name
// (21) and first message line (53).
inline constexpr char kResumeFilePath[] = "./save/save00.dat";
inline constexpr int kResumeRecordBytes = 2712;
inline constexpr int kResumeRecordReadBytes = 2078;

// Restores the story saved in slot 1..100.
void LoadGameFromSlot(ScriptState* state, int slot);
// Replays the resume file's script up to its line.
void ResumeFromSaveFile();
