// Every game header compiles on its own and together; the shared text and
// database helpers behave as the game relies on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "config_screen.h"
#include "core/codepage.h"
#include "database.h"
#include "effects.h"
#include "gallery.h"
#include "game_types.h"
#include "interpreter.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "music_room.h"
#include "route_select.h"
#include "save_game.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sjis_text.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"
#include "title.h"
#include "window_buttons.h"

namespace {

// Each case copies into an 8-byte buffer prefilled with 'x' and passes `size` as its width. For
// example, "abcdef" at width 4 keeps "abc" plus the terminator, width 1 leaves only the
// terminator, and a null source gives "". The return is the copied length, and buf[size], the
// first byte past the width, must still hold 'x'.
TEST(GameText, CopyBoundedCutsAtBufferWidthLessOne) {
  struct Case {
    const char* src;
    std::size_t size;
    const char* want;
  };
  const Case cases[] = {
      {"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"", 4, ""}, {nullptr, 4, ""}, {"abc", 1, ""},
  };
  for (const Case& c : cases) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    std::size_t n = CopyBounded(buf, c.size, c.src);
    EXPECT_STREQ(buf, c.want);
    EXPECT_EQ(n, std::strlen(c.want));
    EXPECT_EQ(buf[c.size], 'x') << "wrote past the buffer";
  }
}

// AppendBounded takes its width from the 6-byte array, so "ab" gains only "cde" and returns the
// whole length, 5. CopyPrefix takes at most 29 characters, and a width of 10 caps that at 9.
TEST(GameText, PrefixAndAppendStayInsideTheBuffer) {
  char buf[6] = "ab";
  EXPECT_EQ(AppendBounded(buf, "cdefgh"), 5u);
  EXPECT_STREQ(buf, "abcde");
  char prefix[53];
  std::string longLine(60, 'y');
  EXPECT_EQ(CopyPrefix(prefix, sizeof prefix, longLine.c_str(), 29), 29u);
  EXPECT_EQ(CopyPrefix(prefix, 10, longLine.c_str(), 29), 9u);
}

TEST(GameText, ShiftJisConstantsDecodeToTheirText) {
  EXPECT_EQ(core::SjisToUtf8(kSjisWindowSizeQuestion), "フルウィンドウで起動しますか？");
  EXPECT_EQ(core::SjisToUtf8(kSjisSampleLine1), "テキスト表示テスト");
  EXPECT_EQ(core::SjisToUtf8(kSjisSettingsClickSoundPath), "./se/サプレッション.mp3");
  EXPECT_STREQ(SjisForPrint(kSjisRouteAnswer4), "グランドPV");
}

// The `%s` argument is Shift-JIS passed through SjisForPrint, yet the observer must see UTF-8. The
// observer is cleared right after the call so that later prints do not reach `seen` once it is
// gone.
TEST(GameText, GamePrintReachesTheObserverAsUtf8) {
  std::string seen;
  SetGamePrintObserver([&](const std::string& s) { seen += s; });
  GamePrint("id は%d、ファイル名は%sでいいかな？\n", 3, SjisForPrint(kSjisBlackWord));
  SetGamePrintObserver(nullptr);
  EXPECT_EQ(seen, "id は3、ファイル名は黒でいいかな？\n");
}

// Later script, backlog and window code depends on these fixed sizes, for example 30000 lines of
// 2000 bytes. ScriptField on an out-of-range index, whether 100 or -1, yields an empty string
// rather than failing.
TEST(GameRecords, SharedRecordsHaveTheirFixedSizes) {
  EXPECT_EQ(sizeof(ScriptState::lines), 30000u * 2000u);
  EXPECT_EQ(sizeof(CharaImageEntry::file), 200u);
  EXPECT_EQ(sizeof(BacklogEntry::lines), 3u * 53u);
  EXPECT_EQ(sizeof(ChoiceRecord), 106u);
  EXPECT_EQ(sizeof(CgLayer::name), 200u);
  EXPECT_EQ(sizeof(BattleState::zoomName), 300u);
  EXPECT_EQ(sizeof(windowName), 21u);
  EXPECT_EQ(sizeof(rubyLines[0]), 209u);
  EXPECT_EQ(std::string(kScriptCommands[0].word), "@@message");
  EXPECT_EQ(std::string(kScriptCommands[42].word), "@@label");
  EXPECT_EQ(ScriptField(100)[0], '\0');
  EXPECT_EQ(ScriptField(-1)[0], '\0');
}

// Each test runs in its own temporary directory, named by process id and clock count. The working
// directory is switched to it because the game opens its databases by relative name. TearDown
// restores the old directory before removing the new one.
class GameDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("gamehdr_db_" + std::to_string(::getpid()) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(GameDatabaseTest, QuotedShiftJisTextRoundTripsThroughABoundParameter) {
  sqlite3* db = nullptr;
  // The file is created first, so that OpenGameDatabase has an existing file to open.
  ASSERT_EQ(sqlite3_open("Description", &db), SQLITE_OK);   // the game opens only existing files
  sqlite3_close(db);
  ASSERT_EQ(OpenGameDatabase(kDescriptionDatabase, &db), 0);
  ASSERT_EQ(ExecStatement(db, "CREATE TABLE t_save (id INTEGER, name TEXT)"), 0);
  ASSERT_EQ(ExecStatement(db, "INSERT INTO t_save VALUES (1, '')"), 0);
  // The quote characters check that bound text needs no escaping.
  std::string name = std::string("O'") + kSjisBlackWord + "\"";
  sqlite3_stmt* st = PrepareStatement(db, "UPDATE t_save SET name = ? WHERE id = ?");
  BindSjisText(st, 1, name.c_str());
  BindInt(st, 2, 1);
  EXPECT_EQ(StepStatement(st), kStepDone);
  FinalizeStatement(st);
  st = PrepareStatement(db, "SELECT name FROM t_save WHERE id = ?");
  BindInt64(st, 1, 1);
  ASSERT_EQ(StepStatement(st), kStepRow);
  char back[21];
  ColumnTextUtf16ToSjis(st, 0, back, sizeof back);
  EXPECT_EQ(std::string(back), name);
  // With a width of 3, the UTF-8 read keeps only "O'" and the terminator.
  ColumnTextUtf8ToSjis(st, 0, back, 3);
  EXPECT_STREQ(back, "O'");
  FinalizeStatement(st);
  CloseGameDatabase(db);
}

// After a failed open, `db` stays null. Every later call on the null database or statement then
// returns an error or an empty result instead of crashing: bind gives SQLITE_MISUSE, step gives
// kStepMisuse, a column reads 0 or "". Close still returns 0.
TEST_F(GameDatabaseTest, AFailedPrepareLeavesNoStatementAndReadsNothing) {
  sqlite3* db = nullptr;
  EXPECT_NE(OpenGameDatabase(kVectorDatabase, &db), 0);   // a missing file is not made
  EXPECT_EQ(db, nullptr);
  int rc = 0;
  sqlite3_stmt* st = PrepareStatement(db, "SELECT elem, key FROM m_pass", &rc);
  EXPECT_EQ(st, nullptr);
  EXPECT_NE(rc, 0);
  EXPECT_EQ(BindInt(st, 1, 5), SQLITE_MISUSE);
  EXPECT_EQ(StepStatement(st), kStepMisuse);
  EXPECT_EQ(ColumnInt(st, 0), 0);
  char text[8] = "junk";
  ColumnTextUtf8ToSjis(st, 0, text, sizeof text);
  EXPECT_STREQ(text, "");
  FinalizeStatement(st);
  EXPECT_EQ(CloseGameDatabase(db), 0);
  EXPECT_FALSE(std::filesystem::exists("vector"));
}

}  // namespace
