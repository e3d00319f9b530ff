// Route scripts: unscrambling, text-mode line ends, limits, read progress,
// the field splitter and the label search.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "game_env.h"
#include "game_fixture.h"
#include "main_loop.h"
#include "script.h"

namespace {

using game_fixture::GameDir;

std::vector<std::string> Lines(const ScriptState& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < state.lineCount; ++i) lines.emplace_back(state.lines[i]);
  return lines;
}

int Load(const GameDir& dir, const char* path) {
  int result = 0;
  game_fixture::InDirectory(dir, [&] { result = LoadScript(path, &scriptState); });
  return result;
}

// The file bytes of text lines scrambled with elem/key, line ends raw LF.
std::string Scramble(const std::vector<std::string>& lines, int elem, int key) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(script_writer::ScrambleScript(lines, elem, key, &bytes));
  return std::string(bytes.begin(), bytes.end());
}

TEST(ScriptLoad, UnscramblesWithEitherLineEndAndSkipsBlankLines) {
  const std::string sjis = core::Utf8ToSjis("@@message,mess,機械の声$院内$ァ");
  const std::vector<std::string> text = {"@@label start", "", "", sjis, "", "@@end"};
  const std::vector<std::string> expected = {"@@label start", sjis, "@@end"};
  for (bool crlf : {false, true}) {
    game_fixture::Setup setup;
    setup.description.scenarios = {{"./script/a.rvk5", 7}};
    GameDir dir("script-load", setup);
    script_writer::Options options;
    options.crlf = crlf;
    ASSERT_TRUE(dir.WriteScript("script/a.rvk5", text, options)) << dir.error();
    EXPECT_EQ(Load(dir, "./script/a.rvk5"), 0);
    EXPECT_EQ(Lines(scriptState), expected) << "crlf " << crlf;
    EXPECT_EQ(scriptState.currentLine, 0);
    EXPECT_STREQ(scriptState.name, "./script/a.rvk5");
    EXPECT_STREQ(scriptState.fileName, "a.rvk5");
    EXPECT_EQ(readProgressLine, 7);
  }
}

TEST(ScriptLoad, DropsALastLineWithoutLineEnd) {
  GameDir dir("script-last");
  script_writer::Options options;
  options.finalLineEnd = false;
  ASSERT_TRUE(dir.WriteScript("script/a.rvk5", {"one", "two", "three"}, options));
  EXPECT_EQ(Load(dir, "./script/a.rvk5"), 0);
  EXPECT_EQ(Lines(scriptState), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(scriptState.lines[2][0], '\0');
  EXPECT_EQ(readProgressLine, 0);   // no t_scenario row for this path
}

TEST(ScriptLoad, UnscrambledLineFeedEndsALineAndCtrlZEndsTheInput) {
  GameDir dir("script-bytes");
  const int elem = dir.elem();
  const int key = dir.key();
  // "ab" then, at position 2 (even), the raw byte that unscrambles to 10.
  std::string bytes = Scramble({"ab"}, elem, key);
  bytes.pop_back();                                      // its raw LF
  bytes += static_cast<char>((10 + key) & 0xFF);
  bytes += Scramble({"cd", "ef"}, elem, key);
  bytes += '\x1a';
  bytes += Scramble({"never"}, elem, key);
  ASSERT_TRUE(dir.WriteFile("script/a.rvk5", bytes));
  EXPECT_EQ(Load(dir, "./script/a.rvk5"), 0);
  EXPECT_EQ(Lines(scriptState), (std::vector<std::string>{"ab", "cd", "ef"}));
}

TEST(ScriptLoad, WithoutVectorBytesAreTakenAsTheyStand) {
  game_fixture::Setup setup;
  setup.writeVector = false;
  GameDir dir("script-plain", setup);
  // A CR before LF belongs to the line end; any other CR is text.
  ASSERT_TRUE(dir.WriteFile("script/a.rvk5", "a\rb\r\nx\r\r\nlast\n"));
  EXPECT_EQ(Load(dir, "./script/a.rvk5"), 0);
  EXPECT_EQ(Lines(scriptState), (std::vector<std::string>{"a\rb", "x\r", "last"}));
  // The writer keeps a text CR at a line end by ending that line with CR LF.
  ASSERT_TRUE(script_writer::WriteScript(dir.File("script/b.rvk5"), {"y\r", "z"}, 0, 0));
  EXPECT_EQ(Load(dir, "./script/b.rvk5"), 0);
  EXPECT_EQ(Lines(scriptState), (std::vector<std::string>{"y\r", "z"}));
}

TEST(ScriptLoad, CutsOverlongLinesAndKeepsAtMostTheLineLimit) {
  GameDir dir("script-limits");
  std::string longLine(kScriptLineSize + 500, 'x');
  longLine[kScriptLineSize - 2] = 'y';   // last byte kept
  longLine[kScriptLineSize - 1] = 'z';   // first byte cut
  std::vector<std::string> text = {longLine, "after"};
  for (int i = 0; i < kScriptMaxLines; ++i) text.push_back("l" + std::to_string(i));
  ASSERT_TRUE(dir.WriteScript("script/a.rvk5", text));
  EXPECT_EQ(Load(dir, "./script/a.rvk5"), 0);
  ASSERT_EQ(scriptState.lineCount, kScriptMaxLines);
  EXPECT_EQ(std::strlen(scriptState.lines[0]), static_cast<std::size_t>(kScriptLineSize - 1));
  EXPECT_EQ(scriptState.lines[0][kScriptLineSize - 2], 'y');
  EXPECT_STREQ(scriptState.lines[1], "after");
  EXPECT_STREQ(scriptState.lines[kScriptMaxLines - 1], "l29997");
}

// A line cut at the line limit still ends where its unscrambled line feed
// is: the bytes past the cut are unscrambled by their position like any
// other, a byte after or far after the cut, and the lines after it read as
// they would after any line.
TEST(ScriptLoad, ACutLineEndsAtItsOwnLineFeedHoweverLong) {
  GameDir dir("script-cut");
  const int elem = dir.elem();
  const int key = dir.key();
  for (std::size_t length : {std::size_t{kScriptLineSize - 1}, std::size_t{kScriptLineSize},
                             std::size_t{kScriptLineSize + 1}, std::size_t{3} << 20,
                             (std::size_t{3} << 20) + 1}) {
    SCOPED_TRACE(length);
    std::string bytes = Scramble({std::string(length, 'x')}, elem, key);
    bytes.pop_back();   // its raw LF: the raw byte that unscrambles to 10 ends it instead
    bytes += static_cast<char>(length % 2 == 1 ? (10 - elem) & 0xFF : (10 + key) & 0xFF);
    bytes += Scramble({"after", "last"}, elem, key);
    ASSERT_TRUE(dir.WriteFile("script/a.rvk5", bytes));
    game_env::PrintLog log;
    EXPECT_EQ(Load(dir, "./script/a.rvk5"), 0);
    EXPECT_EQ(Lines(scriptState),
              (std::vector<std::string>{std::string(kScriptLineSize - 1, 'x'), "after", "last"}));
    EXPECT_EQ(log.Count("script line 0 is longer than 1999 bytes; the rest of it is dropped\n"),
              length > kScriptLineSize - 1 ? 1 : 0);
  }
}

// A script file that cannot be read whole within the read bound (larger
// than it, or going on past it as a device does) or cannot be read at all
// fails at once as one that cannot be opened: the diagnostic with its path,
// the title scene, an empty script; a file of the bound's size still loads.
// Opening does not wait for a writer of a FIFO.
TEST(ScriptLoad, AFileThatCannotBeReadWithinTheBoundFailsAsAMissingOne) {
  GameDir dir("script-bound");
  const std::string path = "./script/x.rvk5";
  const std::filesystem::path file = dir.File("script/x.rvk5");
  // Two lines (and a Ctrl-Z that ends the input), then zero bytes up to
  // `size` (a sparse file): the zero bytes never unscramble to a line feed,
  // so they make a last line without an end.
  auto twoLinesOf = [&](long long size, bool ctrlZ = false) {
    return [&dir, &file, size, ctrlZ] {
      ASSERT_TRUE(dir.WriteScript("script/x.rvk5", {"one", "two"}));
      if (ctrlZ) {
        ASSERT_TRUE(dir.WriteFile("script/x.rvk5", dir.ReadFile("script/x.rvk5") + '\x1a'));
      }
      ASSERT_EQ(truncate(file.c_str(), size), 0) << std::strerror(errno);
    };
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    int result;
    std::vector<std::string> lines;
    const char* reason;   // the line printed before the failure's diagnostic
  } cases[] = {
      {"the bound's size", twoLinesOf(kScriptMaxFileBytes), 0, {"one", "two"}, nullptr},
      {"a byte over the bound", twoLinesOf(kScriptMaxFileBytes + 1), -1, {},
       "script is larger than 67108864 bytes; it is not read\n"},
      {"2.2 GiB", twoLinesOf(2200LL << 20), -1, {},
       "script is larger than 67108864 bytes; it is not read\n"},
      // Not read at all: a file over the bound fails whatever it holds.
      {"2.2 GiB after a Ctrl-Z", twoLinesOf(2200LL << 20, true), -1, {},
       "script is larger than 67108864 bytes; it is not read\n"},
      {"an endless device",
       [&] { std::filesystem::create_symlink("/dev/zero", file); }, -1, {},
       "script is larger than 67108864 bytes; it is not read\n"},
      {"a folder", [&] { std::filesystem::create_directory(file); }, -1, {},
       "script could not be read to its end\n"},
      {"a FIFO without a writer", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(dir.WriteScript("script/before.rvk5", {"b0", "b1", "b2"}));
    ASSERT_EQ(Load(dir, "./script/before.rvk5"), 0);
    std::filesystem::remove_all(file);
    c.make();
    currentScene = kSceneStory;
    game_env::PrintLog log;
    EXPECT_EQ(Load(dir, path.c_str()), c.result);
    EXPECT_EQ(Lines(scriptState), c.lines);
    EXPECT_EQ(scriptState.lines[2][0], '\0');   // nothing of the script before is left
    EXPECT_STREQ(scriptState.fileName, "x.rvk5");
    const bool failed = c.result != 0;
    EXPECT_EQ(currentScene, failed ? kSceneTitle : kSceneStory);
    EXPECT_STREQ(scriptState.name, failed ? "" : path.c_str());
    EXPECT_EQ(log.Count("あれ？スクリプト./script/x.rvk5を読み込めなかったよ\n"), failed ? 1 : 0);
    if (c.reason != nullptr) {
      ASSERT_GE(log.lines().size(), 2u);
      EXPECT_EQ(log.lines()[log.lines().size() - 2], c.reason);
    }
  }
}

TEST(ScriptLoad, MissingFileLeavesAnEmptyScriptAndTheTitle) {
  GameDir dir("script-missing");
  ASSERT_TRUE(dir.WriteScript("script/a.rvk5", {"one", "two"}));
  ASSERT_EQ(Load(dir, "./script/a.rvk5"), 0);
  currentScene = kSceneStory;
  EXPECT_EQ(Load(dir, "./script/none.rvk5"), -1);
  EXPECT_EQ(currentScene, kSceneTitle);
  EXPECT_EQ(scriptState.lineCount, 0);
  EXPECT_EQ(scriptState.lines[0][0], '\0');
  EXPECT_EQ(FindLabel("x", &scriptState), -1);
}

// Scripts name each other as written on a file system that ignores case;
// the read progress stays keyed by the path as the script wrote it.
TEST(ScriptLoad, FindsTheFileWhateverTheCaseOfItsPath) {
  game_fixture::Setup setup;
  setup.description.scenarios = {{"./script/Mim.rvk5", 4}};
  GameDir dir("script-case", setup);
  ASSERT_TRUE(dir.WriteScript("Script/mim.RVK5", {"in Script", "x"}));
  ASSERT_TRUE(dir.WriteScript("script/mim.rvk5", {"in script", "x"}));
  EXPECT_EQ(Load(dir, "./script/Mim.rvk5"), 0);
  EXPECT_STREQ(scriptState.lines[0], "in script");
  EXPECT_STREQ(scriptState.name, "./script/Mim.rvk5");
  EXPECT_EQ(readProgressLine, 4);
  EXPECT_EQ(Load(dir, "./Script/MIM.rvk5"), 0);
  EXPECT_STREQ(scriptState.lines[0], "in Script");
  EXPECT_EQ(Load(dir, "./script/MIM.rvk5x"), -1);
}

TEST(ScriptLoad, ReadingAnOpenFileGivesWhatLoadingItGives) {
  GameDir dir("script-open-file");
  const std::vector<std::string> text = {"@@name,mess", "@@message,a", "", "@@end"};
  ASSERT_TRUE(dir.WriteScript("script/a.rvk5", text, {.crlf = true}));
  ASSERT_TRUE(dir.WriteScript("script/long.rvk5", {"1", "2", "3", "4", "5", "6"}));
  ASSERT_EQ(Load(dir, "./script/a.rvk5"), 0);
  const std::vector<std::string> loaded = Lines(scriptState);

  // After a longer script, as the loader does: its lines are not left behind.
  ASSERT_EQ(Load(dir, "./script/long.rvk5"), 0);
  std::string bytes = dir.ReadFile("script/a.rvk5");
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  ASSERT_NE(file, nullptr);
  ReadScriptFile(file, &scriptState, dir.elem(), dir.key());
  std::fclose(file);
  EXPECT_EQ(Lines(scriptState), loaded);
  EXPECT_EQ(scriptState.lines[3][0], '\0');
  EXPECT_EQ(scriptState.lines[5][0], '\0');
  EXPECT_EQ(scriptState.currentLine, 0);
  EXPECT_STREQ(scriptState.name, "");
}

std::vector<std::string> Split(const char* source, const char* delimiters, int count,
                               char** tokens = fieldTokens) {
  SplitLine(source, tokens, delimiters, count);
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i) parts.emplace_back(tokens[i]);
  return parts;
}

TEST(SplitLine, FieldRules) {
  struct Case {
    const char* source;
    const char* delimiters;
    int count;
    std::vector<std::string> parts;
  } cases[] = {
      {"@@chara,1,2,,4", ",", 6, {"@@chara", "1", "2", "4", "", ""}},
      {",,a,,b,", ",", 3, {"a", "b", ""}},
      {"a$b$c$d", "$", 2, {"a", "b"}},
      {"", ",", 2, {"", ""}},
      {"@@label  name  ", " ", 3, {"@@label", "name", ""}},
      {"a,b c", ", ", 3, {"a", "b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.source, c.delimiters, c.count), c.parts) << c.source;
}

TEST(SplitLine, AtSignInsideADoubleByteCharacterDoesNotSplit) {
  // 機 (8B 40), 院 (89 40) and ァ (83 40) end with the byte of '@'.
  const std::string text = core::Utf8ToSjis("機械と院ァ");
  const std::string field = text + "@@next";
  EXPECT_EQ(Split(field.c_str(), "@", 2, choiceTokens), (std::vector<std::string>{text, "next"}));
}

TEST(SplitLine, LeavesSourceAndTokensBeyondCountAlone) {
  char source[] = "a,b,c";
  std::strcpy(fieldTokens[1], "keep");
  SplitLine(source, fieldTokens, ",", 0);
  EXPECT_STREQ(fieldTokens[1], "keep");
  SplitLine(source, fieldTokens, ",", 1);
  EXPECT_STREQ(fieldTokens[0], "a");
  EXPECT_STREQ(fieldTokens[1], "keep");
  EXPECT_STREQ(source, "a,b,c");
}

void SetScript(const std::vector<std::string>& lines) {
  std::memset(&scriptState, 0, sizeof scriptState);
  for (std::size_t i = 0; i < lines.size(); ++i) std::strcpy(scriptState.lines[i], lines[i].c_str());
  scriptState.lineCount = static_cast<int>(lines.size());
}

TEST(FindLabel, FirstMatchAndMisses) {
  SetScript({"@@message,a", "@@label one", "@@label two", "@@label one", "@@labelx three"});
  EXPECT_EQ(FindLabel("one", &scriptState), 1);
  EXPECT_EQ(FindLabel("two", &scriptState), 2);
  EXPECT_EQ(FindLabel("three", &scriptState), -1);
  EXPECT_EQ(FindLabel("on", &scriptState), -1);
  SetScript({});
  EXPECT_EQ(FindLabel("one", &scriptState), -1);
}

// A stray line of blanks is passed over: the labels after it are found, and
// a missing one is still a miss.
TEST(FindLabel, LinesOfBlanksHideNoLabel) {
  SetScript({"@@message,a", "   ", "@@label one", " ", "@@message,b", "@@label two"});
  EXPECT_EQ(FindLabel("one", &scriptState), 2);
  EXPECT_EQ(FindLabel("two", &scriptState), 5);
  EXPECT_EQ(FindLabel("three", &scriptState), -1);
  SetScript({"  ", "  "});
  EXPECT_EQ(FindLabel("one", &scriptState), -1);
}

// A label table in use answers every name as the search over the lines
// does: the first of two labels, labels after lines of blanks and after a
// line whose text is empty, leading and trailing blanks, a label line with
// more words or none, a tab (no separator), a double-byte character whose
// second byte is a blank, a CR that ends a line's text (a file whose lines
// end CR CR LF reads so), near misses, and a script without lines.
TEST(FindLabel, ALabelTableAnswersAsTheSearch) {
  const std::vector<std::vector<std::string>> scripts = {
      {"@@message,a", "@@label one", "@@label two", "@@label one", "@@labelx three"},
      {"@@message,a", "   ", "@@label one", " ", "", "@@label two", "  @@label lead",
       "@@label two words", "@@label", "@@label tail  ", "@@label\ttab", "@@label \x82 x",
       "@@label  spaced", "x @@label after", "@@label one"},
      {"@@message,a\r", "@@label cr\r", "@@label one\r", "@@label \r", "@@label cr",
       "@@label one", "@@label\r"},
      {},
  };
  const char* const names[] = {"one",  "two",   "three", "on",  "lead", "two words", "words",
                               "",     "tail",  "tail  ", "tab", "\ttab", "@@label\ttab",
                               "\x82 x", "\x82", "spaced", "after", "x", "@@label",
                               "cr",   "cr\r", "one\r", "\r",   "@@label\r"};
  for (const std::vector<std::string>& script : scripts) {
    SetScript(script);
    if (scriptState.lineCount > 4 && scriptState.lines[4][0] == '\0')
      scriptState.lines[4][1] = 'x';   // an empty text with bytes after its end
    std::vector<int> searched;
    for (const char* name : names) searched.push_back(FindLabel(name, &scriptState));
    searched.push_back(FindLabel(nullptr, &scriptState));
    const LabelTableInUse table(&scriptState);
    for (std::size_t i = 0; i < std::size(names); ++i)
      EXPECT_EQ(FindLabel(names[i], &scriptState), searched[i]) << "[" << names[i] << "]";
    EXPECT_EQ(FindLabel(nullptr, &scriptState), searched.back());
  }
  EXPECT_EQ(FindLabel("one", &scriptState), -1);
}

// A load into the script ends the use of the table read from its lines: the
// labels of the script loaded are found.
TEST(FindLabel, ALoadEndsTheUseOfALabelTable) {
  GameDir dir("script-label-table");
  ASSERT_TRUE(dir.WriteScript("script/a.rvk5", {"@@label here", "@@message,a"}));
  ASSERT_TRUE(dir.WriteScript("script/b.rvk5", {"@@message,b", "@@message,b", "@@label here"}));
  ASSERT_EQ(Load(dir, "./script/a.rvk5"), 0);
  const LabelTableInUse table(&scriptState);
  EXPECT_EQ(FindLabel("here", &scriptState), 0);
  ASSERT_EQ(Load(dir, "./script/b.rvk5"), 0);
  EXPECT_EQ(FindLabel("here", &scriptState), 2);
}

}  // namespace
