// The modal screens driven frame by frame: save and load screens, settings,
// route selection, music room and gallery.
#include <utility>
#include <vector>

#include "config_screen.h"
#include "gallery.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "menu_env.h"
#include "message_window.h"
#include "music_room.h"
#include "route_select.h"
#include "save_load_screen.h"
#include "script.h"
#include "settings.h"
#include "story_input.h"
#include "text.h"

namespace menu_test {
namespace {

using Frame = kit::test::Frame;

// Base coordinates of a point at the current screen scale.
std::pair<int, int> At(int baseX, int baseY) {
  return {static_cast<int>(baseX * scaleX), static_cast<int>(baseY * scaleY)};
}

// A script of actions, one every `spacing` frames from frame 2 on (the first
// frames release the input lock the screens open with).
struct Steps {
  std::vector<std::function<void(Frame&)>> actions;
  int spacing = 5;
  void operator()(Frame& f) const {
    if (f.index < 2 || (f.index - 2) % spacing != 0) return;
    const std::size_t step = (f.index - 2) / spacing;
    if (step < actions.size()) actions[step](f);
  }
};

std::function<void(Frame&)> ClickAt(int baseX, int baseY) {
  return [baseX, baseY](Frame& f) {
    auto [x, y] = At(baseX, baseY);
    f.Click(x, y);
  };
}
std::function<void(Frame&)> Press(int scanCode) {
  return [scanCode](Frame& f) { f.Tap(scanCode); };
}
std::function<void(Frame&)> RightClick() {
  return [](Frame& f) {
    f.SetMouse(5, 5);
    f.SetButtons(2);
  };
}

class ScreensTest : public MenuTest {};

// Save screen: page 2, place 3 saves slot 13; a right click returns to the story.
TEST_F(ScreensTest, SaveScreenSavesTheClickedPlaceOfTheShownPage) {
  ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
  scriptState.currentLine = 3;
  currentScene = kSceneSave;
  Steps steps{{ClickAt(322, 1007), ClickAt(500, 520), RightClick()}};
  const int start = kit::test::Now();
  WithFrames(steps, [] { RunSaveScreen(); });
  EXPECT_EQ(currentScene, kSceneStory);
  EXPECT_EQ(Dir().QueryInt("SELECT line FROM t_save WHERE id = 13"), 2);
  EXPECT_EQ(slotPageNumber, 2);
  EXPECT_TRUE(slotHasData[2]);
  EXPECT_TRUE(inputLock);
  EXPECT_GE(kit::test::Now() - start, 600);
  ReleaseSaveLoadScreenImages();
  EXPECT_EQ(slotPageNumber, 1);
}

TEST_F(ScreensTest, LoadScreenChoosesOnlyFilledSlots) {
  ASSERT_TRUE(Dir().Exec("UPDATE t_save SET line = 3 WHERE id = 12"));
  struct Case {
    const char* name;
    Steps steps;
    Scene scene;
    int target;
  } cases[] = {
      // Page 2, the empty place 1 (slot 11), then place 2 (slot 12).
      {"filled place", Steps{{ClickAt(322, 1007), ClickAt(500, 200), ClickAt(500, 360)}}, kSceneStory, 11},
      {"empty place only", Steps{{ClickAt(322, 1007), ClickAt(500, 200), RightClick()}}, kSceneTitle, 200},
      {"exit button", Steps{{ClickAt(960, 1060)}}, kSceneTitle, 200},
      {"Esc", Steps{{Press(kit::kKeyEscape)}}, kSceneTitle, 200},
  };
  for (Case& c : cases) {
    ResetGlobals();
    returnScene = kSceneTitle;   // opened from the title
    currentScene = kSceneLoad;
    Scene result = -1;
    WithFrames(c.steps, [&] { result = RunLoadScreen(); });
    EXPECT_EQ(result, c.scene) << c.name;
    EXPECT_EQ(loadTarget, c.target) << c.name;
    ReleaseSaveLoadScreenImages();
  }
}

// The click that chooses a slot is an ordinary one, held about 0.15 s: it
// brings the saved message back and does not go on to the next line.
TEST_F(ScreensTest, TheClickThatLoadsASlotLeavesItsMessageShown) {
  ASSERT_TRUE(Dir().Exec("UPDATE t_save SET line = 3, scriptName = './script/maf.rvk5' WHERE id = 12;"
                         "UPDATE t_save_detail SET message = 'restored' WHERE id = 12;"));
  for (Scene from : {kSceneStory, kSceneTitle}) {
    ResetGlobals();
    frameSleepMs = 30;
    returnScene = from;   // the window's Load button or the title's Load item
    currentScene = kSceneLoad;
    auto [x, y] = At(500, 360);   // page 2 (the first click), place 2: slot 12
    std::vector<Scene> scenes;
    WithFrames(Steps{{ClickAt(322, 1007), [x, y](Frame& f) { f.Click(x, y, 5); }}},
               [&] {
                 for (int frame = 0; frame < 60; ++frame) {
                   ASSERT_EQ(RunSceneFrame(), kFrameContinue);
                   scenes.push_back(currentScene);
                 }
               });
    EXPECT_EQ(scenes.front(), kSceneStory) << from;
    EXPECT_EQ(scenes.back(), kSceneStory) << from;
    EXPECT_EQ(scriptState.currentLine, 4) << from;
    EXPECT_STREQ(windowLines[0], "restored") << from;
    EXPECT_EQ(waitForClick, 1) << from;
  }
}

// Settings controls: each sequence of clicks, then Exit, stores the row.
TEST_F(ScreensTest, SettingsControlsChangeAndStoreTheRow) {
  const auto exitButton = ClickAt(960, 1060);
  const auto textTab = ClickAt(1082, 990);
  struct Case {
    const char* name;
    std::vector<std::function<void(Frame&)>> clicks;
    const char* column;
    long long stored;
  } cases[] = {
      {"window 960", {ClickAt(504, 218)}, "window_size", 2},
      {"cursor design on", {ClickAt(234, 383)}, "mouse_design", 1},
      {"auto-hide on", {ClickAt(234, 545)}, "mouse_auto", 1},
      {"BGM cell 7", {ClickAt(1029 + 78 * 6 + 36, 313)}, "dgm_vol", 7},
      {"gap before SE cell 3", {ClickAt(1029 + 78 * 2 - 3, 475)}, "se_vol", 3},
      {"master mute", {ClickAt(1002, 638)}, "main_vol", 0},
      {"BGM mute and unmute", {ClickAt(1002, 314), ClickAt(1002, 314)}, "dgm_vol", 5},
      {"speed 3", {textTab, ClickAt(604, 461)}, "speed", 3},
      {"speed in force", {textTab, ClickAt(200, 461)}, "speed", 1},
      {"skip on", {textTab, ClickAt(234, 268)}, "skip", 1},
      {"opacity cell 2", {textTab, ClickAt(117 + 78 + 36, 638)}, "window_pct", 2},
      {"skip while the font list is open", {textTab, ClickAt(380, 843), ClickAt(234, 268)}, "skip", 0},
  };
  for (Case& c : cases) {
    ResetAll();
    returnScene = kSceneStory;
    currentScene = kSceneConfig;
    Steps steps{c.clicks};
    steps.actions.push_back(exitButton);
    Scene result = -1;
    WithFrames(steps, [&] { result = RunConfigScreen(); });
    ReleaseConfigScreenImages();
    EXPECT_EQ(result, kSceneStory) << c.name;
    EXPECT_EQ(Dir().QueryInt(std::string("SELECT ") + c.column + " FROM t_parameter"), c.stored) << c.name;
  }
  EXPECT_EQ(mutedBgmLevel, 5);
}

TEST_F(ScreensTest, SettingsClosingsThatStoreNothing) {
  struct Case {
    const char* name;
    std::function<void(Frame&)> leave;
    Scene scene;
  } cases[] = {
      {"Esc", Press(kit::kKeyEscape), kSceneStory},
      {"return to title", ClickAt(1327, 990), kSceneTitle},
      {"game end", ClickAt(1572, 990), kSceneQuit},
  };
  for (Case& c : cases) {
    ResetAll();
    returnScene = kSceneStory;
    currentScene = kSceneConfig;
    Scene result = -1;
    WithFrames(Steps{{ClickAt(234, 383), c.leave}}, [&] { result = RunConfigScreen(); });
    ReleaseConfigScreenImages();
    EXPECT_EQ(result, c.scene) << c.name;
    EXPECT_EQ(Dir().QueryInt("SELECT mouse_design FROM t_parameter"), 0) << c.name;
    // Esc keeps the change in memory; the other closings apply the stored row again.
    EXPECT_EQ(customCursorOn, c.scene == kSceneStory) << c.name;
  }
}

TEST_F(ScreensTest, RouteSelectionLoadsTheChosenRoute) {
  struct Case {
    const char* name;
    std::function<void(Frame&)> action;
    Scene scene;
    const char* script;
  } cases[] = {
      {"third answer", ClickAt(480, 510), kSceneStory, kScriptPath},
      {"back to the title", ClickAt(1285, 640), kSceneTitle, ""},
      {"missing route script", ClickAt(480, 380), kSceneTitle, ""},
      {"empty left cell of the third band", ClickAt(480, 640), kSceneQuit, ""},
  };
  for (Case& c : cases) {
    ResetGlobals();
    currentScene = kSceneRouteSelect;
    // The empty cell takes no click: Esc ends the program after it.
    WithFrames(Steps{{c.action, Press(kit::kKeyEscape)}, 10}, [] { RunRouteSelectScene(); });
    EXPECT_EQ(currentScene, c.scene) << c.name;
    EXPECT_STREQ(scriptState.name, c.script) << c.name;
    if (c.scene != kSceneQuit) {
      EXPECT_TRUE(inputLock) << c.name;
    }
  }
}

TEST_F(ScreensTest, MusicRoomPlaysTheTrackAndReturnsOnEsc) {
  returnScene = kSceneConfig;
  currentScene = kSceneMusicRoom;
  int playState = -2;
  Scene result = -1;
  Steps steps{{ClickAt(874, 520), [&](Frame&) { playState = GetSoundHandlePlayState(musicRoomSound); },
               ClickAt(300, 260), ClickAt(960, 520), Press(kit::kKeyEscape)}};
  WithFrames(steps, [&] { result = RunMusicRoomScene(); });
  EXPECT_EQ(result, kSceneConfig);
  EXPECT_EQ(playState, 1);
  EXPECT_EQ(musicLastIndex, 39);
  EXPECT_STREQ(musicNames[0], "Track 1");
  // Row 1 drops the last byte of its name; Stop loads the chosen track.
  EXPECT_EQ(selectedTrack, 1);
  EXPECT_STREQ(musicTrackPath, "./bgm/Track .mp3");
  EXPECT_FALSE(musicPlaying);
  EXPECT_EQ(musicRoomSound, 0);
}

TEST_F(ScreensTest, GalleryShowsItsGridAndLeavesOnlyByEsc) {
  returnScene = kSceneTitle;
  currentScene = kSceneGallery;
  kit::test::Picture frame;
  Scene result = -1;
  Steps steps{{ClickAt(293, 243), [&](Frame&) { frame = kit::test::LastPresentedFrame(); },
               Press(kit::kKeyEscape)}};
  WithFrames(steps, [&] { result = RunCgGalleryScene(); });
  EXPECT_EQ(result, kSceneTitle);
  ASSERT_EQ(frame.width, 1280);
  for (int i = 0; i < 12; ++i) {
    auto [x, y] = At(293 + 428 * (i % 4), 243 + 247 * (i / 4));
    EXPECT_EQ(frame.At(x, y) & 0xFFFFFF, kThumbColour & 0xFFFFFF) << i;
  }
  auto [gx, gy] = At(507, 243);   // between two columns
  EXPECT_EQ(frame.At(gx, gy) & 0xFFFFFF, kBackgroundColour & 0xFFFFFF);
}

}  // namespace
}  // namespace menu_test
