// The Windows layer: message box and metrics in test mode, profile writes,
// file copies and file searches; the kit's files written with a pipe in
// their place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "kit/winapi.h"
#include "pipe_in_place.h"
#include "window.h"

namespace fs = std::filesystem;

namespace {

// "表示" in Shift-JIS; 表 has 0x5C (a backslash) as its trail byte.
const char kHyoujiSjis[] = "\x95\x5c\x8e\xa6";
// The UTF-8 spelling that the Shift-JIS bytes above must convert to.
const char kHyoujiUtf8[] = "表示";

// Gives each test its own directory, named by pid and test name. It is removed before the test, so
// leftovers of an earlier run do not count, and again after it.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kitplat-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const std::string& text) {
    // Binary mode keeps "\r\n" line endings byte for byte in both directions.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
};

TEST(TestModeWindows, MessageBoxAnswersWhatTheTestSetAndRecordsTheQuestion) {
  kit::test::EnableTestMode();
  // "確認" in Shift-JIS.
  const char caption[] = "\x8a\x6d\x94\x46";
  // Whatever answer the test sets, including 0, is returned as is.
  for (int answer : {IDYES, IDNO, IDCANCEL, 0}) {
    kit::test::SetMessageBoxAnswer(answer);
    EXPECT_EQ(MessageBoxA(nullptr, kHyoujiSjis, caption, MB_YESNOCANCEL), answer);
  }
  // Each call is recorded in order, with its text and caption converted to UTF-8 and the answer it
  // gave.
  auto calls = kit::test::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].textUtf8, kHyoujiUtf8);
  EXPECT_EQ(calls[0].captionUtf8, "確認");
  EXPECT_EQ(calls[0].type, MB_YESNOCANCEL);
  EXPECT_EQ(calls[2].answer, IDCANCEL);
  kit::test::DisableTestMode();
}

TEST(TestModeWindows, MetricsAndAsyncEnterComeFromTheTest) {
  kit::test::EnableTestMode();
  kit::test::SetDesktopSize(1366, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1366);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1366);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  // An index other than the four set above reads 0 in test mode.
  EXPECT_EQ(GetSystemMetrics(42), 0);

  // Enter reads as down for exactly the next two calls, then as up.
  kit::test::HoldEnterForAsyncCalls(2);
  EXPECT_NE(GetAsyncKeyState(VK_RETURN), 0);
  EXPECT_NE(GetAsyncKeyState(VK_RETURN), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);

  // In test mode Sleep moves the virtual counter forward by exactly the time asked instead of
  // waiting.
  const int before = GetMillisecondCounter();
  Sleep(250);
  EXPECT_EQ(GetMillisecondCounter(), before + 250);
  kit::test::DisableTestMode();
}

TEST(RealWindows, MetricsDescribeTheDisplays) {
  // The dummy video driver has one display.
  EXPECT_GT(GetSystemMetrics(SM_CXVIRTUALSCREEN), 0);
  // The virtual screen spans all displays, so it is never smaller than the primary one.
  EXPECT_GE(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GE(GetSystemMetrics(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

using ProfileWrite = TempDir;

TEST_F(ProfileWrite, EditsSectionsAndKeysInPlace) {
  const std::string ini = Path("game.ini");
  // The expected result keeps the comment line and CRLF endings. A written key takes the case of
  // the call (BGM_VOL). A new key goes to the end of its section and a new section to the end of
  // the file.
  Write(ini, "; settings\r\n[VOLUME]\r\nbgm_vol=3\r\nse_vol=4\r\n[WINDOW]\r\nwindow_size=1\r\n");

  EXPECT_EQ(WritePrivateProfileStringA("volume", "BGM_VOL", "7", ini.c_str()), 1);   // names ignore case
  EXPECT_EQ(WritePrivateProfileStringA("VOLUME", "master", "9", ini.c_str()), 1);    // new key, same section
  EXPECT_EQ(WritePrivateProfileStringA("OTHER", "k", "v", ini.c_str()), 1);          // new section
  EXPECT_EQ(WritePrivateProfileStringA("VOLUME", "se_vol", nullptr, ini.c_str()), 1);  // remove a key
  // A null key removes the whole WINDOW section with its keys.
  EXPECT_EQ(WritePrivateProfileStringA("WINDOW", nullptr, nullptr, ini.c_str()), 1);   // remove a section
  EXPECT_EQ(Read(ini), "; settings\r\n[VOLUME]\r\nBGM_VOL=7\r\nmaster=9\r\n[OTHER]\r\nk=v\r\n");
}

TEST_F(ProfileWrite, AnEmptyFileNameWritesNothing) {
  const fs::path cwd = fs::current_path();
  // Runs inside the temp directory, so any file these calls wrongly created would make the final
  // is_empty check fail.
  fs::current_path(dir_);
  EXPECT_EQ(WritePrivateProfileStringA("VOLUME", "bgm_vol", "5", ""), 0);
  EXPECT_EQ(WritePrivateProfileStringA("VOLUME", "bgm_vol", "5", nullptr), 0);
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir_));
}

using FileCopy = TempDir;

TEST_F(FileCopy, OverwritesUnlessAskedNotTo) {
  Write(Path("kari.png"), "new picture");
  Write(Path("save1.png"), "old picture");
  // A nonzero last argument refuses an existing target: the call returns 0 and the old content
  // stays.
  EXPECT_EQ(CopyFileA(Path("kari.png").c_str(), Path("save1.png").c_str(), 1), 0);
  EXPECT_EQ(Read(Path("save1.png")), "old picture");
  EXPECT_EQ(CopyFileA(Path("kari.png").c_str(), Path("save1.png").c_str(), 0), 1);
  EXPECT_EQ(Read(Path("save1.png")), "new picture");
  // A missing source fails without creating the target.
  EXPECT_EQ(CopyFileA(Path("missing.png").c_str(), Path("save2.png").c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(Path("save2.png")));

  // Shift-JIS names are file names in UTF-8 on disk.
  const std::string sjisTarget = dir_.string() + "/" + kHyoujiSjis + ".png";
  // The name goes in as Shift-JIS and is read back under its UTF-8 spelling, so the 0x5C trail
  // byte has to stay part of its character.
  EXPECT_EQ(CopyFileA(Path("kari.png").c_str(), sjisTarget.c_str(), 0), 1);
  EXPECT_EQ(Read(Path(std::string(kHyoujiUtf8) + ".png")), "new picture");
}

// Every file the kit writes, and the file a copy reads, with a pipe in its
// place: with nothing holding the pipe open, and with a program holding the
// other end open and passing nothing. The call fails at once as for a file
// that cannot be written (or read), leaves the pipe where it is and passes
// nothing through it.
using PipedFile = TempDir;

TEST_F(PipedFile, AKitWriteFailsAtOnceAndLeavesThePipe) {
  using pipe_fixture::PipeInPlace;
  // One call under test: the file it touches, which end of the pipe a helper holds open, and a
  // function that runs the call on that path.
  struct Case {
    const char* name;
    const char* file;
    PipeInPlace::Holder holder;
    std::function<bool(const std::string& path)> write;   // true when the call reports success
  };
  const std::string picture = Path("kari.png");
  Write(picture, "picture");
  // The pipe is the copy's target in copyOnto and its source in copyFrom.
  auto copyOnto = [&](const std::string& path) { return CopyFileA(picture.c_str(), path.c_str(), 0) != 0; };
  auto copyFrom = [&](const std::string& path) {
    return CopyFileA(path.c_str(), Path("save1.png").c_str(), 0) != 0;
  };
  auto profile = [](const std::string& path) {
    return WritePrivateProfileStringA("VOLUME", "bgm_vol", "5", path.c_str()) != 0;
  };
  auto screen = [](const std::string& path) {
    kit::test::EnableTestMode();
    SetScreenMode(64, 36, 32, 60);
    // A failed start returns true, so the loop's EXPECT_FALSE reports it instead of the case
    // passing.
    if (InitLibrary() != 0) return true;
    const bool saved = SaveScreenRectToPng(0, 0, 64, 36, path.c_str(), -1) == 0;
    EndLibrary();
    kit::test::DisableTestMode();
    return saved;
  };
  // The log call takes no path; the case's file is Log.txt in dir_, so it runs from there. It
  // always returns false, leaving the pipe checks to judge it, and puts the log-file setting back.
  auto log = [this](const std::string&) {
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    const bool enabled = core::IsLogFileEnabled();
    core::SetLogFileEnabled(true);
    KitLog("a line of the kit's log\n");
    core::SetLogFileEnabled(enabled);
    fs::current_path(cwd);
    return false;
  };
  const Case cases[] = {
      {"a copy's target", "save1.png", PipeInPlace::kNothing, copyOnto},
      {"a copy's target, read", "save1.png", PipeInPlace::kReader, copyOnto},
      {"a copy's source", "kari2.png", PipeInPlace::kNothing, copyFrom},
      {"a copy's source, written", "kari2.png", PipeInPlace::kWriter, copyFrom},
      {"the profile", "game.ini", PipeInPlace::kNothing, profile},
      {"the profile, written", "game.ini", PipeInPlace::kWriter, profile},
      {"a picture of the screen", "shot.png", PipeInPlace::kNothing, screen},
      {"a picture of the screen, read", "shot.png", PipeInPlace::kReader, screen},
      {"the log", "Log.txt", PipeInPlace::kNothing, log},
      {"the log, read", "Log.txt", PipeInPlace::kReader, log},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts a pipe at the path, with the given end held by a helper or by nothing; made reports
    // whether that worked.
    PipeInPlace pipe(Path(c.file), c.holder);
    ASSERT_TRUE(pipe.made());
    EXPECT_FALSE(c.write(Path(c.file)));
    EXPECT_FALSE(pipe.rescued()) << "the call waited on the pipe";
    EXPECT_TRUE(pipe.StillThere()) << "the pipe was removed or replaced";
    EXPECT_EQ(pipe.BytesThrough(), 0u) << "the call wrote through the pipe";
    // Removing the pipe lets the next case, and the final listing, start from an empty slot.
    fs::remove(Path(c.file));
  }
  // Nothing else was made or left.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
  // Only the source picture may remain, with its content unchanged.
  EXPECT_EQ(left, std::vector<std::string>{"kari.png"});
  EXPECT_EQ(Read(picture), "picture");
}

using FileSearch = TempDir;

// Collects names in the order FindFirstFileA and FindNextFileA return them. An invalid handle, for
// a missing folder or no match, gives an empty list.
std::vector<std::string> Search(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileA(h, &data));
  EXPECT_EQ(FindClose(h), 1);
  return names;
}

TEST_F(FileSearch, FindsMatchingNamesInShiftJis) {
  // The folder's own name has a backslash-like trail byte.
  const fs::path folder = dir_ / kHyoujiUtf8;
  // sub.png is a directory, and *.png matches it like a file.
  fs::create_directories(folder / "sub.png");
  // Files are made under UTF-8 names; the search returns "表示.png" in Shift-JIS.
  for (const char* name : {"SS_01.png", "SS_02.PNG", "SS_010.png", "notes.txt", "表示.png"}) {
    Write((folder / name).string(), "12345");
  }
  const std::string base = dir_.string() + "/" + kHyoujiSjis + "/";

  auto all = Search(base + "*.png");
  std::sort(all.begin(), all.end());
  // Matching ignores case (SS_02.PNG), and * takes any run, so SS_010.png matches *.png.
  EXPECT_EQ(all, (std::vector<std::string>{"SS_01.png", "SS_010.png", "SS_02.PNG", "sub.png",
                                           std::string(kHyoujiSjis) + ".png"}));
  // ? stands for exactly one character, which leaves out SS_010.png.
  EXPECT_EQ(Search(base + "SS_0?.png"), (std::vector<std::string>{"SS_01.png", "SS_02.PNG"}));
  EXPECT_TRUE(Search(base + "*.jpg").empty());
  EXPECT_TRUE(Search(dir_.string() + "/no-such-folder/*.png").empty());

  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((base + "notes.txt").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(data.ftLastWriteTime, 0u);
  // A pattern without wildcards finds its one file and nothing more.
  EXPECT_EQ(FindNextFileA(h, &data), 0);
  FindClose(h);
  h = FindFirstFileA((base + "sub.png").c_str(), &data);
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(h);
  // The handle is already closed, so a second FindClose returns 0.
  EXPECT_EQ(FindClose(h), 0);
}

// ? takes a Shift-JIS lead byte and its trail as one character. The match must reach the end of
// the name ("a*b" fails on "abc"), and "*.*" also matches a name with no dot.
TEST(FilePattern, MatchesWildcardsByCharacter) {
  struct Case {
    const char* pattern;
    std::string name;
    bool match;
  } cases[] = {
      {"*.png", "a.PNG", true},
      {"*.png", "a.png.txt", false},
      {"SS_0?.png", "SS_01.png", true},
      {"SS_0?.png", "SS_0.png", false},
      {"?.txt", std::string(kHyoujiSjis, 2) + ".txt", true},  // one double-byte character
      {"??.txt", std::string(kHyoujiSjis, 2) + ".txt", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b", "abc", false},
      {"*", "", true},
      {"*.*", "README", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::MatchFilePattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

}  // namespace
