// Settings application, level-to-volume rules and the BGM fade lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "game_fixture.h"
#include "settings.h"
#include "sound.h"
#include "text.h"

namespace {

// Applies one row given as texts (nullptr for NULL), in the query's column order.
void ApplyRow(std::vector<const char*> values) {
  // Short rows are padded with NULLs so that all 12 columns the row function reads exist; the
  // context and column-name arguments are passed as null.
  values.resize(12, nullptr);
  ApplySettingsRow(nullptr, 12, const_cast<char**>(values.data()), nullptr);
}

TEST(SettingsRow, AppliesEveryColumn) {
  // Worked values: BGM level 7 gives volume 178 and SE level 3 gives 76. Window size 3 means full
  // screen at 1920 x 1080 with scale 1.0. Opacity 4 gives alpha 102. Speed 3 gives 15 ms. The fade
  // step is 178 * 15 / 150 = 17.8.
  ApplyRow({"7", "3", "9", "3", "4", "1", "1", "3", "IPAGothic", "1", "0", ""});
  EXPECT_EQ(bgmLevel, 7);
  EXPECT_EQ(bgmVolume, 178);
  EXPECT_EQ(seLevel, 3);
  EXPECT_EQ(seVolume, 76);
  EXPECT_EQ(masterLevel, 9);
  EXPECT_EQ(windowSizeSetting, 3);
  EXPECT_TRUE(fullScreen);
  EXPECT_EQ(screenWidth, 1920);
  EXPECT_EQ(screenHeight, 1080);
  EXPECT_DOUBLE_EQ(scaleX, 1.0);
  EXPECT_DOUBLE_EQ(scaleY, 1.0);
  EXPECT_EQ(windowOpacityLevel, 4);
  EXPECT_EQ(windowAlpha, 102);
  EXPECT_TRUE(customCursorOn);
  EXPECT_TRUE(cursorAutoHide);
  EXPECT_EQ(messageSpeed, 3);
  EXPECT_EQ(frameSleepMs, 15);
  EXPECT_NEAR(bgmFadeStep, 17.8f, 1e-4);
  EXPECT_STREQ(fontName, "IPAGothic");
  EXPECT_TRUE(skipReadOnly);

  // Window size 2 is windowed 960 x 540 with scale 0.5, and speed 1 gives 5 ms. The short row
  // leaves the last columns NULL.
  ApplyRow({"5", "5", "10", "2", "5", "0", "0", "1", "F", "0"});
  EXPECT_EQ(screenWidth, 960);
  EXPECT_EQ(screenHeight, 540);
  EXPECT_FALSE(fullScreen);
  EXPECT_DOUBLE_EQ(scaleX, 0.5);
  EXPECT_EQ(frameSleepMs, 5);
}

TEST(SettingsRow, OutOfRangeValues) {
  // Speed 4 first sets 30 ms, so the cases whose speed keeps the frame time expect 30.
  ApplyRow({"5", "5", "10", "1", "5", "0", "0", "4", "F", "0"});
  ASSERT_EQ(frameSleepMs, 30);
  struct Case {
    std::vector<const char*> row;
    int opacity, alpha, speed, sleep, width, sizeSetting, bgmVol, seVol;
    bool cursor;
  } cases[] = {
      // window_pct 11 and -1 give 5; speed 0 and 5 keep the frame time;
      // window_size 7 keeps the screen; levels 11 and -1 bound the volumes;
      // mouse_design 2 is off.
      {{"11", "-1", "10", "7", "11", "2", "0", "0", "F", "0"}, 5, 127, 0, 30, 1280, 7, 255, 0, false},
      {{"5", "5", "10", "7", "-1", "1", "0", "5", "F", "0"}, 5, 127, 5, 30, 1280, 7, 127, 127, true},
      {{"5", "5", "10", "1", "10", "0", "0", "2", "F", "0"}, 10, 255, 2, 5, 1280, 1, 127, 127, false},
      {{"5", "5", "10", "1", "0", "0", "0", "2", "F", "0"}, 0, 0, 2, 5, 1280, 1, 127, 127, false},
      {{}, 0, 0, 0, 5, 1280, 0, 0, 0, false},   // every value NULL
  };
  // Each case starts from the state the previous one left, so the fields a row does not change
  // (width 1280, frame time 5) carry over and the order of the cases matters.
  for (const Case& c : cases) {
    ApplyRow(c.row);
    EXPECT_EQ(windowOpacityLevel, c.opacity);
    EXPECT_EQ(windowAlpha, c.alpha);
    EXPECT_EQ(messageSpeed, c.speed);
    EXPECT_EQ(frameSleepMs, c.sleep);
    EXPECT_EQ(screenWidth, c.width);
    EXPECT_EQ(windowSizeSetting, c.sizeSetting);
    EXPECT_EQ(bgmVolume, c.bgmVol);
    EXPECT_EQ(seVolume, c.seVol);
    EXPECT_EQ(customCursorOn, c.cursor);
  }
  // The all-NULL row, applied last, leaves an empty font name.
  EXPECT_STREQ(fontName, "");
}

TEST(SettingsRow, LongFaceNameIsCutAtAWholeCharacter) {
  std::string utf8;
  // Forty two-byte characters make 80 bytes. The 62-byte limit holds 31 whole characters, so no
  // lead byte is left without its trail byte.
  for (int i = 0; i < 40; ++i) utf8 += "漣";   // 80 bytes in Shift-JIS
  ApplyRow({"5", "5", "10", "1", "5", "0", "0", "1", utf8.c_str(), "0"});
  EXPECT_EQ(std::string(fontName), core::Utf8ToSjis(utf8).substr(0, 62));
}

TEST(SettingsRow, DefaultsKeepWindowSizeAndFont) {
  ApplyRow({"2", "2", "4", "2", "3", "0", "1", "1", "Face", "1"});
  // The reset restores every level and flag but keeps window size 2 and the font "Face" from the
  // row. The step 12.7 is 127 * 15 / 150.
  ResetSettingsToDefaults();
  EXPECT_EQ(masterLevel, 10);
  EXPECT_EQ(bgmLevel, 5);
  EXPECT_EQ(bgmVolume, 127);
  EXPECT_EQ(seVolume, 127);
  EXPECT_EQ(windowOpacityLevel, 10);
  EXPECT_EQ(windowAlpha, 255);
  EXPECT_TRUE(customCursorOn);
  EXPECT_FALSE(cursorAutoHide);
  EXPECT_EQ(messageSpeed, 3);
  EXPECT_EQ(frameSleepMs, 15);
  EXPECT_FLOAT_EQ(bgmFadeStep, 12.7f);
  EXPECT_FALSE(skipReadOnly);
  EXPECT_EQ(windowSizeSetting, 2);
  EXPECT_STREQ(fontName, "Face");
}

TEST(SettingsDatabase, TwoRowsMissingFileAndQuotes) {
  game_fixture::Setup setup;
  game_db::ParameterRow first;
  first.speed = 4;
  first.font = "First";
  game_db::ParameterRow second;
  second.speed = 3;
  second.font = "Kit's \"Face\"";
  setup.description.parameters = {first, second};
  game_fixture::GameDir dir("settings-rows", setup);
  std::vector<std::string> fonts;
  // Counts only the lines announcing the loaded font name.
  SetGamePrintObserver([&](const std::string& line) {
    if (line.find("読み込んだフォント名は") != std::string::npos) fonts.push_back(line);
  });
  game_fixture::InDirectory(dir, [] { LoadSettings(); });
  EXPECT_EQ(fonts.size(), 3u);   // once per row, once after the statement
  // The later row wins, and its quotes reach the font name unchanged.
  EXPECT_EQ(messageSpeed, 3);
  EXPECT_STREQ(fontName, "Kit's \"Face\"");

  // Without the file nothing changes.
  std::vector<std::string> lines;
  SetGamePrintObserver([&](const std::string& line) { lines.push_back(line); });
  game_fixture::Setup none;
  none.writeDescription = false;
  game_fixture::GameDir empty("settings-missing", none);
  game_fixture::InDirectory(empty, [] { LoadSettings(); });
  // The observer is cleared before the asserts because it refers to the local vector, which is
  // gone after the test.
  SetGamePrintObserver(nullptr);
  EXPECT_EQ(messageSpeed, 3);
  EXPECT_STREQ(fontName, "Kit's \"Face\"");
  ASSERT_GE(lines.size(), 2u);
  // With no database file, the second printed line is the read-failure message.
  EXPECT_EQ(lines[1], "失敗……？そんなはずは……\n");
}

TEST(SoundLevels, LevelToVolumeAndPlayedVolume) {
  // Each volume is level * 25.5 truncated: level 7 gives 178.5, so 178. Levels outside 0..10 are
  // held at the ends.
  const int volumes[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  for (int level = 0; level <= 10; ++level) EXPECT_EQ(LevelToVolume(level), volumes[level]);
  EXPECT_EQ(LevelToVolume(11), 255);
  EXPECT_EQ(LevelToVolume(-1), 0);
  // The played volume is volume * master / 10 truncated: 178 * 3 / 10 = 53.4 gives 53, and 255 * 5
  // / 10 = 127.5 gives 127.
  struct Case { int master, volume, played; } cases[] = {
      {10, 127, 127}, {5, 255, 127}, {10, 178, 178}, {3, 178, 53}, {0, 255, 0}};
  for (const Case& c : cases) {
    masterLevel = c.master;
    EXPECT_EQ(PlayedVolume(c.volume), c.played) << c.master << " " << c.volume;
  }
  // The globals outlive the test, so the master level is put back.
  masterLevel = 10;
}

TEST(SoundLevels, FadeStepsDivideInFloatingPoint) {
  EXPECT_NEAR(ComputeBgmFadeStep(127, 5), 4.2333f, 1e-4);
  EXPECT_NEAR(ComputeBgmFadeStep(127, 15), 12.7f, 1e-4);
  EXPECT_NEAR(ComputeBgmFadeStep(127, 30), 25.4f, 1e-4);
  EXPECT_NEAR(ComputeSkipFadeStep(127, 10), 0.84667f, 1e-5);
  EXPECT_NEAR(ComputeSkipFadeStep(127, 5), 0.42333f, 1e-5);
}

// Story frames until the fade ends.
int FadeFrames(int volume, int master, float step) {
  bgmVolume = volume;
  masterLevel = master;
  bgmLevel = 5;
  bgmFadeStep = step;
  StartBgmFade();
  int frames = 0;
  // The 1000-frame cap keeps a fade that never ends from hanging the test.
  while (bgmFading && frames < 1000) {
    StepBgmFade();
    ++frames;
  }
  return frames;
}

TEST(SoundLevels, FadeLengths) {
  // The frame count includes the step that ends the fade. With master level 0, the first step ends
  // it.
  struct Case { int volume, master; float step; int frames; } cases[] = {
      {127, 10, ComputeBgmFadeStep(127, 15), 11},
      {255, 10, ComputeBgmFadeStep(255, 15), 10},
      {127, 10, ComputeBgmFadeStep(127, 5), 31},
      {127, 10, ComputeBgmFadeStep(127, 30), 5},
      {127, 10, ComputeSkipFadeStep(127, 10), 151},
      {127, 0, ComputeBgmFadeStep(127, 15), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FadeFrames(c.volume, c.master, c.step), c.frames) << c.volume << " " << c.step;
    // Every fade ends at zero and puts back BGM level 5's volume, whatever volume it started from.
    EXPECT_EQ(fadeVolume, 0.0f);
    EXPECT_EQ(bgmVolume, 127);   // the BGM level's volume again
  }
  masterLevel = 10;
}

TEST(SoundLevels, EffectRingWrapsAndNamesTheLastLoad) {
  // A load at index 9 advances the index to 10, even for a file that is missing. The next load
  // wraps to slot 0 and leaves the index at 1.
  seNextIndex = 9;
  LoadSoundEffectIntoRing("./se/none.ogg", false);
  EXPECT_EQ(seNextIndex, 10);
  EXPECT_EQ(LastSoundEffect(), seHandles[9]);
  LoadSoundEffectIntoRing("./se/none.ogg", false);
  EXPECT_EQ(seNextIndex, 1);
  // With the index at 0, the last load is taken as the slot before it, wrapping round to slot 9.
  seNextIndex = 0;
  EXPECT_EQ(LastSoundEffect(), seHandles[9]);
}

}  // namespace
