// The game's database conventions over the fixture's "Description" and "vector".
#include <gtest/gtest.h>

#include "database.h"
#include "game_fixture.h"
#include "pipe_in_place.h"

namespace {

TEST(GameFixtureDatabases, HoldEveryRequiredRow) {
  game_fixture::Setup setup;
  setup.description.scenarios = {{"./script/maf.rvk5", 12}};
  game_fixture::GameDir dir("db-rows", setup);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_parameter"), 1);
  EXPECT_EQ(dir.QueryText("SELECT arcive FROM m_pass"), "archive-key");
  EXPECT_EQ(dir.QueryInt("SELECT currentLine FROM t_scenario WHERE scriptName = './script/maf.rvk5'"), 12);
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_music WHERE id BETWEEN 1 AND 40"), 40);
  // cg_id runs from 0 to 12 inclusive, so 13 rows.
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_cg WHERE cg_id BETWEEN 0 AND 12"), 13);
  // There are 100 rows per table, one for each save slot.
  for (const char* table : {"t_save", "t_save_detail", "t_usa", "t_effect"})
    EXPECT_EQ(dir.QueryInt(std::string("SELECT COUNT(*) FROM ") + table), 100) << table;
  // There are 20 nodes for each of 100 saves: ids 1 to 20 give (1+19)/20 = 1 up to (20+19)/20 = 1,
  // so all 2000 rows match only if every id carries the save it falls in.
  EXPECT_EQ(dir.QueryInt("SELECT COUNT(*) FROM t_gvnode WHERE saveNo = (id + 19) / 20"), 2000);
  // Id 1981 is the first node of the last save: (1981+19)/20 = 100.
  EXPECT_EQ(dir.QueryInt("SELECT saveNo FROM t_gnode WHERE id = 1981"), 100);
  // The vector database is a separate file, read by its own path.
  EXPECT_EQ(game_db::QueryInt(dir.Vector(), "SELECT elem FROM m_pass"), game_fixture::kDefaultElem);
}

}  // namespace

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config_screen.h"
#include "core/codepage.h"
#include "save_load_screen.h"
#include "script.h"
#include "settings.h"
#include "text.h"

namespace {

// LoadScript runs inside the game directory, so the relative script paths and database files
// resolve there. Its result lands in the global scriptState.
int LoadIn(const game_fixture::GameDir& dir, const std::string& path) {
  int result = 0;
  game_fixture::InDirectory(dir, [&] { result = LoadScript(path.c_str(), &scriptState); });
  return result;
}

TEST(GameDatabase, BoundTextWithQuotesFindsItsRow) {
  const std::string utf8Path = "./script/it's \"ルート\".rvk5";
  game_fixture::Setup setup;
  setup.description.scenarios = {{utf8Path, 42}, {"./script/other.rvk5", 9}};
  game_fixture::GameDir dir("db-quotes", setup);
  // The script is named in Shift-JIS, as the game's text is. The file on disk and the fixture's
  // row use UTF-8. The row must still be found, with both quote kinds passed as bound text.
  const std::string sjisPath = core::Utf8ToSjis(utf8Path);
  // substr(2) drops the leading "./".
  ASSERT_TRUE(dir.WriteScript(utf8Path.substr(2), {"@@end"}));   // file names are UTF-8
  EXPECT_EQ(LoadIn(dir, sjisPath), 0);
  EXPECT_EQ(readProgressLine, 42);
  EXPECT_STREQ(scriptState.name, sjisPath.c_str());
}

TEST(GameDatabase, MissingDatabasesGiveZeroValues) {
  game_fixture::Setup setup;
  setup.writeDescription = false;
  setup.writeVector = false;
  game_fixture::GameDir dir("db-missing", setup);
  ASSERT_TRUE(dir.WriteFile("script/a.rvk5", "plain\n"));
  std::vector<std::string> lines;
  SetGamePrintObserver([&](const std::string& line) { lines.push_back(line); });
  // A non-zero start shows that the load resets the progress rather than leaving it.
  readProgressLine = 5;
  EXPECT_EQ(LoadIn(dir, "./script/a.rvk5"), 0);
  SetGamePrintObserver(nullptr);
  EXPECT_STREQ(scriptState.lines[0], "plain");   // unscrambled with 0 and 0
  EXPECT_EQ(readProgressLine, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "21?シナリオa.rvk5の既読行数が取得できないね......\n");
  // Opening them made no empty file: the next run finds none again.
  EXPECT_FALSE(std::filesystem::exists(dir.Description()));
  EXPECT_FALSE(std::filesystem::exists(dir.Vector()));
}

TEST(GameDatabase, OperationsOnAMissingDescriptionMakeNoFile) {
  game_fixture::Setup setup;
  setup.writeDescription = false;
  game_fixture::GameDir dir("db-missing-ops", setup);
  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<void()> checkFallback;
  } cases[] = {
      {"open",
       [] {
         // A non-null start value shows that a failed open writes null into db.
         sqlite3* db = reinterpret_cast<sqlite3*>(1);
         EXPECT_NE(OpenGameDatabase(kDescriptionDatabase, &db), 0);
         EXPECT_EQ(db, nullptr);
         // Each call on the null handle fails without crashing, except the close, which reports 0.
         EXPECT_EQ(PrepareStatement(db, "SELECT 1"), nullptr);
         EXPECT_NE(ExecStatement(db, "SELECT 1"), 0);
         EXPECT_EQ(CloseGameDatabase(db), 0);
       },
       [] {}},
      {"settings read", [] { messageSpeed = 4; LoadSettings(); }, [] { EXPECT_EQ(messageSpeed, 4); }},
      {"settings write", [] { StoreSettingsRow(); }, [] {}},
      {"save page",
       [] {
         for (bool& has : slotHasData) has = true;
         LoadSaveSlotPage(0);
       },
       [] {
         // No row arrives: the page keeps what it showed.
         for (bool has : slotHasData) EXPECT_TRUE(has);
       }},
  };
  // After each case, in turn, the absent database must still not have been created.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::InDirectory(dir, c.run);
    c.checkFallback();
    EXPECT_FALSE(std::filesystem::exists(dir.Description()));
  }
}

// SQLite keeps a database's journal beside it ("Description-journal"); a
// pipe left there (by a player or another program) would hold the game for
// good at the open, as a journal it reads to see whether it must roll it
// back. Each operation fails as on a database that cannot be read or
// written, within a moment, and the pipe stays as it is with nothing written
// through it.
TEST(GameDatabase, APipeWhereAJournalLiesIsNeitherWaitedOnNorTouched) {
  game_fixture::Setup setup;
  game_db::ParameterRow row;
  // Speed 2 is on disk, so the check after each case shows that no write reached the database.
  row.speed = 2;
  setup.description.parameters = {row};
  game_fixture::GameDir dir("db-journal-pipe", setup);
  ASSERT_TRUE(dir.WriteFile("script/a.rvk5", "plain\n"));
  struct Case {
    const char* name;
    const char* journal;
    std::function<void()> run;
    std::function<void()> checkFallback;
  } cases[] = {
      {"settings read", "Description-journal", [] { messageSpeed = 4; LoadSettings(); },
       [] { EXPECT_EQ(messageSpeed, 4); }},
      {"settings write", "Description-journal", [] { messageSpeed = 3; StoreSettingsRow(); }, [] {}},
      {"save page", "Description-journal",
       [] {
         for (bool& has : slotHasData) has = true;
         LoadSaveSlotPage(0);
       },
       [] {
         for (bool has : slotHasData) EXPECT_TRUE(has);
       }},
      {"script's values", "vector-journal", [] { scriptState.lineCount = 0; LoadScript("./script/a.rvk5", &scriptState); },
       [] { EXPECT_EQ(scriptState.lineCount, 1); }},
  };
  for (const Case& c : cases) {
    // Each case runs twice: once with the pipe alone, and once with a writer holding it open.
    for (auto holder : {pipe_fixture::PipeInPlace::kNothing, pipe_fixture::PipeInPlace::kWriter}) {
      SCOPED_TRACE(std::string(c.name) + (holder == pipe_fixture::PipeInPlace::kNothing ? "" : ", held open"));
      {
        pipe_fixture::PipeInPlace pipe(dir.File(c.journal), holder);
        ASSERT_TRUE(pipe.made());
        game_fixture::InDirectory(dir, c.run);
        c.checkFallback();
        // rescued() being true means the operation blocked on the pipe and had to be freed.
        EXPECT_FALSE(pipe.rescued()) << "the operation waited on the pipe";
        EXPECT_TRUE(pipe.StillThere());
        EXPECT_EQ(pipe.BytesThrough(), 0u);
      }
      // The pipe is removed before the query below, so that query opens the database without the
      // journal in the way.
      std::filesystem::remove(dir.File(c.journal));
      // Nothing was written into the database either.
      EXPECT_EQ(dir.QueryInt("SELECT speed FROM t_parameter"), 2);
    }
  }

  // Beside an empty database file SQLite removes a journal without reading
  // it: a pipe there is not removed.
  game_fixture::Setup emptySetup;
  emptySetup.writeDescription = false;
  game_fixture::GameDir emptyDir("db-journal-pipe-empty", emptySetup);
  // An existing but empty database file, which is the case SQLite treats differently from a
  // missing one.
  ASSERT_TRUE(emptyDir.WriteFile("Description", ""));
  pipe_fixture::PipeInPlace pipe(emptyDir.File("Description-journal"), pipe_fixture::PipeInPlace::kNothing);
  ASSERT_TRUE(pipe.made());
  game_fixture::InDirectory(emptyDir, [] {
    messageSpeed = 4;
    LoadSettings();
  });
  // The settings read found no row and left the speed as it was.
  EXPECT_EQ(messageSpeed, 4);
  EXPECT_FALSE(pipe.rescued());
  EXPECT_TRUE(pipe.StillThere());
}

TEST(GameDatabase, TableNamesIgnoreCase) {
  game_fixture::GameDir dir("db-case");
  sqlite3* db = nullptr;
  game_fixture::InDirectory(dir, [&] {
    // Plain lowercase names are used for the write, so only the SELECT below tests case.
    OpenGameDatabase(kDescriptionDatabase, &db);
    EXPECT_EQ(ExecStatement(db, "UPDATE t_cg SET flg1 = 1 WHERE cg_id = 3"), SQLITE_OK);
    sqlite3_stmt* st = PrepareStatement(db, "SELECT flg1 FROM T_CG WHERE cg_id = ?");
    // Parameter indexes start at 1.
    BindInt(st, 1, 3);
    EXPECT_EQ(StepStatement(st), kStepRow);
    EXPECT_EQ(ColumnInt(st, 0), 1);
    FinalizeStatement(st);
    // The row-value form of UPDATE.
    st = PrepareStatement(db, "UPDATE t_effect SET (dash, past, blue) =  ( ?, ?, ?) WHERE svId = ? ;");
    ASSERT_NE(st, nullptr);
    for (int i = 1; i <= 3; ++i) BindInt(st, i, 1);
    // svId 100 exists because the fixture writes 100 t_effect rows.
    BindInt64(st, 4, 100);
    // An UPDATE yields no row, so the step reports done rather than row.
    EXPECT_EQ(StepStatement(st), kStepDone);
    FinalizeStatement(st);
    CloseGameDatabase(db);
  });
  // All three columns were set to 1, so their sum is 3.
  EXPECT_EQ(dir.QueryInt("SELECT dash + past + blue FROM t_effect WHERE svId = 100"), 3);
}

}  // namespace
