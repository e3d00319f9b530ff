// Route scripts: loading, unscrambling, tokens and labels.
#include "script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "choices.h"
#include "content/file_access.h"
#include "database.h"
#include "main_loop.h"
#include "text.h"

ScriptState scriptState;
int readProgressLine = 0;

char* fieldTokens[kTokenCount] = {};
char* partTokens[kTokenCount] = {};
char* rubyTokens[kTokenCount] = {};
char* choiceTokens[kTokenCount] = {};
char* labelTokens[kTokenCount] = {};

namespace {

// The 500 token blocks live in static storage, so they cannot fail to be
// provided; the pointer arrays are set up before the program's entry.
char tokenBlocks[5][kTokenCount][kTokenSize];
char** const kTokenArrays[5] = {fieldTokens, partTokens, rubyTokens, choiceTokens,
                                      labelTokens};

struct TokenBuffersAtStart {
  TokenBuffersAtStart() { AllocTokenBuffers(); }
  ~TokenBuffersAtStart() { FreeTokenBuffers(); }
} tokenBuffersAtStart;

char splitWork[kTokenSize];

inline bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The unscrambling values of "vector"; 0 and 0 when the row cannot be read.
void ReadUnscrambleValues(int* elem, int* key) {
  sqlite3* db = nullptr;
  OpenGameDatabase(kVectorDatabase, &db);
  sqlite3_stmt* st = PrepareStatement(db, "SELECT elem, key FROM m_pass");
  ResetStatement(st);
  bool row = StepStatement(st) == kStepRow;
  // Only the low 8 bits take part, however wide the stored number.
  *elem = row ? static_cast<int>(ColumnInt64(st, 0) & 0xFF) : 0;
  *key = row ? static_cast<int>(ColumnInt64(st, 1) & 0xFF) : 0;
  FinalizeStatement(st);
  CloseGameDatabase(db);
}

// Whether a file that its status shows to be regular holds more bytes than
// a script may: such a file is not read at all.
bool LargerThanTheReadBound(std::FILE* file) {
  struct stat status {};
  const int fd = fileno(file);
  return fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_size > kScriptMaxFileBytes;
}

// Reads the file into state's lines. The file is taken as the C runtime's
// text mode gives it: CR LF reads as LF, byte 26 ends the input. False, with
// the reason printed, when the file holds more than kScriptMaxFileBytes
// bytes before its end (checked up front for a regular file, while reading
// for any other, such as a device that never ends) or a read fails; the
// lines read up to then are left in state (lineCount of them, and the one
// after them begun).
bool ReadScriptLines(std::FILE* file, ScriptState* state, int elem, int key) {
  const unsigned char addOdd = static_cast<unsigned char>(elem & 0xFF);
  const unsigned char subEven = static_cast<unsigned char>(key & 0xFF);
  int lineCount = 0;
  int position = 0;            // bytes stored in the current line
  bool odd = false;            // the current line's next byte, stored or cut, is at an odd position
  bool lineCut = false;
  bool pendingCr = false;      // a 13 whose meaning depends on the next byte
  bool tooManyLines = false;
  long long bytesRead = 0;
  bool overBound = LargerThanTheReadBound(file);
  bool readFailed = false;
  char* line = state->lines[0];
  std::memset(line, 0, kScriptLineSize);

  auto endLine = [&]() {
    if (position == 0) return;
    if (lineCut)
      GamePrint("script line %d is longer than %d bytes; the rest of it is dropped\n", lineCount,
                kScriptLineSize - 1);
    ++lineCount;
    position = 0;
    odd = false;
    lineCut = false;
    line = lineCount < kScriptMaxLines ? state->lines[lineCount] : nullptr;
    if (line != nullptr) std::memset(line, 0, kScriptLineSize);
  };
  auto textByte = [&](unsigned char raw) {
    if (line == nullptr) {
      // Text beyond the last line the script can hold.
      tooManyLines = true;
      return;
    }
    unsigned char stored = odd ? static_cast<unsigned char>(raw + addOdd)
                               : static_cast<unsigned char>(raw - subEven);
    if (stored == 10) {
      endLine();
      return;
    }
    // Past the cut only the parity of the position is kept.
    if (position < kScriptLineSize - 1)
      line[position++] = static_cast<char>(stored);
    else
      lineCut = true;
    odd = !odd;
  };

  static unsigned char buffer[1 << 16];
  bool ended = false;
  while (!ended && !tooManyLines && !overBound) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) {
      readFailed = std::ferror(file) != 0;
      break;
    }
    for (std::size_t i = 0; i < got && !tooManyLines; ++i) {
      if (++bytesRead > kScriptMaxFileBytes) {
        overBound = true;
        break;
      }
      unsigned char raw = buffer[i];
      if (raw == 26) {
        ended = true;
        break;
      }
      if (pendingCr) {
        pendingCr = false;
        if (raw == 10) {
          endLine();
          continue;
        }
        textByte(13);
        if (tooManyLines) break;
      }
      if (raw == 13) {
        pendingCr = true;
      } else if (raw == 10) {
        endLine();
      } else {
        textByte(raw);
      }
    }
  }
  if (overBound || readFailed) {
    if (overBound)
      GamePrint("script is larger than %lld bytes; it is not read\n", kScriptMaxFileBytes);
    else
      GamePrint("script could not be read to its end\n");
    state->lineCount = lineCount;
    return false;
  }
  if (pendingCr && !tooManyLines) textByte(13);
  if (tooManyLines) {
    GamePrint("script has more than %d lines; the lines after them are dropped\n",
              kScriptMaxLines);
  } else if (position > 0) {
    // A last line without a line end is not part of the script.
    std::memset(state->lines[lineCount], 0, kScriptLineSize);
  }
  state->lineCount = lineCount;
  return true;
}

// The state LoadScript filled last and how many of its lines it wrote. The
// line table is 60 MB: clearing all of it for a script of a few hundred
// lines would keep every page of it resident, so a reload into the same
// state clears only the header and the lines the last load wrote that this
// one does not overwrite (each line is cleared before it is filled).
// `scriptState` starts as zero-filled static storage.
const ScriptState* lastLoadedState = &scriptState;
int lastLoadedLines = 0;

// The label table FindLabel answers from, for its script (none at rest).
const LabelTableInUse* labelTableInUse = nullptr;

// Clears the header; returns how many leading lines may still hold an
// earlier load's text.
int ClearScriptHeader(ScriptState* state) {
  // A load changes the lines: a table read from them no longer answers.
  if (labelTableInUse != nullptr && labelTableInUse->script() == state) labelTableInUse = nullptr;
  if (state != lastLoadedState) {
    std::memset(state, 0, sizeof(ScriptState));
    lastLoadedState = state;
    lastLoadedLines = 0;
    return 0;
  }
  std::memset(state, 0, offsetof(ScriptState, lines));
  return lastLoadedLines;
}

// Clears lines [written, stale) and records `written`.
void ClearStaleLines(ScriptState* state, int written, int stale) {
  if (stale > written)
    std::memset(state->lines[written], 0, static_cast<std::size_t>(stale - written) * kScriptLineSize);
  lastLoadedLines = written;
}

}  // namespace

std::FILE* OpenFileWithoutWaiting(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

void ResetScriptState() {
  // Only the lines that can hold text are cleared (the rest of the 60 MB
  // table is still as static storage left it): those of the last load and
  // those below the line count, which a caller may have filled itself. When
  // another record was loaded last, the next load into scriptState clears
  // its whole table anyway.
  int used = scriptState.lineCount < 0 ? 0 : scriptState.lineCount;
  if (lastLoadedState == &scriptState && lastLoadedLines > used) used = lastLoadedLines;
  if (used > kScriptMaxLines) used = kScriptMaxLines;
  std::memset(&scriptState, 0, offsetof(ScriptState, lines));
  std::memset(scriptState.lines, 0, static_cast<std::size_t>(used) * kScriptLineSize);
  if (lastLoadedState == &scriptState) lastLoadedLines = 0;
  labelTableInUse = nullptr;
  readProgressLine = 0;
  AllocTokenBuffers();
}

bool ReadScriptFile(std::FILE* file, ScriptState* state, int elem, int key) {
  const int staleLines = ClearScriptHeader(state);
  const bool read = ReadScriptLines(file, state, elem, key);
  const int written = state->lineCount < kScriptMaxLines ? state->lineCount + 1 : kScriptMaxLines;
  if (!read) {
    // Nothing of a script that could not be read whole is kept.
    state->lineCount = 0;
    ClearStaleLines(state, 0, written > staleLines ? written : staleLines);
    return false;
  }
  ClearStaleLines(state, written, staleLines);
  return true;
}

int LoadScript(const char* path, ScriptState* state) {
  if (path == nullptr) path = "";
  // Rows taken at the choices of the script loaded before belong to it.
  if (state == &scriptState) ForgetTakenChoices();
  int elem = 0;
  int key = 0;
  ReadUnscrambleValues(&elem, &key);

  // Scripts name each other as authored on a file system that ignores case.
  std::string native = SjisToUtf8Text(path);
  std::string found;
  if (content::FindFileIgnoringCase(native, &found)) native = found;
  std::FILE* file = OpenFileWithoutWaiting(native.c_str());
  if (file == nullptr || !ReadScriptFile(file, state, elem, key)) {
    if (file != nullptr) std::fclose(file);
    ClearStaleLines(state, 0, ClearScriptHeader(state));
    if (std::strlen(path) > 9) CopyBounded(state->fileName, path + 9);
    GamePrint("あれ？スクリプト%sを読み込めなかったよ\n", SjisForPrint(path));
    currentScene = kSceneTitle;
    return -1;
  }
  if (std::strlen(path) > 9) CopyBounded(state->fileName, path + 9);
  CopyBounded(state->name, path);

  sqlite3* db = nullptr;
  if (OpenGameDatabase(kDescriptionDatabase, &db) != 0) GamePrint("error\n\n");
  sqlite3_stmt* st = PrepareStatement(db, kReadProgressQuery);
  ResetStatement(st);
  BindSjisText(st, 1, path);
  int step = StepStatement(st);
  readProgressLine = step == kStepRow ? ColumnInt(st, 0) : 0;
  FinalizeStatement(st);
  if (step == kStepRow || step == kStepDone) {
    GamePrint("読み込んだ既読行数は%d、\n", readProgressLine);
    GamePrint("%sの既読行数は%dだね\n", SjisForPrint(state->fileName), readProgressLine);
  } else {
    GamePrint("%d?シナリオ%sの既読行数が取得できないね......\n", step,
              SjisForPrint(state->fileName));
  }
  CloseGameDatabase(db);
  std::fclose(file);
  return 0;
}


void SplitLine(const char* source, char** tokens, const char* delimiters, int count) {
  if (count < 1 || tokens == nullptr) return;
  if (count > kTokenCount) count = kTokenCount;
  CopyBounded(splitWork, sizeof splitWork, source);
  if (delimiters == nullptr) delimiters = "";

  // A delimiter counts only where it starts a character: '@' (0x40) is also
  // a Shift-JIS trail byte and must not cut a double-byte character.
  auto isDelimiter = [&](unsigned char c) {
    return c != 0 && std::strchr(delimiters, c) != nullptr;
  };
  unsigned char* p = reinterpret_cast<unsigned char*>(splitWork);
  int i = 0;
  for (; i < count; ++i) {
    while (*p != 0 && isDelimiter(*p)) ++p;
    if (*p == 0) break;
    unsigned char* start = p;
    while (*p != 0 && !isDelimiter(*p)) {
      if (IsSjisLeadByte(*p) && p[1] != 0)
        p += 2;
      else
        ++p;
    }
    std::size_t length = static_cast<std::size_t>(p - start);
    if (tokens[i] != nullptr) {
      std::memcpy(tokens[i], start, length);
      tokens[i][length] = '\0';
    }
  }
  for (; i < count; ++i)
    if (tokens[i] != nullptr) tokens[i][0] = '\0';
}

namespace {

constexpr char kLabelWord[] = "@@label";

// Splits a script line into labelTokens as the label search reads it:
// whether it is a label line ("@@label", then the name in labelTokens[1]). A
// line of blanks has no first word, so it is none.
bool ReadLabelLine(const char* line) {
  SplitLine(line, labelTokens, " ", kTokenCount);
  return std::strncmp(labelTokens[0], kLabelWord, kTokenSize) == 0;
}

}  // namespace

int FindLabel(const char* name, const ScriptState* state) {
  if (state->lineCount < 1) return -1;
  if (name == nullptr) name = "";
  if (labelTableInUse != nullptr && labelTableInUse->script() == state) return labelTableInUse->Find(name);
  for (int i = 0; i < state->lineCount && i < kScriptMaxLines; ++i) {
    if (ReadLabelLine(state->lines[i]) && std::strncmp(labelTokens[1], name, kTokenSize) == 0) return i;
  }
  return -1;
}

LabelTableInUse::LabelTableInUse(const ScriptState* state) : state_(state) {
  for (int i = 0; i < state->lineCount && i < kScriptMaxLines; ++i) {
    // Only a line whose first word begins with the label word can be a
    // label line: the others are not split.
    const char* first = state->lines[i];
    while (*first == ' ') ++first;
    if (std::strncmp(first, kLabelWord, sizeof kLabelWord - 1) != 0) continue;
    if (ReadLabelLine(state->lines[i])) lines_.emplace(labelTokens[1], i);   // the first one stays
  }
  labelTableInUse = this;
}

LabelTableInUse::~LabelTableInUse() {
  if (labelTableInUse == this) labelTableInUse = nullptr;
}

int LabelTableInUse::Find(const char* name) const {
  const auto found = lines_.find(name != nullptr ? name : "");
  return found != lines_.end() ? found->second : -1;
}

void AllocTokenBuffers() {
  for (int a = 0; a < 5; ++a) {
    char** array = kTokenArrays[a];
    for (int i = 0; i < kTokenCount; ++i) {
      array[i] = tokenBlocks[a][i];
      array[i][0] = '\0';
    }
  }
}

void FreeTokenBuffers() {
  for (int a = 0; a < 5; ++a) {
    char** array = kTokenArrays[a];
    for (int i = 0; i < kTokenCount; ++i) array[i] = nullptr;
  }
}

std::string AppendPngExtension(const std::string& path) { return path + ".png"; }
