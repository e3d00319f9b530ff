// Numbers from database rows and texts that lie outside what their fields
// hold: read wide, clamped into the field's range, never wrapped.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "music_room.h"
#include "save_load_screen.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "text.h"

namespace {

using game_fixture::GameDir;

TEST(GameText, NumbersAreReadWideAndClampedToTheIntRange) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {
      {"42", 42},
      {"  -7 apples", -7},
      {"+5", 5},
      {"", 0},
      {nullptr, 0},
      {"x1", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"4294967297", INT_MAX},   // not 1, as a wrapped read gives
      {"99999999999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"-99999999999999999999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.want) << (c.text ? c.text : "null");
}

// A settings row as texts in the query's column order.
void ApplySettings(std::vector<const char*> values) {
  values.resize(12, nullptr);
  ApplySettingsRow(nullptr, 12, const_cast<char**>(values.data()), nullptr);
}

TEST(StoredNumbers, SettingsLevelsAreHeldWithinTheirRange) {
  struct Case {
    const char* bgm;
    const char* se;
    const char* master;
    int bgmLevel, seLevel, masterLevel;
  } cases[] = {
      {"2147483647", "-2147483648", "99999999999999999999", 10, 0, 10},
      {"-99999999999999999999", "4294967297", "-1", 0, 10, 0},
      {"11", "-1", "12", 10, 0, 10},
      {"7", "3", "9", 7, 3, 9},   // in range: as read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bgm);
    ApplySettings({c.bgm, c.se, c.master, "1", "2147483647", "0", "0", "-2147483648", "F", "0"});
    EXPECT_EQ(bgmLevel, c.bgmLevel);
    EXPECT_EQ(seLevel, c.seLevel);
    EXPECT_EQ(masterLevel, c.masterLevel);
    EXPECT_EQ(bgmVolume, LevelToVolume(c.bgmLevel));
    EXPECT_EQ(seVolume, LevelToVolume(c.seLevel));
    EXPECT_EQ(windowOpacityLevel, 5);
    EXPECT_EQ(messageSpeed, INT_MIN);   // kept as read; no frame time of its own
  }
  ApplySettings({"5", "5", "10", "1", "5", "0", "0", "3", "F", "0"});
}

TEST(StoredNumbers, MusicIdsOutsideTheTrackListAreSkipped) {
  for (auto& name : musicNames) name[0] = '\0';
  musicLastIndex = 0;
  for (const char* id : {"-2147483648", "2147483647", "99999999999999999999", "0", "41", "-1"}) {
    const char* values[2] = {id, "Stray"};
    EXPECT_EQ(ApplyMusicRow(nullptr, 2, const_cast<char**>(values), nullptr), 0) << id;
  }
  for (const auto& name : musicNames) EXPECT_STREQ(name, "");
  EXPECT_EQ(musicLastIndex, 0);
  const char* values[2] = {"40", "Last"};
  ApplyMusicRow(nullptr, 2, const_cast<char**>(values), nullptr);
  EXPECT_STREQ(musicNames[39], "Last");
  EXPECT_EQ(musicLastIndex, 39);
}

TEST(StoredNumbers, SaveSlotRowsWithHugeNumbers) {
  // id, name, message, month, day, line, scriptName, Screen, savedYmd
  const char* values[9] = {"99999999999999999999", "mess", "hi", "-99999999999999999999",
                           "2147483648",           "4294967296", "./script/a.rvk5", "", "x"};
  for (bool& has : slotHasData) has = false;
  StoreSaveSlotRow(slotPage, 9, const_cast<char**>(values), nullptr);
  // The id reads as the largest int, which names place 7 of a page.
  EXPECT_STREQ(slotPage[6].numberText, "2147483647");
  EXPECT_EQ(slotPage[6].month, INT_MIN);
  EXPECT_EQ(slotPage[6].day, INT_MAX);
  EXPECT_EQ(slotPage[6].line, INT_MAX);   // a wrapped read would give 0: an empty slot
  EXPECT_TRUE(slotHasData[6]);
  values[0] = "-2147483648";   // a negative id names no place
  for (bool& has : slotHasData) has = false;
  StoreSaveSlotRow(slotPage, 9, const_cast<char**>(values), nullptr);
  for (bool has : slotHasData) EXPECT_FALSE(has);
}

TEST(StoredNumbers, ReadProgressAndUnscramblingValuesReadWide) {
  struct Case {
    long long stored;
    int progress;
  } cases[] = {{2147483647LL, INT_MAX},
               {2147483648LL, INT_MAX},
               {1LL << 40, INT_MAX},
               {-(1LL << 40), INT_MIN},
               {12, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    game_fixture::Setup setup;
    setup.description.scenarios = {{"./script/a.rvk5", 0}};
    GameDir dir("stored-numbers", setup);
    ASSERT_TRUE(dir.WriteScript("script/a.rvk5", {"@@message,mess,a$b$c", "@@end"})) << dir.error();
    ASSERT_TRUE(dir.Exec("UPDATE t_scenario SET currentLine = " + std::to_string(c.stored)));
    // Only the low 8 bits of the unscrambling values take part, however wide
    // the stored number.
    ASSERT_TRUE(game_db::ExecSql(dir.Vector(),
                                 "UPDATE m_pass SET elem = " + std::to_string((1LL << 40) + dir.elem()) +
                                     ", key = " + std::to_string(-(1LL << 36) + dir.key())));
    int result = -1;
    game_fixture::InDirectory(dir, [&] { result = LoadScript("./script/a.rvk5", &scriptState); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readProgressLine, c.progress);
    ASSERT_EQ(scriptState.lineCount, 2);
    EXPECT_STREQ(scriptState.lines[0], "@@message,mess,a$b$c");
  }
}

}  // namespace
