// Start-up: the window-size question and its answers, the rows they write,
// the single instance and the archive key.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "game_env.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "settings.h"
#include "startup.h"

namespace {

using game_fixture::GameDir;
using game_fixture::InstanceMutexFree;
using game_fixture::RunOptions;

game_fixture::Setup StoredWindowSize(int size, int rows = 1) {
  game_fixture::Setup setup;
  game_db::ParameterRow row;
  row.windowSize = size;
  setup.description.parameters.assign(rows, row);
  return setup;
}

// Runs with a scene that has no handler, so that only start-up and the
// loop act; records the window as the first frame sees it.
struct Observed {
  kit::test::WindowInfo window;
  int width = 0, height = 0;
  double scaleX = 0;
  bool fullScreen = false;
};
int RunToFirstFrame(const GameDir& dir, RunOptions options, Observed* seen) {
  options.hook = [seen](kit::test::Frame& f) {
    if (f.index == 0) {
      currentScene = 8;
      seen->window = kit::test::Window();
      seen->width = screenWidth;
      seen->height = screenHeight;
      seen->scaleX = scaleX;
      seen->fullScreen = fullScreen;
    }
    if (f.index == 2) f.CloseWindow();
  };
  return game_fixture::RunGame(dir, options);
}

TEST(StartUp, AnswersAndStoredSizes) {
  struct Case {
    int answer, stored, desktopW, desktopH;
    int width, height;
    bool full;
    int storedAfter;
  } cases[] = {
      {IDYES, 1, 1920, 1080, 1920, 1080, true, 3},
      {IDNO, 3, 1366, 768, 1280, 720, false, 1},
      {IDNO, 3, 1024, 600, 960, 540, false, 2},
      {IDNO, 2, 1920, 1080, 960, 540, false, 2},
      {IDNO, 1, 800, 600, 1280, 720, false, 1},
      {0, 3, 1920, 1080, 1280, 720, false, 1},   // a failed box counts as No
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.answer << " stored " << c.stored
                                    << " desktop " << c.desktopW << "x" << c.desktopH);
    GameDir dir("startup", StoredWindowSize(c.stored, 2));
    RunOptions options;
    options.messageBoxAnswer = c.answer;
    options.desktopWidth = c.desktopW;
    options.desktopHeight = c.desktopH;
    Observed seen;
    EXPECT_EQ(RunToFirstFrame(dir, options, &seen), 0);
    EXPECT_EQ(seen.window.width, c.width);
    EXPECT_EQ(seen.window.height, c.height);
    EXPECT_EQ(seen.window.windowed, !c.full);
    // (The kit keeps a title from an earlier run of this process, so only
    // the windowed starts can show that the title is set.)
    if (!c.full) {
      EXPECT_EQ(seen.window.titleUtf8, kWindowTitle);
    }
    EXPECT_EQ(seen.width, c.width);
    EXPECT_DOUBLE_EQ(seen.scaleX, c.width / 1920.0);
    EXPECT_EQ(seen.fullScreen, c.full);
    // Both settings rows are written (the statements have no WHERE).
    EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_parameter WHERE window_size = " +
                           std::to_string(c.storedAfter)),
              2);
    EXPECT_FALSE(kit::test::Window().running);
    EXPECT_TRUE(InstanceMutexFree());
  }
}

TEST(StartUp, MissingDatabasesStayMissing) {
  // Start-up reads the settings and the archive key and, in full screen,
  // stores the window size: none of it may leave an empty database behind.
  game_fixture::Setup setup;
  setup.writeDescription = false;
  setup.writeVector = false;
  GameDir dir("startup-no-db", setup);
  RunOptions options;
  options.messageBoxAnswer = IDYES;
  Observed seen;
  EXPECT_EQ(RunToFirstFrame(dir, options, &seen), 0);
  EXPECT_EQ(seen.width, 1920);   // the answer still applies
  EXPECT_FALSE(std::filesystem::exists(dir.Description()));
  EXPECT_FALSE(std::filesystem::exists(dir.Vector()));
}

// Another program (a backup, a database browser) holds "Description" as the
// game starts and lets it go a second later: every read waits for it, so the
// run uses the settings and the archive key as stored (a picture in an
// archive scrambled with that key loads), and nothing reports a failed read.
TEST(StartUp, ADatabaseHeldByAnotherProgramIsWaitedFor) {
  game_fixture::Setup setup;
  game_db::ParameterRow row;
  row.windowSize = 2;
  row.windowPct = 8;
  row.masterLevel = 9;
  row.speed = 4;
  row.skip = 1;
  setup.description.parameters = {row};
  GameDir dir("startup-held", setup);
  testsupport::ArchiveWriterOptions options;
  options.keyString = setup.description.archiveKey;
  testsupport::ArchiveWriter archive(options);
  ASSERT_TRUE(dir.WritePicture("plain/pic.png", 4, 4, 0xFF208040));
  const std::string picture = dir.ReadFile("plain/pic.png");
  archive.AddFile("pic.png", std::vector<std::uint8_t>(picture.begin(), picture.end()));
  ASSERT_TRUE(archive.WriteFile(dir.File("back.rvk5").string()));

  struct Seen {
    int width = 0, speed = 0, opacity = 0, master = 0;
    bool skipRead = false, picture = false;
  } seen;
  RunOptions run;
  run.hook = [&seen](kit::test::Frame& f) {
    if (f.index == 0) {
      currentScene = 8;
      seen = {screenWidth, messageSpeed, windowOpacityLevel, masterLevel, skipReadOnly, false};
      const int picture = LoadGraphFile("./back/pic.png", 0);
      seen.picture = picture > 0;
      DeleteKitHandle(picture, 0);
    }
    if (f.index == 2) f.CloseWindow();
  };
  game_env::PrintLog log;
  {
    game_fixture::DatabaseHold hold(dir.Description(), 1000);
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(game_fixture::RunGame(dir, run), 0);
  }
  EXPECT_EQ(seen.width, 960);
  EXPECT_EQ(seen.speed, 4);
  EXPECT_EQ(seen.opacity, 8);
  EXPECT_EQ(seen.master, 9);
  EXPECT_TRUE(seen.skipRead);
  EXPECT_TRUE(seen.picture) << "the archive key was not read";
  EXPECT_FALSE(log.Contains("失敗……？そんなはずは……")) << "the settings were not read";
}

TEST(StartUp, CancelEndsBeforeTheKitStarts) {
  GameDir dir("startup-cancel", StoredWindowSize(1));
  RunOptions options;
  options.messageBoxAnswer = IDCANCEL;
  options.enterHeldCalls = 3;   // an Enter held at start does not answer the box
  bool framed = false;
  options.hook = [&](kit::test::Frame&) { framed = true; };
  EXPECT_EQ(game_fixture::RunGame(dir, options), 0);
  EXPECT_FALSE(framed);
  EXPECT_EQ(kit::test::FlipCount(), 0u);
  auto calls = kit::test::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].textUtf8, "フルウィンドウで起動しますか？");
  EXPECT_EQ(calls[0].captionUtf8, "ウィンドウサイズ確認");
  EXPECT_EQ(calls[0].type, MB_YESNOCANCEL);
  EXPECT_TRUE(InstanceMutexFree());
  EXPECT_EQ(dir.QueryInt("SELECT window_size FROM t_parameter"), 1);
}

TEST(StartUp, SecondInstanceIsRefusedWithoutAQuestion) {
  GameDir dir("startup-second");
  kit::test::EnableTestMode();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CreateMutexA(nullptr, 1, "TARN");
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  RunOptions options;
  options.messageBoxAnswer = IDNO;
  int result = game_fixture::RunGame(dir, options);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(kit::test::MessageBoxCalls().empty());
  EXPECT_TRUE(InstanceMutexFree());
}

}  // namespace
