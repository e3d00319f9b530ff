// What the game's fuzz targets share: a game directory (under /dev/shm when
// it exists, so that the per-input files and database reads stay in memory;
// named the same in every run) with a small "Description", the unscrambling
// values 250 and 13 in "vector", the story pictures, a short sound and two
// route scripts; the kit started headless once, in test mode; the story
// globals put back before every input; and a bounded run of script lines.
//
// A run from a fixed seed repeats itself only if no input depends on the
// clock. The content layer keeps the listings it reads of folders and reads
// one again when the folder changed, or while its last change is too recent
// to trust the listing; how often that happens during an input would depend
// on how long the input takes. So no input changes a folder of the game
// directory (the database lies outside it, see FillDirectory), Start waits
// until the folders' last changes lie far enough back before anything is
// looked up, and Leave stops the run when an input changed a folder after
// all.
#pragma once

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "choices.h"
#include "cockpit.h"
#include "content/file_access.h"
#include "core/log.h"
#include "effects.h"
#include "game_env.h"
#include "game_db_builder.h"
#include "game_fixture.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "draw_engine.h"
#include "lifecycle.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "script.h"

namespace fuzz_game {

inline constexpr int kScrambledElem = 250;
inline constexpr int kScrambledKey = 13;
// Script lines run per input at most (the story runs one per frame).
inline constexpr int kMaxLinesPerInput = 4;

// Script lines that touch most commands (seed material for the script
// target).
inline const std::vector<std::string>& StoryLines() {
  static const std::vector<std::string> lines = {
      "@@name,mess",
      "@@message,A$B$emp",
      "@@back,./back/room.png,now",
      "@@chara,100,200,3,4,./chara/a.png",
      "@@bgm,./se/a.wav",
      "@@ruby,ka$emp",
      "@@mescat,bcdef$emp,null,SE,./se/a.wav",
      "@@charaload,3,6,10,20",
      "@@move,4,10,20",
      "@@changeface,4,5,./chara/b.png",
      "@@filter,past",
      "@@attack,./back/sky.png,2,5",
      "@@armerOn",
      "@@usaMode,supression,on,highFration,on",
      "@@ecm,on",
      "@@zoomWin,10,20,300,200",
      "@@comWindow,./back/sky.png",
      "@@usaAlart,on",
      "@@chView,2",
      "@@cg,cg00,1",
      "@@seload,./se/a.wav",
      "@@seplay,0",
      "@@blink,2,60",
      "@@shoot,3,500$800",
      "@@run",
      "@@timePassed,./back/sky.png",
      "@@select,East@@east,West@@west",
      "@@message,C$emp$emp,center",
      "@@message,D$emp$emp,normal,black",
      "@@label east",
      "@@end",
  };
  return lines;
}

// The route scripts of both directories, which resume records name. They
// hold text commands only (a replay runs every line up to the record's, and
// a picture or sound load costs more than the rest of a line), and run
// forward only (no jump back, no end, which starts the script again), so
// that a replay ends at their last line.
inline const std::vector<std::string>& MafLines() {
  static const std::vector<std::string> lines = {
      "@@name,mess",        "@@message,A$B$emp", "@@ruby,ka$emp",       "@@name,カイ",
      "@@mescat,bcdef$emp", "@@label one",       "@@select,East@@east", "@@message,C$emp$emp",
      "@@label east",       "@@message,D$emp$emp",
  };
  return lines;
}

inline const std::vector<std::string>& ShortLines() {
  static const std::vector<std::string> lines = {
      "@@message,one", "@@goto,two", "@@message,skipped", "@@label two", "@@message,three",
  };
  return lines;
}

struct Directory {
  game_fixture::GameDir* game = nullptr;
  std::filesystem::path database;   // the folder that holds "Description"
  std::filesystem::path previous;   // the working directory outside inputs
  // Every folder of the game directory with its status-change time once
  // Start has settled them.
  std::vector<std::pair<std::filesystem::path, timespec>> folders;
};

inline Directory& Dir() {
  static Directory dir;
  return dir;
}

// "Description" with only what script loading and the script commands use
// (read progress, the gallery flags): every load opens it, and a smaller
// schema is read faster.
inline constexpr char kDescriptionSql[] = R"SQL(
CREATE TABLE t_scenario (scriptName TEXT PRIMARY KEY, currentLine INTEGER);
CREATE TABLE T_CG (cg_id INTEGER PRIMARY KEY, flg1 INTEGER DEFAULT 0,
  flg2 INTEGER DEFAULT 0, flg3 INTEGER DEFAULT 0, flg4 INTEGER DEFAULT 0,
  flg5 INTEGER DEFAULT 0, flg6 INTEGER DEFAULT 0, flg7 INTEGER DEFAULT 0,
  flg8 INTEGER DEFAULT 0, flg9 INTEGER DEFAULT 0, flg10 INTEGER DEFAULT 0, name TEXT);
INSERT INTO T_CG (cg_id, name) VALUES (0, 'cg00'), (1, 'cg01');
INSERT INTO t_scenario (scriptName, currentLine) VALUES ('./script/maf.rvk5', 12);
)SQL";

// The database lies in a folder beside the game directory, and "Description"
// in the game directory is a link to it: SQLite makes its journal beside the
// file a link leads to, so the updates of an input (read progress, gallery
// flags) change no folder that the content layer lists. The resume file
// exists from the start for the same reason: each input only rewrites it.
inline void FillDirectory(game_fixture::GameDir& d, const std::filesystem::path& database) {
  std::error_code ec;
  std::filesystem::remove_all(database, ec);
  std::filesystem::create_directory(database, ec);
  if (ec) std::abort();
  std::filesystem::create_symlink(database / "Description", d.Description(), ec);
  // An empty file opens as an empty database.
  if (ec || !media_fixtures::WriteBytes(database / "Description", {}) ||
      !game_db::ExecSql(d.Description(), kDescriptionSql))
    std::abort();
  for (const char* picture :
       {"01/Window_Message.png", "01/Window_Message2.png", "06/messageWindow3.png", "01/Click_Wait.png",
        "01/Choice_Off.png", "01/Choice_Off2.png", "back/white.jpg", "back/room.png", "back/sky.png",
        "chara/a.png", "chara/b.png", "08/cg001.png"})
    d.WritePicture(picture, 8, 8, 0xFF406080);
  for (const char* name : {"stndbyMode", "highFmode", "suppressionMode", "ECM"}) {
    d.WritePicture(std::string("06/") + name + "_on.png", 4, 4, 0xFF00FF00);
    d.WritePicture(std::string("06/") + name + "_off.png", 4, 4, 0xFF004000);
  }
  // A tenth of a second: loading it whole stays cheap.
  media_fixtures::WriteBytes(d.File("se/a.wav"),
                             media_fixtures::MakeWav(media_fixtures::TonePcm(4410, 1, 44100, 440.0), 1, 44100));
  d.WriteScriptUtf8("script/maf.rvk5", MafLines());
  d.WriteScriptUtf8("script/b.rvk5", ShortLines());
  if (!d.WriteFile("save/save00.dat", "")) std::abort();
}

// At exit. Only the sound worker is stopped: the kit's statics are being
// destroyed by now (some are made on first use, after Start), so the kit is
// not ended as a whole.
inline void Stop() {
  kit::EndAudio();
  delete Dir().game;
  Dir().game = nullptr;
  std::error_code ec;
  std::filesystem::remove_all(Dir().database, ec);
}

inline timespec StatusChanged(const std::filesystem::path& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return timespec{-1, 0};
  return st.st_ctim;
}

// Waits until a listing of any folder of the game directory, or of the folder
// that holds it (the walk for archives lists it), read from now on is kept,
// and notes the folders' status-change times. Other programs may change the
// folder that holds it at any time unless it is the run's own (scripts/fuzz.sh
// --ci gives each run a /dev/shm of its own): that wait ends after a few
// seconds.
inline void SettleFolders() {
  Directory& dir = Dir();
  const std::filesystem::path& root = dir.game->path();
  std::vector<std::filesystem::path> folders = {root};
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
  }
  for (const std::filesystem::path& folder : folders) {
    while (!content::FolderListingWouldBeKept(folder.string())) usleep(5000);
  }
  for (int i = 0; i < 600 && !content::FolderListingWouldBeKept(root.parent_path().string()); ++i)
    usleep(5000);
  dir.folders.clear();
  for (const std::filesystem::path& folder : folders)
    dir.folders.emplace_back(folder, StatusChanged(folder));
}

// Stops the run when the input changed a folder of the game directory.
inline void CheckFoldersUnchanged() {
  for (const auto& [folder, changed] : Dir().folders) {
    const timespec now = StatusChanged(folder);
    if (now.tv_sec != changed.tv_sec || now.tv_nsec != changed.tv_nsec) {
      std::fprintf(stderr,
                   "fuzz harness: the input changed the folder %s; the content layer reads "
                   "its listing again, and a run from a fixed seed would not repeat\n",
                   folder.c_str());
      std::abort();
    }
  }
}

// Makes the directory and starts the kit in it (once).
inline void Start() {
  Directory& dir = Dir();
  if (dir.game != nullptr) return;
  struct stat st {};
  if (std::getenv("TMPDIR") == nullptr && stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode))
    setenv("TMPDIR", "/dev/shm", 1);
  // The game's diagnostics go to standard output for every line it runs.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  core::SetLogFileEnabled(false);

  game_fixture::Setup setup;
  setup.writeDescription = false;
  setup.elem = kScrambledElem;
  setup.key = kScrambledKey;
  // The same paths in every run: path texts decide code paths (hash buckets,
  // buffer lengths), and a run from a fixed seed must repeat.
  setup.sameNameEachRun = true;
  dir.game = new game_fixture::GameDir(std::string("fuzz-") + program_invocation_short_name, setup);
  if (!dir.game->ok()) std::abort();
  dir.database = dir.game->path().string() + "-database";
  FillDirectory(*dir.game, dir.database);
  SettleFolders();

  dir.previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.game->path());
  kit::test::EnableTestMode();
  // Drawing in one thread: the fuzzer runs one process per core.
  kit::draw::SetThreadCount(1);
  // A small back screen: one story frame is drawn per input.
  if (game_env::StartKit(160, 90) != 0) std::abort();
  game_env::CreateMessageFonts();
  game_env::LoadStoryImages();
  std::atexit(Stop);
  std::filesystem::current_path(dir.previous);
}

// Enters the game directory for one input; Leave goes back, so that the
// fuzzer's own relative paths (corpus, crash files) keep their meaning.
inline void Enter() {
  if (chdir(Dir().game->path().c_str()) != 0) std::abort();
}

inline void Leave() {
  CheckFoldersUnchanged();
  if (chdir(Dir().previous.c_str()) != 0) std::abort();
}

// A fresh story: no movie, what the return to the title resets (stage,
// effects, cockpit, backlog, window), the globals as a new story has them,
// no choice on show, the clock at 0. Timed effects a line starts (shaking, blinking,
// shooting) run out in the frames of later inputs.
inline void ResetStory() {
  kit::test::ResetTestMode();
  game_env::DeleteIfHeld(movieHandle);   // the movie scenes delete it when they end
  ReturnToTitle();
  game_env::ResetStoryGlobals();
  choicePending = 0;
  choiceCount = 0;
  choiceDisplayArmed = 0;
  currentScene = kSceneStory;
}

// Runs the loaded script as the story does, one line after the other, up to
// `lines` lines, while the story scene lasts. A line that throws ends the run
// (the program would append it to its error file and end).
inline void RunScriptLines(int lines) {
  for (int i = 0; i < lines && currentScene == kSceneStory &&
                  IsScriptLine(scriptState, scriptState.currentLine);
       ++i) {
    try {
      ExecuteScriptLine(scriptState.lines[scriptState.currentLine], &scriptState);
    } catch (...) {
      return;
    }
    scriptState.currentLine += 1;
  }
}

// One frame of whatever the lines set up.
inline void DrawFrame() {
  kit::test::AdvanceClock(30);
  ClearDrawTarget(0);
  DrawGameScreen();
}

}  // namespace fuzz_game
