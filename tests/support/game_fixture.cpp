/*
 * Builds a temporary game directory, runs the whole program's WinMain inside it under the kit's
 * test mode, and offers probes for the single-instance mutex and a held SQLite lock. GameDir owns
 * the directory. Its constructor creates the directory and writes the databases through game_db.
 * Its script, file, picture and query helpers all resolve paths under it, and its destructor
 * deletes it. RunGame switches the working directory through InDirectory, wraps the test's frame
 * hook with a frame cap, resets game globals, calls WinMain and stores the pumped frame count that
 * LastRunFrames returns.
 */
#include "game_fixture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <sstream>

// The program's entry and the reset of every game global, defined by the game
// library.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showMode);
void ResetGameState();

namespace game_fixture {
namespace {

// With sameNameEachRun, it tries novel-<tag>-0, -1, … in turn. A false result with no error code
// means the name already exists, so n moves on; any real error leaves that loop. Example: with -0
// and -1 present, it returns -2. Otherwise it retries a name made from a random_device value and
// the shared counter until create_directories reports it made one.
std::filesystem::path MakeUniqueDir(const std::string& tag, bool sameNameEachRun) {
  // Shared by every call in the process, so two names from one process differ even if
  // random_device repeats a value.
  static std::atomic<int> counter{0};
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int n = 0; sameNameEachRun; ++n) {
    std::error_code ec;
    std::filesystem::path candidate = base / ("novel-" + tag + "-" + std::to_string(n));
    if (std::filesystem::create_directory(candidate, ec)) return candidate;
    if (ec) break;   // not "already there": fall back to a random name
  }
  std::random_device random;
  for (;;) {
    std::filesystem::path candidate =
        base / ("novel-" + tag + "-" + std::to_string(random()) + "-" +
                std::to_string(counter++));
    std::error_code ec;
    if (std::filesystem::create_directories(candidate, ec)) return candidate;
  }
}

std::uint64_t lastRunFrames = 0;

}  // namespace

// Description is written first, and vector only while ok_ is still true, so error_ keeps the first
// failure. elem_ and key_ are stored even when writeVector is false, for later WriteScript calls.
GameDir::GameDir(const std::string& tag, const Setup& setup)
    : path_(MakeUniqueDir(tag, setup.sameNameEachRun)), elem_(setup.elem), key_(setup.key) {
  if (setup.writeDescription && !game_db::BuildDescription(Description(), setup.description, &error_))
    ok_ = false;
  if (ok_ && setup.writeVector && !game_db::BuildVector(Vector(), setup.elem, setup.key, &error_))
    ok_ = false;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
GameDir::~GameDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Scrambles with the same elem_ and key_ the constructor put into the vector database, so the game
// unscrambles what is written here.
bool GameDir::WriteScript(const std::string& relative, const std::vector<std::string>& sjisLines,
                          const script_writer::Options& options) {
  return script_writer::WriteScript(File(relative), sjisLines, elem_, key_, options, &error_);
}

bool GameDir::WriteScriptUtf8(const std::string& relative,
                              const std::vector<std::string>& utf8Lines,
                              const script_writer::Options& options) {
  return script_writer::WriteScriptUtf8(File(relative), utf8Lines, elem_, key_, options, &error_);
}

// A failure to create the parent folders is ignored here. A failed open then shows up as a false
// stream state, which is what gets returned.
bool GameDir::WriteFile(const std::string& relative, const std::string& bytes) {
  std::filesystem::path file = File(relative);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << bytes;
  return static_cast<bool>(stream);
}

// A missing file and an empty file both give "".
std::string GameDir::ReadFile(const std::string& relative) const {
  std::ifstream stream(File(relative), std::ios::binary);
  if (!stream) return {};
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// The surface is filled with argb first, then each rect is filled in order, so later rects cover
// earlier ones. SDL_FillRect clips rects to the surface. False when the surface cannot be made or
// IMG_SavePNG fails.
bool GameDir::WritePicture(const std::string& relative, int width, int height,
                           std::uint32_t argb, const std::vector<Rect>& rects) {
  std::filesystem::path file = File(relative);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return false;
  SDL_FillRect(surface, nullptr, argb);
  for (const Rect& r : rects) {
    SDL_Rect area{r.x, r.y, r.w, r.h};
    SDL_FillRect(surface, &area, r.argb);
  }
  bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

// Each query opens Description by path on every call, so it sees what the game committed during
// RunGame.
long long GameDir::QueryInt(const std::string& sql) const {
  return game_db::QueryInt(Description(), sql);
}
std::string GameDir::QueryText(const std::string& sql) const {
  return game_db::QueryText(Description(), sql);
}
std::vector<std::vector<std::string>> GameDir::QueryRows(const std::string& sql) const {
  return game_db::QueryRows(Description(), sql);
}
bool GameDir::Exec(const std::string& sql) const { return game_db::ExecSql(Description(), sql); }

// The previous directory is restored only when body returns normally.
void InDirectory(const GameDir& dir, const std::function<void()>& body) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  body();
  std::filesystem::current_path(previous);
}

int RunGame(const GameDir& dir, const RunOptions& options) {
  int result = 0;
  InDirectory(dir, [&] {
    kit::test::EnableTestMode();
    kit::test::SetMessageBoxAnswer(options.messageBoxAnswer);
    kit::test::SetDesktopSize(options.desktopWidth, options.desktopHeight);
    if (options.enterHeldCalls > 0) kit::test::HoldEnterForAsyncCalls(options.enterHeldCalls);
    // Copied into the installed lambda, so the hook does not refer back to options.
    std::function<void(kit::test::Frame&)> hook = options.hook;
    std::uint64_t maxFrames = options.maxFrames;
    kit::test::SetFrameHook([hook, maxFrames](kit::test::Frame& frame) {
      if (hook) hook(frame);
      // Runs after the test's hook, so a hook that closes the window earlier ends the run first.
      // With the default of 20000, frame 20000 closes it.
      if (frame.index >= maxFrames) frame.CloseWindow();
    });
    // Runs after test mode is set up and directly before WinMain, so each run starts from initial
    // globals.
    ResetGameState();
    result = WinMain(nullptr, nullptr, nullptr, 0);
    lastRunFrames = kit::test::PumpCount();
    // Cleared so that later InDirectory calls into game code do not run this run's hook.
    kit::test::SetFrameHook(nullptr);
  });
  return result;
}

std::uint64_t LastRunFrames() { return lastRunFrames; }

// Asks for the named mutex with initial ownership. ERROR_ALREADY_EXISTS means some other handle to
// that name is open. The probe closes its own handle, so calling it does not keep the name taken.
bool InstanceMutexFree() {
  HANDLE probe = CreateMutexA(nullptr, 1, "TARN");
  const bool free = GetLastError() != ERROR_ALREADY_EXISTS;
  CloseHandle(probe);
  return free;
}

// The thread holds `taken` by reference. lock.get() keeps the constructor, and so the promise,
// alive until set_value, which is the thread's last use of it.
DatabaseHold::DatabaseHold(const std::filesystem::path& file, int holdMs) {
  std::promise<bool> taken;
  std::future<bool> lock = taken.get_future();
  thread_ = std::thread([path = file.string(), holdMs, &taken] {
    sqlite3* db = nullptr;
    // Opened read-write without the create flag, so a missing file fails instead of being created.
    // BEGIN EXCLUSIVE runs only after a successful open.
    const bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    taken.set_value(ok);   // `taken` is not touched after this
    if (ok) {
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Runs on every path, including a failed open, which still hands back a connection handle.
    sqlite3_close(db);
  });
  held_ = lock.get();
}

// Blocks until the thread has slept holdMs and committed, so the lock is released once the object
// is gone.
DatabaseHold::~DatabaseHold() { thread_.join(); }

}  // namespace game_fixture
