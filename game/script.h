// Route scripts: loading and unscrambling, the script record, the field
// splitter with its token buffers, and the label search.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>

inline constexpr int kScriptMaxLines = 30000;
inline constexpr int kScriptLineSize = 2000;     // 1999 bytes and the NUL
inline constexpr int kTokenCount = 100;          // pointers per token array
inline constexpr int kTokenSize = 2000;          // bytes per token block
// The most bytes a script file may hold (64 MiB). The longest script the
// limits allow, kScriptMaxLines lines of kScriptLineSize - 1 bytes each ended
// by CR LF, with a blank CR LF line before each, takes 60,090,000 bytes; the
// rest leaves room for three million further blank lines. A larger
// file, or one that goes on past this many bytes while read (a device, a
// FIFO, a file still growing), is not loaded.
inline constexpr long long kScriptMaxFileBytes = 64LL << 20;

// The one loaded route script. 60 MB: only ever in static storage.
struct ScriptState {
  int lineCount;                  // lines of the loaded script
  int currentLine;                // line the story steps next (0-based)
  char name[kScriptLineSize];     // the path as passed to LoadScript (Shift-JIS)
  char fileName[kScriptLineSize]; // the path without its first nine characters ("./script/")
  char lines[kScriptMaxLines][kScriptLineSize];   // unscrambled lines, NUL-terminated
};

extern ScriptState scriptState;
// t_scenario.currentLine of the loaded script (0 without a row).
extern int readProgressLine;
// The stored read progress of a script (bound: its path).
inline constexpr char kReadProgressQuery[] =
    "SELECT currentLine FROM t_scenario WHERE scriptName =  ?";

// The five token arrays: 100 pointers each to a 2000-byte block, allocated
// by AllocTokenBuffers at static initialisation.
extern char* fieldTokens[kTokenCount];    // "," : the fields of a script line
extern char* partTokens[kTokenCount];     // "$" : message and ruby lines (10 parts)
extern char* rubyTokens[kTokenCount];     // "$" : the rubies of "@@mescat"
extern char* choiceTokens[kTokenCount];   // "@@": text and label of one choice (2 parts)
extern char* labelTokens[kTokenCount];    // " " : words of a line in the label search

// Opens a file of the game folder for reading (binary) without waiting: a
// plain open of a pipe waits for a program to write to it, and a read of one
// that is held open waits for its bytes; here the open returns at once and
// such a read fails. Null when the file cannot be opened. The scripts and the
// resume file are opened with it.
std::FILE* OpenFileWithoutWaiting(const char* path);
// Loads and unscrambles a script; 0 when read, -1 when it cannot be opened,
// or read to its end (a read error, more than kScriptMaxFileBytes bytes): then
// currentScene = 0 and the script is empty. Opening never waits (a FIFO
// without a writer reads as an empty file). Sets readProgressLine when read.
// Loading into scriptState forgets the rows taken at choices (choices.h).
int LoadScript(const char* path, ScriptState* state);
// Reads an open script file into state with the two unscrambling values
// given (lines, lineCount, currentLine 0; name and fileName empty), as
// LoadScript does once it has opened the file. False when the file cannot be
// read to its end within kScriptMaxFileBytes bytes (the reason is printed):
// the state is then empty. Tests and the fuzzer call it on a file of their
// own.
bool ReadScriptFile(std::FILE* file, ScriptState* state, int elem, int key);
// Splits source on any of the delimiter characters into tokens[0 .. count-1]
// (runs of delimiters separate; missing parts are empty). count 1..100.
void SplitLine(const char* source, char** tokens, const char* delimiters, int count);
// Index of the first line "@@label <name>", -1 when none (a line of blanks
// is passed over).
int FindLabel(const char* name, const ScriptState* state);
// The label lines of one script, read in one pass over its lines. While it
// lives, FindLabel on that script answers from it instead of searching the
// lines on every call, with the same results, as long as the lines stay as
// they are: the holder changes none meanwhile, and a load into the script
// ends its use. The resume replay, which runs and reads many lines with no
// frame between them, holds one.
class LabelTableInUse {
 public:
  explicit LabelTableInUse(const ScriptState* state);
  ~LabelTableInUse();
  LabelTableInUse(const LabelTableInUse&) = delete;
  LabelTableInUse& operator=(const LabelTableInUse&) = delete;
  const ScriptState* script() const { return state_; }
  int Find(const char* name) const;

 private:
  const ScriptState* state_;
  std::unordered_map<std::string, int> lines_;   // each name's first label line
};
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it): scriptState empty,
// readProgressLine 0, every token empty.
void ResetScriptState();
void AllocTokenBuffers();
void FreeTokenBuffers();
// The argument with ".png" appended.
std::string AppendPngExtension(const std::string& path);

// Whether index is a line of the loaded script (0 .. lineCount - 1).
inline bool IsScriptLine(const ScriptState& state, int index) {
  return index >= 0 && index < state.lineCount && index < kScriptMaxLines;
}
