// A game working directory for in-process runs of the whole program: both
// databases with every table and row the game expects, scrambled route
// scripts written from plain text, simple PNG pictures, and a runner that
// calls WinMain inside that directory through the kit's test mode.
//
//   game_fixture::GameDir dir("title");                 // Description + vector
//   dir.WriteScriptUtf8("script/maf.rvk5", {"@@message,...", "@@end"});
//   dir.WritePicture("01/back.png", 64, 36, 0xFF2040A0);
//   game_fixture::RunOptions run;
//   run.messageBoxAnswer = IDNO;
//   run.hook = [](kit::test::Frame& f) { if (f.index == 30) f.CloseWindow(); };
//   int rc = game_fixture::RunGame(dir, run);
//   EXPECT_EQ(dir.QueryInt("SELECT window_size FROM t_parameter"), 1);
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game_db_builder.h"
#include "kit/test_hook.h"
#include "kit/winapi.h"
#include "script_writer.h"

namespace game_fixture {

// Script unscrambling values of the fixture's "vector" database. With these,
// every ASCII and Shift-JIS text byte can be written at any position.
inline constexpr int kDefaultElem = 250;
inline constexpr int kDefaultKey = 13;

struct Setup {
  game_db::DescriptionContent description;   // rows of "Description"
  int elem = kDefaultElem;                     // vector m_pass
  int key = kDefaultKey;
  bool writeDescription = true;                // false: no "Description" file
  bool writeVector = true;                     // false: no "vector" file
  // The first free "novel-<tag>-<n>" (n counting from 0) instead of a name
  // with a random part, so that a program's paths are the same in every run
  // that finds no other run's folder (a concurrent or aborted one) there:
  // scripts/fuzz.sh --ci gives each fuzzer an empty /dev/shm of its own.
  bool sameNameEachRun = false;
};

// A fresh directory under the system's temporary folder (removed with its
// contents on destruction), holding the databases of `setup`.
class GameDir {
 public:
  explicit GameDir(const std::string& tag, const Setup& setup = {});
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path File(const std::string& relative) const { return path_ / relative; }
  std::filesystem::path Description() const { return path_ / "Description"; }
  std::filesystem::path Vector() const { return path_ / "vector"; }
  int elem() const { return elem_; }
  int key() const { return key_; }
  // False when the databases could not be made (see error()).
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Scrambled script at a path relative to the directory (e.g.
  // "script/maf.rvk5"), with this directory's elem and key. False when a line
  // cannot be written (error() names it).
  bool WriteScript(const std::string& relative, const std::vector<std::string>& sjisLines,
                   const script_writer::Options& options = {});
  bool WriteScriptUtf8(const std::string& relative, const std::vector<std::string>& utf8Lines,
                       const script_writer::Options& options = {});
  // Any bytes at a relative path (parent folders are made).
  bool WriteFile(const std::string& relative, const std::string& bytes);
  std::string ReadFile(const std::string& relative) const;   // "" when missing

  // A solid PNG of the given size and colour (0xAARRGGBB), with optional
  // filled rectangles drawn over it.
  struct Rect {
    int x, y, w, h;
    std::uint32_t argb;
  };
  bool WritePicture(const std::string& relative, int width, int height, std::uint32_t argb,
                    const std::vector<Rect>& rects = {});

  // Read-back of "Description" for assertions (UTF-8 texts).
  long long QueryInt(const std::string& sql) const;
  std::string QueryText(const std::string& sql) const;
  std::vector<std::vector<std::string>> QueryRows(const std::string& sql) const;
  bool Exec(const std::string& sql) const;   // change the fixture's "Description"

 private:
  std::filesystem::path path_;
  int elem_;
  int key_;
  bool ok_ = true;
  std::string error_;
};

struct RunOptions {
  int messageBoxAnswer = IDNO;       // the window-size question's answer
  int desktopWidth = 1920;
  int desktopHeight = 1080;
  // Enter reported held by GetAsyncKeyState for this many calls.
  int enterHeldCalls = 0;
  // Called once per pumped frame, before the game reads its input.
  std::function<void(kit::test::Frame&)> hook;
  // Safety net: the window is closed at this frame when the test has not
  // ended the run by then.
  std::uint64_t maxFrames = 20000;
};

// Enters dir, enables the kit's test mode with the options, puts every game
// global back to its initial value (ResetGameState: the run starts as a fresh
// program does, whatever an earlier run in the process left), calls WinMain,
// goes back to the previous working directory and returns WinMain's result.
// Globals a test sets for the run are set in its hook (frame 0 comes before
// the first frame's dispatch).
int RunGame(const GameDir& dir, const RunOptions& options);

// Runs `body` with the working directory set to dir (restored afterwards),
// for tests that call game functions directly.
void InDirectory(const GameDir& dir, const std::function<void()>& body);

// Frames pumped by the last RunGame (kit::test::PumpCount at its end).
std::uint64_t LastRunFrames();

// True when no one holds the game's single-instance mutex.
bool InstanceMutexFree();

// Another program's hold on a database file, as a backup or a database
// browser takes one: a connection of its own, on a thread, takes an exclusive
// lock on `file` (no other connection can read or write it meanwhile) and
// gives it up after `holdMs` milliseconds. The constructor returns once the
// lock is held; the destructor waits for the release.
class DatabaseHold {
 public:
  DatabaseHold(const std::filesystem::path& file, int holdMs);
  ~DatabaseHold();
  DatabaseHold(const DatabaseHold&) = delete;
  DatabaseHold& operator=(const DatabaseHold&) = delete;

  bool held() const { return held_; }   // false when the lock could not be taken

 private:
  std::thread thread_;
  bool held_ = false;
};

}  // namespace game_fixture
