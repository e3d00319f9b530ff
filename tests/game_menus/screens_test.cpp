// The modal screens driven frame by frame: save and load screens, settings,
// route selection, music room and gallery.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backlog.h"
#include "choices.h"
#include "config_screen.h"
#include "gallery.h"
#include "kit/kit.h"
#include "load_game.h"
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

using Point = std::pair<int, int>;   // base coordinates

// Runs a screen (`run`) through the clicks `before`, then one ordinary click,
// held 150 ms, that begins at `from` and is moved onto `to` half-way
// through; Esc follows 5 frames after it is let go. `opened` runs in the
// screen's first frame. True when the screen closed before the Esc.
bool PressMovedOnto(const std::vector<Point>& before, Point from, Point to,
                    const std::function<void()>& run, const std::function<void()>& opened = {}) {
  constexpr int kHoldMs = 150;
  int frames = 0, pressedAt = -1, releasedFrame = -1;
  bool escSent = false;
  const auto move = [](Frame& f, Point base) {
    auto [x, y] = At(base.first, base.second);
    f.SetMouse(x, y);
  };
  const int pressFrame = 2 + 10 * static_cast<int>(before.size());
  WithFrames(
      [&](Frame& f) {
        const int n = frames++;
        if (n == 0 && opened) opened();
        if (n >= 2 && n < pressFrame && (n - 2) % 10 == 0) {
          auto [x, y] = At(before[(n - 2) / 10].first, before[(n - 2) / 10].second);
          f.Click(x, y);
        } else if (n == pressFrame) {
          move(f, from);
          f.SetButtons(1);
          pressedAt = f.nowMs;
        } else if (pressedAt >= 0 && releasedFrame < 0) {
          if (f.nowMs - pressedAt >= kHoldMs / 2) move(f, to);
          if (f.nowMs - pressedAt >= kHoldMs) {
            f.SetButtons(0);
            releasedFrame = n;
          }
        } else if (releasedFrame >= 0 && n == releasedFrame + 5) {
          f.Tap(kit::kKeyEscape);
          escSent = true;
        }
      },
      run);
  EXPECT_GE(pressedAt, 0);
  return !escSent;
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

// The save and load screens: a place, a page button or the exit button acts
// only on a press that begins on it. A press begun where nothing acts (an
// empty place of the load screen, the button of the page shown), then moved
// onto a control and let go there, does nothing.
TEST_F(ScreensTest, SaveAndLoadScreensActOnlyOnAPressThatBeginsOnTheControl) {
  const Point emptyPlace{500, 200}, place2{500, 360}, pageShown{140, 1024}, page2{322, 1007},
      exitButton{960, 1060};
  const auto saved = [](Scene, bool) {
    return Dir().QueryInt("SELECT line FROM t_save WHERE id = 2") != 0;
  };
  const auto loaded = [](Scene result, bool) { return result == kSceneStory && loadTarget == 1; };
  const auto onPage2 = [](Scene, bool) { return slotPageNumber == 2; };
  const auto left = [](Scene result, bool closed) { return closed && result == kSceneTitle; };
  struct Case {
    const char* name;
    Scene screen;
    Point from, to;
    std::function<bool(Scene result, bool closedByThePress)> acted;
    bool acts;
  } cases[] = {
      {"save: place 2", kSceneSave, place2, place2, saved, true},
      {"save: place 2, begun on the page shown", kSceneSave, pageShown, place2, saved, false},
      {"save: page 2", kSceneSave, page2, page2, onPage2, true},
      {"save: page 2, begun on the page shown", kSceneSave, pageShown, page2, onPage2, false},
      {"load: place 2", kSceneLoad, place2, place2, loaded, true},
      {"load: place 2, begun on an empty place", kSceneLoad, emptyPlace, place2, loaded, false},
      {"load: place 2, begun on the page shown", kSceneLoad, pageShown, place2, loaded, false},
      {"load: page 2, begun on an empty place", kSceneLoad, emptyPlace, page2, onPage2, false},
      {"load: exit", kSceneLoad, exitButton, exitButton, left, true},
      {"load: exit, begun on an empty place", kSceneLoad, emptyPlace, exitButton, left, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
    scriptState.currentLine = 3;
    if (c.screen == kSceneLoad) {
      ASSERT_TRUE(
          Dir().Exec("UPDATE t_save SET line = 3, scriptName = './script/maf.rvk5' WHERE id = 2"));
    }
    returnScene = kSceneTitle;
    currentScene = c.screen;
    Scene result = -1;
    const bool closed = PressMovedOnto({}, c.from, c.to, [&] {
      if (c.screen == kSceneSave) {
        RunSaveScreen();
        result = currentScene;
      } else {
        result = RunLoadScreen();
      }
    });
    EXPECT_EQ(c.acted(result, closed), c.acts);
    ReleaseSaveLoadScreenImages();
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

// Settings control pictures: every control file has its own colour, so a
// picture swapped, stuck or put back wrong shows in the drawn frame.
TEST_F(ScreensTest, SettingsControlsShowTheirPictures) {
  struct Look {
    int baseX, baseY;
    const char* stem;
    int state;
  };
  struct Moment {
    std::function<void(Frame&)> input;
    std::vector<Look> looks;   // in the frame drawn with that input
  };
  const auto hover = [](int baseX, int baseY) {
    return [baseX, baseY](Frame& f) {
      auto [x, y] = At(baseX, baseY);
      f.SetMouse(x, y);
      f.SetButtons(0);
    };
  };
  // Level cell i of a row at y, from the cells' left edge.
  const auto cell = [](int left, int i, int y, int state) {
    return Look{left + 78 * i + 36, y, "voL", state};
  };
  const int bgmY = 313, seY = 475, masterY = 637, tab1Cells = 1029, opacityCells = 117;
  const std::vector<Moment> moments = {
      // At rest: BGM 3, SE 7, master 5, a 1280 x 720 window, the system cursor,
      // no auto-hide.
      {hover(1800, 120),
       {{234, 218, "Size1", kOn},   {504, 218, "Size2", kOff},   {773, 218, "Size3", kOff},
        {234, 383, "gS_ON", kOff},  {504, 383, "gS_OFF", kOn},   {234, 545, "gS_ON", kOff},
        {504, 545, "gS_OFF", kOn},  {1002, 314, "vol_off", kOff}, {1002, 476, "vol_off", kOff},
        {1002, 638, "vol_off", kOff}, cell(tab1Cells, 2, bgmY, kOn), cell(tab1Cells, 3, bgmY, kOff),
        cell(tab1Cells, 6, seY, kOn), cell(tab1Cells, 7, seY, kOff), cell(tab1Cells, 4, masterY, kOn),
        cell(tab1Cells, 5, masterY, kOff), {1411, 865, "init", kOff}, {837, 990, "pG", kOn},
        {1082, 990, "pT", kOff},    {1327, 990, "ReturnToTitile", kOff},
        {1572, 990, "GameEnd", kOff}, {960, 1060, "exit", kOff}}},
      // Under the pointer the over picture, put back once the pointer leaves;
      // the setting in force shows no over picture.
      {hover(504, 218), {{504, 218, "Size2", kOver}, {234, 218, "Size1", kOn}}},
      {hover(234, 218), {{234, 218, "Size1", kOn}, {504, 218, "Size2", kOff}}},
      {hover(773, 218), {{773, 218, "Size3", kOver}}},
      {hover(234, 383), {{234, 383, "gS_ON", kOver}, {773, 218, "Size3", kOff}}},
      {hover(504, 383), {{504, 383, "gS_OFF", kOn}, {234, 383, "gS_ON", kOff}}},
      {hover(504, 545), {{504, 545, "gS_OFF", kOn}}},
      {hover(234, 545), {{234, 545, "gS_ON", kOver}}},
      {hover(1002, 476), {{1002, 476, "vol_off", kOver}, {234, 545, "gS_ON", kOff}}},
      {hover(1411, 865), {{1411, 865, "init", kOver}, {1002, 476, "vol_off", kOff}}},
      {hover(1082, 990), {{1082, 990, "pT", kOver}, {837, 990, "pG", kOn}, {1411, 865, "init", kOff}}},
      {hover(837, 990), {{837, 990, "pG", kOn}, {1082, 990, "pT", kOff}}},
      {hover(1327, 990), {{1327, 990, "ReturnToTitile", kOver}}},
      {hover(1572, 990), {{1572, 990, "GameEnd", kOver}, {1327, 990, "ReturnToTitile", kOff}}},
      {hover(960, 1060), {{960, 1060, "exit", kOver}, {1572, 990, "GameEnd", kOff}}},
      // Clicks: the pressed picture and its partner's.
      {ClickAt(234, 545), {{234, 545, "gS_ON", kOn}, {504, 545, "gS_OFF", kOff}, {960, 1060, "exit", kOff}}},
      {ClickAt(1002, 314),
       {{1002, 314, "vol_off", kOn}, cell(tab1Cells, 0, bgmY, kOff), cell(tab1Cells, 2, bgmY, kOff)}},
      {ClickAt(tab1Cells + 78 * 6 + 36, bgmY),
       {{1002, 314, "vol_off", kOff}, cell(tab1Cells, 6, bgmY, kOn), cell(tab1Cells, 7, bgmY, kOff)}},
      {ClickAt(504, 218),
       {{234, 218, "Size1", kOff}, {504, 218, "Size2", kOn}, {773, 218, "Size3", kOff}}},
      // The text tab at rest: speed 1, no skip, opacity 5.
      {ClickAt(1082, 990),
       {{1082, 990, "pT", kOn},      {837, 990, "pG", kOff},       {234, 268, "gS_ON", kOff},
        {504, 268, "gS_OFF", kOn},   {200, 461, "T_Speed0", kOn},  {401, 461, "T_Speed1", kOff},
        {604, 461, "T_Speed2", kOff}, {807, 461, "T_Speed3", kOff}, cell(opacityCells, 4, 638, kOn),
        cell(opacityCells, 5, 638, kOff), {620, 872, "fontField", kOff}}},
      {hover(604, 461), {{604, 461, "T_Speed2", kOver}, {200, 461, "T_Speed0", kOn}}},
      {ClickAt(604, 461), {{604, 461, "T_Speed2", kOn}, {200, 461, "T_Speed0", kOff}}},
      {hover(504, 268), {{504, 268, "gS_OFF", kOn}, {604, 461, "T_Speed2", kOn}}},
      {hover(234, 268), {{234, 268, "gS_ON", kOver}}},
      {ClickAt(234, 268), {{234, 268, "gS_ON", kOn}, {504, 268, "gS_OFF", kOff}}},
      {hover(620, 872), {{620, 872, "fontField", kOver}, {234, 268, "gS_ON", kOn}}},
      {ClickAt(opacityCells + 78 + 36, 638),
       {cell(opacityCells, 1, 638, kOn), cell(opacityCells, 2, 638, kOff), {620, 872, "fontField", kOff}}},
      // Init puts the defaults into the pictures (the custom cursor then
      // draws at the pointer, so the Init button is looked at beside it).
      {ClickAt(837, 990), {{837, 990, "pG", kOn}, {1082, 990, "pT", kOff}}},
      {ClickAt(1411, 865),
       {{1320, 850, "init", kOn},   {234, 383, "gS_ON", kOn},    {504, 383, "gS_OFF", kOff},
        {234, 545, "gS_ON", kOff},  {504, 545, "gS_OFF", kOn},   cell(tab1Cells, 4, bgmY, kOn),
        cell(tab1Cells, 5, bgmY, kOff), cell(tab1Cells, 9, masterY, kOn), {504, 218, "Size2", kOn}}},
      {Press(kit::kKeyEscape), {}},
  };

  ASSERT_TRUE(Dir().Exec("UPDATE t_parameter SET dgm_vol = 3, se_vol = 7, main_vol = 5"));
  bgmLevel = 3;
  seLevel = 7;
  masterLevel = 5;
  SetBlendMode(0, 0);
  returnScene = kSceneStory;
  currentScene = kSceneConfig;
  const int spacing = 5;
  int looked = 0;
  WithFrames(
      [&](Frame& f) {
        if (f.index < 2) return;
        const std::size_t step = (f.index - 2) / spacing;
        const std::uint64_t offset = (f.index - 2) % spacing;
        if (offset == 1 && step < moments.size()) {   // the frame drawn with the step's input
          const kit::test::Picture frame = kit::test::LastPresentedFrame();
          for (const Look& look : moments[step].looks) {
            auto [x, y] = At(look.baseX, look.baseY);
            EXPECT_EQ(frame.At(x, y), ControlColour(look.stem, look.state))
                << "step " << step << ": " << look.stem << " at " << look.baseX << "," << look.baseY;
            ++looked;
          }
        }
        if (offset == 0 && step < moments.size()) moments[step].input(f);
      },
      [] { RunConfigScreen(); });
  ReleaseConfigScreenImages();
  std::size_t expected = 0;
  for (const Moment& moment : moments) expected += moment.looks.size();
  EXPECT_EQ(looked, static_cast<int>(expected));   // the screen stayed open to the end
}

// Choosing a face in the font list: fontName takes it whole, and Exit
// stores it in both font columns, a long double-byte name too.
TEST_F(ScreensTest, SettingsFontListChoosesAFace) {
  // 30 double-byte characters: 60 bytes in Shift-JIS, 90 in UTF-8.
  const std::string longName = "書体見本明朝角ゴシック丸ゴシック行書体楷書体教科書体隷書体漣";
  ASSERT_EQ(Sjis(longName).size(), 60u);
  struct Case {
    int row;
    std::string face;   // UTF-8
  } cases[] = {{0, "IPAMincho"}, {1, longName}, {2, "IPAGothic"} /* past the listed faces */};
  for (const Case& c : cases) {
    ResetAll();
    returnScene = kSceneStory;
    currentScene = kSceneConfig;
    std::string chosen;   // fontName right after the row's click
    Steps steps{{ClickAt(1082, 990), ClickAt(380, 843), ClickAt(300, 843 + 72 * c.row),
                 [&](Frame&) { chosen = fontName; }, ClickAt(960, 1060)}};
    WithFrames(
        [&](Frame& f) {
          if (f.index == 0) {   // the list as two installed faces would give it
            CopyBounded(fontList[0], "IPAMincho");
            CopyBounded(fontList[1], Sjis(longName).c_str());
            fontListCount = 2;
            fontListPositions = 1;
            slider.divisions = slider.position = 1;
          }
          steps(f);
        },
        [] { RunConfigScreen(); });
    ReleaseConfigScreenImages();
    EXPECT_EQ(chosen, Sjis(c.face)) << c.row;
    EXPECT_FALSE(fontListOpen) << c.row;
    EXPECT_EQ(Dir().QueryText("SELECT font FROM t_parameter"), c.face) << c.row;
    EXPECT_EQ(Dir().QueryText("SELECT right_flg FROM t_parameter"), c.face) << c.row;
    EXPECT_EQ(std::string(fontName), Sjis(c.face)) << c.row;   // read back by the closing
  }
}

// A press held as long as an ordinary click (150 ms, many frames at the
// screen's frame time) acts once and the next press acts again; a press still
// down from the screen before acts not at all.
TEST_F(ScreensTest, SettingsPressActsOnceHoweverLongItIsHeld) {
  using Point = std::pair<int, int>;
  const Point bgmMute{1002, 314}, seMute{1002, 476}, masterMute{1002, 638}, textTab{1082, 990};
  const Point fontField{380, 843};   // also the list's first row once it is open
  struct Case {
    const char* name;
    bool heldIn;                  // the first press is down as the screen opens
    std::vector<Point> presses;
    std::function<int()> value;   // read after each press
    std::vector<int> expected;
  } cases[] = {
      {"BGM mute", false, {bgmMute, bgmMute}, [] { return bgmLevel; }, {0, 5}},
      {"SE mute", false, {seMute, seMute}, [] { return seLevel; }, {0, 5}},
      {"master mute", false, {masterMute, masterMute}, [] { return masterLevel; }, {0, 5}},
      {"font field", false, {textTab, fontField}, [] { return fontListOpen ? 1 : 0; }, {0, 1}},
      {"mute held in from the screen before", true, {bgmMute}, [] { return bgmLevel; }, {5}},
  };
  constexpr int kHoldMs = 150, kGapMs = 100;
  for (const Case& c : cases) {
    ResetAll();
    returnScene = kSceneStory;
    currentScene = kSceneConfig;
    std::vector<int> values;
    std::size_t started = 0;
    bool down = false, ended = false;
    int since = 0;   // the clock when the button last went down or up
    int heldFrames = 0;
    const auto press = [&](Frame& f) {
      auto [x, y] = At(c.presses[started].first, c.presses[started].second);
      f.SetMouse(x, y);
      f.SetButtons(1);
      down = true;
      since = f.nowMs;
      ++started;
    };
    WithFrames(
        [&](Frame& f) {
          if (f.index == 0) {   // two faces, so that a click on a row would choose one
            CopyBounded(fontList[0], "IPAMincho");
            CopyBounded(fontList[1], "IPAGothic");
            fontListCount = 2;
            fontListPositions = 1;
            slider.divisions = slider.position = 1;
            if (c.heldIn) press(f);
            return;
          }
          if (down) {
            ++heldFrames;
            if (f.nowMs - since >= kHoldMs) {
              f.SetButtons(0);
              down = false;
              since = f.nowMs;
            }
            return;
          }
          if (ended || f.nowMs - since < kGapMs) return;
          if (values.size() < started) values.push_back(c.value());
          if (started < c.presses.size()) {
            press(f);
          } else {
            f.Tap(kit::kKeyEscape);
            ended = true;
          }
        },
        [] { RunConfigScreen(); });
    ReleaseConfigScreenImages();
    EXPECT_EQ(values, c.expected) << c.name;
    EXPECT_GE(heldFrames, 10 * static_cast<int>(c.presses.size())) << c.name;   // many frames each
  }
}

// A control of the settings screen acts only on a press that begins on it:
// a press begun where nothing acts (a gap of the tab row, a control that
// does nothing as things stand) or on another control, then moved onto it
// and let go there, does nothing; the same press begun on it acts, once.
TEST_F(ScreensTest, SettingsControlsActOnlyOnAPressThatBeginsOnThem) {
  const Point textTab{1082, 990}, fontField{380, 843}, tabGap{960, 990}, sizeInForce{234, 218},
      graphicsTab{837, 990}, skipOn{234, 268}, sliderTrack{611, 1000};
  const std::vector<Point> toTextTab{textTab}, toFontList{textTab, fontField};
  struct Target {
    const char* name;
    std::vector<Point> before;   // clicks first
    Point at;
    // After the screen has closed (Esc after the press, unless the press closed it).
    std::function<bool(Scene result, bool closedByThePress)> acted;
  };
  const auto closedTo = [](Scene scene) {
    return [scene](Scene result, bool closed) { return closed && result == scene; };
  };
  const auto holds = [](std::function<bool()> value) {
    return [value](Scene, bool) { return value(); };
  };
  const std::vector<Target> targets = {
      {"Return to title", {}, {1327, 990}, closedTo(kSceneTitle)},
      {"Game end", {}, {1572, 990}, closedTo(kSceneQuit)},
      {"Exit", {}, {960, 1060}, closedTo(kSceneStory)},
      {"Text tab", {}, textTab, holds([] { return configTab == 2; })},
      {"Graphics tab", toTextTab, graphicsTab, holds([] { return configTab == 1; })},
      {"window 960 x 540", {}, {504, 218}, holds([] { return windowSizeSetting == 2; })},
      {"full screen", {}, {773, 218}, holds([] { return windowSizeSetting == 3; })},
      {"cursor design on", {}, {234, 383}, holds([] { return customCursorOn; })},
      {"auto-hide on", {}, {234, 545}, holds([] { return cursorAutoHide; })},
      {"BGM mute", {}, {1002, 314}, holds([] { return bgmLevel == 0; })},
      {"BGM cell 7", {}, {1029 + 78 * 6 + 36, 313}, holds([] { return bgmLevel == 7; })},
      {"Init", {}, {1411, 865}, holds([] { return messageSpeed == 3; })},
      {"skip on", toTextTab, skipOn, holds([] { return skipReadOnly; })},
      {"speed 3", toTextTab, {604, 461}, holds([] { return messageSpeed == 3; })},
      {"opacity cell 2", toTextTab, {117 + 78 + 36, 638},
       holds([] { return windowOpacityLevel == 2; })},
      {"font field", toTextTab, fontField, holds([] { return fontListOpen; })},
      {"font list row 2", toFontList, {300, 843 + 72},
       holds([] { return std::string(fontName) == "Face B"; })},
      {"slider", toFontList, sliderTrack, holds([] { return slider.position == 1; })},
  };
  const auto target = [&](const std::string& name) {
    for (const Target& t : targets)
      if (name == t.name) return &t;
    ADD_FAILURE() << name;
    return &targets[0];
  };
  struct Case {
    std::string name;
    const Target* target;
    Point from;
    bool acts;
  };
  std::vector<Case> cases;
  for (const Target& t : targets) {
    cases.push_back({std::string(t.name) + ", begun on it", &t, t.at, true});
    cases.push_back({std::string(t.name) + ", begun in a gap of the tab row", &t, tabGap, false});
  }
  cases.push_back(
      {"Game end, begun on the window size in force", target("Game end"), sizeInForce, false});
  cases.push_back(
      {"Return to title, begun on the tab shown", target("Return to title"), graphicsTab, false});
  cases.push_back({"slider, begun on the skip button", target("slider"), skipOn, false});
  cases.push_back(
      {"font list row 2, begun on the slider", target("font list row 2"), sliderTrack, false});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    returnScene = kSceneStory;
    currentScene = kSceneConfig;
    const auto sixFaces = [] {   // four list positions, the first three faces shown
      for (int i = 0; i < 6; ++i)
        CopyBounded(fontList[i], (std::string("Face ") + char('A' + i)).c_str());
      fontListCount = 6;
      fontListPositions = slider.divisions = slider.position = 4;
      slider.thumbHeight = 216 / 4;
      slider.thumbY = 1023 - slider.thumbHeight * 4;
    };
    Scene result = -1;
    const bool closed = PressMovedOnto(c.target->before, c.from, c.target->at,
                                       [&] { result = RunConfigScreen(); }, sixFaces);
    EXPECT_EQ(c.target->acted(result, closed), c.acts);
    ReleaseConfigScreenImages();
  }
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

// The row holds this window size, and the program runs in it (full screen
// for 3, as a start with it does).
bool StartWithStoredWindowSize(int storedSize) {
  if (!Dir().Exec("UPDATE t_parameter SET window_size = " + std::to_string(storedSize))) return false;
  windowSizeSetting = storedSize;
  if (storedSize == 3) {
    fullScreen = true;
    SetScreenMode(1920, 1080, 32, 60);
    SetWindowedMode(0);
    game_env::SetScreenScale(1920, 1080);
  } else if (storedSize == 2) {
    SetScreenMode(960, 540, 32, 60);
    game_env::SetScreenScale(960, 540);
  }
  return true;
}

// The font list's slider with seven positions: bands of 30 units leave a
// strip of 6 at the top of the track that belongs to none. A drag begun on
// the thumb, moved up through that strip and above the track, then back down
// with the button still held, follows the press until it is let go, at every
// window size; a press that begins in the strip starts none.
TEST_F(ScreensTest, SettingsSliderDragThroughTheStripAboveTheTopBandFollowsThePress) {
  for (const int storedSize : {2, 1, 3}) {   // 960 x 540, 1280 x 720, 1920 x 1080
    SCOPED_TRACE(storedSize);
    ResetAll();
    ASSERT_TRUE(StartWithStoredWindowSize(storedSize));
    returnScene = kSceneStory;
    currentScene = kSceneConfig;
    const int x = static_cast<int>(611 * scaleX);
    const int top = ScaleToY(807);
    const int start = ScaleToY(1023 - 15);   // on the thumb at the bottom band
    ASSERT_LT(top, ScaleToY(1023 - 7 * 30));
    const int strip[] = {top, ScaleToY(1023 - 7 * 30) - 1};   // above the top band
    std::vector<int> walk;   // the held press: up past the track's top, back down
    for (int y = start - 1; y >= top - 5; --y) walk.push_back(y);
    for (int y = top - 4; y <= start; ++y) walk.push_back(y);
    constexpr int kPressFrame = 22;
    const int releaseFrame = kPressFrame + 1 + static_cast<int>(walk.size());
    int frames = 0, lastPosition = 1, topPosition = 0;
    bool followed = true;
    WithFrames(
        [&](Frame& f) {
          const int n = frames++;
          if (n == 0) {   // nine faces: seven list positions, the list at its end
            for (int i = 0; i < 9; ++i)
              CopyBounded(fontList[i], (std::string("Face ") + char('A' + i)).c_str());
            fontListCount = 9;
            fontListPositions = slider.divisions = 7;
            slider.position = 1;
            slider.thumbHeight = 216 / 7;
            slider.thumbY = 1023 - slider.thumbHeight;
          }
          if (n == 2) ClickAt(1082, 990)(f);   // the Text tab
          if (n == 12) ClickAt(380, 843)(f);   // the font field opens the list
          if (n == kPressFrame) {
            f.SetMouse(x, start);
            f.SetButtons(1);
          }
          if (n > kPressFrame && n <= releaseFrame && followed) {   // what the last frame did
            const int step = n - kPressFrame - 2;   // the walk's step it moved to (-1: the press)
            const bool up = step < static_cast<int>(walk.size()) / 2;
            followed = slider.dragging &&
                       (up ? slider.position >= lastPosition : slider.position <= lastPosition);
            EXPECT_TRUE(followed) << "frame " << n;
            lastPosition = slider.position;
            topPosition = std::max(topPosition, slider.position);
          }
          if (n > kPressFrame && n < releaseFrame) f.SetMouse(x, walk[n - kPressFrame - 1]);
          if (n == releaseFrame) f.SetButtons(0);
          if (n == releaseFrame + 2) EXPECT_FALSE(slider.dragging);
          // Then a press that begins in the strip (its top, its lowest pixel):
          // on no band, it starts no drag, also once moved down onto the thumb.
          for (int k = 0; k < 2; ++k) {
            const int base = releaseFrame + 2 + 4 * k;
            if (n == base) {
              f.SetMouse(x, strip[k]);
              f.SetButtons(1);
            }
            if (n == base + 1 || n == base + 2) {
              EXPECT_FALSE(slider.dragging) << "pressed at y " << strip[k] << ", frame " << n;
              EXPECT_EQ(slider.position, 1) << "pressed at y " << strip[k] << ", frame " << n;
            }
            if (n == base + 1) f.SetMouse(x, start);
            if (n == base + 2) f.SetButtons(0);
          }
          if (n == releaseFrame + 10) f.Tap(kit::kKeyEscape);
        },
        [] { RunConfigScreen(); });
    ReleaseConfigScreenImages();
    EXPECT_TRUE(followed);
    EXPECT_EQ(topPosition, 7);
    EXPECT_EQ(slider.position, 1);
    EXPECT_GT(frames, releaseFrame + 10);
  }
}

// Every closing that applies the stored row puts its window mode in force
// too, so a later visit starts from what the row says.
TEST_F(ScreensTest, SettingsClosingPutsTheStoredWindowModeInForce) {
  using Clicks = std::vector<std::function<void(Frame&)>>;
  const auto window1280 = ClickAt(234, 218);
  const auto window960 = ClickAt(504, 218);
  const auto fullScreenButton = ClickAt(773, 218);
  const auto returnToTitle = ClickAt(1327, 990);
  const auto gameEnd = ClickAt(1572, 990);
  const auto exitButton = ClickAt(960, 1060);
  struct Case {
    const char* name;
    int storedSize;              // the row, and the mode in force when the first visit opens
    std::vector<Clicks> visits;  // the clicks of each visit, its closing last
    bool windowed;
    int width, height;
    long long stored;
  } cases[] = {
      {"full screen, return to title", 1, {{fullScreenButton, returnToTitle}}, true, 1280, 720, 1},
      {"full screen, game end", 1, {{fullScreenButton, gameEnd}}, true, 1280, 720, 1},
      {"full screen, return to title, then 960 x 540", 1,
       {{fullScreenButton, returnToTitle}, {window960, exitButton}}, true, 960, 540, 2},
      {"full screen stored", 1, {{fullScreenButton, exitButton}}, false, 1920, 1080, 3},
      {"a window from full screen, return to title", 3, {{window1280, returnToTitle}}, false, 1920,
       1080, 3},
      {"a window from full screen stored", 3, {{window960, exitButton}}, true, 960, 540, 2},
      // Esc keeps full screen in force and applies nothing; the next opening
      // reads the row again.
      {"full screen, Esc, then 960 x 540 and Esc", 1,
       {{fullScreenButton, Press(kit::kKeyEscape)}, {window960, Press(kit::kKeyEscape)}}, true, 960,
       540, 1},
  };
  for (Case& c : cases) {
    ResetAll();
    ASSERT_TRUE(StartWithStoredWindowSize(c.storedSize));
    for (Clicks& clicks : c.visits) {
      kit::test::ResetTestMode();
      returnScene = kSceneStory;
      currentScene = kSceneConfig;
      WithFrames(Steps{clicks}, [] { RunConfigScreen(); });
      ReleaseConfigScreenImages();
    }
    const kit::test::WindowInfo window = kit::test::Window();
    EXPECT_EQ(window.windowed, c.windowed) << c.name;
    EXPECT_EQ(fullScreen, !c.windowed) << c.name;
    EXPECT_EQ(window.width, c.width) << c.name;
    EXPECT_EQ(window.height, c.height) << c.name;
    EXPECT_EQ(Dir().QueryInt("SELECT window_size FROM t_parameter"), c.stored) << c.name;
  }
}

// Esc leaves the settings screen without applying anything; the title then
// reads the row again, and the window mode follows the row as the size does.
// The settings screen is opened from the title; the title is left by its
// Config item once it has read the row.
TEST_F(ScreensTest, TheTitleAfterAnEscapedSettingsScreenPutsTheStoredWindowModeInForce) {
  struct Case {
    const char* name;
    int storedSize;                             // the row, and the mode in force before the visit
    std::function<void(Frame&)> choice;         // the size chosen on the screen before Esc
    bool windowed;
    int width, height;
  };
  const Case cases[] = {
      {"a 1280 x 720 window stored, full screen chosen", 1, ClickAt(773, 218), true, 1280, 720},
      {"full screen stored, 960 x 540 chosen", 3, ClickAt(504, 218), false, 1920, 1080},
  };
  const auto configItem = ClickAt(1498, 757);
  for (const Case& c : cases) {
    ResetAll();
    ASSERT_TRUE(StartWithStoredWindowSize(c.storedSize));
    returnScene = kSceneTitle;
    currentScene = kSceneConfig;
    bool escaped = false;
    WithFrames(
        [&](Frame& f) {
          if (f.index == 2) c.choice(f);
          if (f.index == 7) f.Tap(kit::kKeyEscape, 0);
          if (f.index >= 12 && f.index % 5 == 2) configItem(f);
        },
        [&] {
          ASSERT_EQ(RunSceneFrame(), kFrameContinue);
          ASSERT_EQ(currentScene, kSceneTitle) << c.name;
          // The choice is still in force after Esc.
          escaped = kit::test::Window().windowed != c.windowed;
          ASSERT_EQ(RunSceneFrame(), kFrameContinue);
        });
    EXPECT_TRUE(escaped) << c.name;
    EXPECT_EQ(currentScene, kSceneConfig) << c.name;
    const kit::test::WindowInfo window = kit::test::Window();
    EXPECT_EQ(window.windowed, c.windowed) << c.name;
    EXPECT_EQ(fullScreen, !c.windowed) << c.name;
    EXPECT_EQ(window.width, c.width) << c.name;
    EXPECT_EQ(window.height, c.height) << c.name;
    EXPECT_EQ(screenWidth, c.width) << c.name;
    EXPECT_EQ(screenHeight, c.height) << c.name;
    EXPECT_EQ(windowSizeSetting, c.storedSize) << c.name;
  }
}

// An Esc that closes a screen, held as long as an ordinary key press, closes
// only that screen: the story it returns to goes on, and the next press of
// Esc ends the program there.
TEST_F(ScreensTest, AnEscThatClosesAScreenDoesNotEndTheStoryAfterIt) {
  constexpr int kHoldMs = 100;
  for (Scene screen : {kSceneConfig, kSceneLoad, kSceneSave, kSceneMusicRoom, kSceneGallery}) {
    ResetAll();
    ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
    returnScene = kSceneStory;
    currentScene = screen;
    int pressedAt = -1, releasedAt = -1, secondAt = -1;
    int outcome = kFrameContinue;
    bool endedBySecondPress = false;
    WithFrames(
        [&](Frame& f) {
          if (f.index == 5) {
            f.SetKey(kit::kKeyEscape, true);
            pressedAt = f.nowMs;
          } else if (pressedAt >= 0 && releasedAt < 0 && f.nowMs - pressedAt >= kHoldMs) {
            f.SetKey(kit::kKeyEscape, false);
            releasedAt = f.nowMs;
          } else if (releasedAt >= 0 && secondAt < 0 && f.nowMs - releasedAt >= kHoldMs) {
            f.Tap(kit::kKeyEscape);
            secondAt = f.nowMs;
          }
        },
        [&] {
          for (int frame = 0; frame < 500 && outcome == kFrameContinue; ++frame) {
            outcome = RunSceneFrame();
            endedBySecondPress = secondAt >= 0;
          }
        });
    EXPECT_EQ(outcome, kFrameEndProgram) << screen;
    EXPECT_TRUE(endedBySecondPress) << screen;
    EXPECT_EQ(currentScene, kSceneStory) << screen;
  }
}

// One press acts on one control. At 960 x 540 the window's buttons lie over
// the third choice row (the rows are laid out unscaled, y 400 to 500; the
// buttons at y 422 to 498): a press that begins on a button is the button's
// for as long as it is held, and one that begins on a row is the row's. At
// 1280 x 720 and 1920 x 1080 the buttons lie below the rows and every case
// comes out the same.
TEST_F(ScreensTest, APressOnAWindowButtonOverAChoiceRowActsOnTheButtonOnly) {
  ASSERT_TRUE(Dir().WriteScriptUtf8(
      "script/rows.rvk5", {"@@message,ask", "@@select,One@@one,Two@@two,Three@@three",
                           "@@label one", "@@message,one", "@@label two", "@@message,two",
                           "@@label three", "@@message,three"}));
  constexpr int kSelectLine = 1;
  using Point = std::pair<int, int>;   // window pixels
  const auto button = [](int baseX, int baseY) { return [=] { return At(baseX, baseY); }; };
  const auto window = [](int x, int y) { return [=] { return Point{x, y}; }; };
  const auto save = button(1553, 864);
  struct Case {
    const char* name;
    std::function<Point()> press;
    std::function<Point()> slideTo;   // where the held press moves after two frames
    bool locked;                      // the latch still holds from a click just before
    Scene scene;                      // after the press
    std::function<bool()> buttonActed;
    bool rowPicked;
  };
  const auto none = [] { return true; };
  const Case cases[] = {
      {"Save", save, nullptr, false, kSceneSave, none, false},
      {"Load", button(1553, 920), nullptr, false, kSceneLoad, none, false},
      {"Auto", button(1553, 976), nullptr, false, kSceneStory, [] { return autoMode; }, false},
      {"Skip", button(1784, 864), nullptr, false, kSceneStory, [] { return skipping; }, false},
      {"Config", button(1784, 920), nullptr, false, kSceneConfig, none, false},
      {"Log", button(1734, 976), nullptr, false, kSceneBacklog, [] { return backlogOpen; }, false},
      {"Return", button(1833, 976), nullptr, false, kSceneTitle, [] { return storyStopped; }, false},
      {"Auto, then slid onto row 3 beside it", button(1553, 976), window(400, 450), false,
       kSceneStory, [] { return autoMode; }, false},
      {"Save while the latch holds", save, nullptr, true, kSceneStory, none, false},
      {"row 3 beside the buttons", window(400, 450), nullptr, false, kSceneStory, none, true},
      {"row 3, then slid onto Save", window(700, 450), save, false, kSceneStory, none, true},
  };
  const auto frame = [](Point at, int buttons) {
    kit::test::SetFrameHook([at, buttons](Frame& f) {
      f.SetMouse(at.first, at.second);
      f.SetButtons(buttons);
      f.SetWindowActive(true);
    });
    EXPECT_EQ(RunSceneFrame(), kFrameContinue);
    kit::test::SetFrameHook(nullptr);
  };
  const auto inStory = [] { return currentScene == kSceneStory || currentScene == kSceneBacklog; };
  const Point aside{100, 150};   // on no row, no button, outside the guard box
  for (auto [width, height] : {Point{960, 540}, Point{1280, 720}, Point{1920, 1080}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << ": " << c.name);
      ResetAll();
      SetScreenMode(width, height, 32, 60);
      game_env::SetScreenScale(width, height);
      fullScreen = width == 1920;
      windowSizeSetting = width == 960 ? 2 : width == 1280 ? 1 : 3;
      ASSERT_EQ(LoadScript("./script/rows.rvk5", &scriptState), 0);
      lastInputTime = 0;
      kit::test::AdvanceClock(1000);   // long after the last input
      // The message, a click that ends it, then the three rows.
      for (int i = 0; i < 100 && !(waitForClick == 1 && textComplete); ++i) frame(aside, 0);
      for (int i = 0; i < 3; ++i) frame(aside, 1);
      for (int i = 0; i < 100 && (choicePending == 0 || inputLock); ++i) frame(aside, 0);
      ASSERT_EQ(choicePending, 1);
      ASSERT_EQ(choiceRowCount, 3);
      ASSERT_EQ(scriptState.currentLine, kSelectLine + 1);
      ASSERT_EQ(takenChoices.count, 0);
      if (c.locked) {
        inputLock = true;
        lastInputTime = kit::test::Now();
      }

      // An ordinary click: held about 150 ms, then let go.
      const int pressedAt = kit::test::Now();
      Point at = c.press();
      for (int i = 0; inStory() && kit::test::Now() - pressedAt < 150; ++i) {
        if (i == 2 && c.slideTo) at = c.slideTo();
        frame(at, 1);
      }
      for (int i = 0; i < 10 && inStory(); ++i) frame(at, 0);

      EXPECT_EQ(currentScene, c.scene);
      EXPECT_TRUE(c.buttonActed());
      EXPECT_EQ(takenChoices.count, c.rowPicked ? 1 : 0);
      EXPECT_EQ(choicePending, c.rowPicked ? 0 : 1);
      if (c.rowPicked) {
        EXPECT_EQ(takenChoices.rows[0].row, 3);
        EXPECT_STREQ(windowLines[0], "three");
      } else {
        EXPECT_EQ(scriptState.currentLine, kSelectLine + 1);
      }
      if (currentScene == kSceneBacklog) frame(aside, 2);   // closed by a right click
      if (c.scene != kSceneSave) continue;

      // The save screen: place 1 (slot 1), then a right click back to the
      // story, which still asks the choice.
      int screenFrame = 0;
      WithFrames(
          [&](Frame& f) {
            ++screenFrame;
            if (screenFrame == 3) f.SetButtons(0);   // the press on Save let go
            if (screenFrame == 10) ClickAt(500, 200)(f);
            if (screenFrame == 20) f.SetButtons(2);
          },
          [] { RunSceneFrame(); });
      frame(aside, 0);
      EXPECT_EQ(currentScene, kSceneStory);
      EXPECT_EQ(choicePending, 1);
      EXPECT_EQ(Dir().QueryInt("SELECT line FROM t_save WHERE id = 1"), kSelectLine);
      ResetGlobals();
      LoadGameFromSlot(&scriptState, 1);
      EXPECT_EQ(choicePending, 1);
      EXPECT_EQ(choiceDisplayArmed, 1);
      EXPECT_EQ(scriptState.currentLine, kSelectLine + 1);
      EXPECT_STREQ(windowLines[0], "ask");
    }
  }
}

TEST_F(ScreensTest, RouteSelectionLoadsTheChosenRoute) {
  struct Case {
    const char* name;
    std::function<void(Frame&)> action;
    Scene scene;
    const char* script;
    bool heldIn = false;   // the action is a press still down as the screen opens
    bool endless = false;  // the first row's script is a device that never ends
  } cases[] = {
      {"third answer", ClickAt(480, 510), kSceneStory, kScriptPath},
      {"back to the title", ClickAt(1285, 640), kSceneTitle, ""},
      {"missing route script", ClickAt(480, 380), kSceneTitle, ""},
      {"route script that never ends", ClickAt(480, 380), kSceneTitle, "", false, true},
      {"empty left cell of the third band", ClickAt(480, 640), kSceneQuit, ""},
      // Held for five frames (200 ms), then released: it chooses nothing.
      {"button held in over the third answer",
       [](Frame& f) {
         auto [x, y] = At(480, 510);
         f.Click(x, y, 4);
       },
       kSceneQuit, "", true},
      {"Enter held in over the third answer",
       [](Frame& f) {
         auto [x, y] = At(480, 510);
         f.SetMouse(x, y);
         f.Tap(kit::kKeyEnter, 4);
       },
       kSceneQuit, "", true},
  };
  for (Case& c : cases) {
    ResetGlobals();
    const std::filesystem::path endless = Dir().File("script/usa.rvk5");
    if (c.endless) std::filesystem::create_symlink("/dev/zero", endless);
    inputLock = false;   // the story's latch open, as a press held in finds it
    currentScene = kSceneRouteSelect;
    // The empty cell takes no click: Esc ends the program after it.
    Steps steps{{c.heldIn ? [](Frame&) {} : c.action, Press(kit::kKeyEscape)}, 10};
    WithFrames(
        [&](Frame& f) {
          if (f.index == 0 && c.heldIn) c.action(f);
          steps(f);
        },
        [] { RunRouteSelectScene(); });
    if (c.endless) std::filesystem::remove(endless);
    EXPECT_EQ(currentScene, c.scene) << c.name;
    EXPECT_STREQ(scriptState.name, c.script) << c.name;
    if (c.scene != kSceneQuit) {
      EXPECT_TRUE(inputLock) << c.name;
    }
  }
}

// The rows take the choice pictures of the viewpoint: the "2" set for
// viewpoint 1, the plain set for the others; over under the pointer, on when
// clicked.
TEST_F(ScreensTest, RouteSelectionRowsByViewpoint) {
  // A point of each row's picture clear of its answer text.
  const std::pair<int, int> row0{780, 420}, row1{1590, 420}, row2{780, 550}, row5{1590, 680};
  const auto colourAt = [](const kit::test::Picture& frame, std::pair<int, int> base) {
    auto [x, y] = At(base.first, base.second);
    return frame.At(x, y);
  };
  for (int view = 0; view < 4; ++view) {
    SCOPED_TRACE(view);
    ResetGlobals();
    viewpoint = view;
    const int set = view == 1 ? 1 : 0;
    currentScene = kSceneRouteSelect;
    kit::test::Picture hovered;
    Steps steps{{[](Frame& f) {
                   auto [x, y] = At(480, 380);   // row 0
                   f.SetMouse(x, y);
                 },
                 [&](Frame&) { hovered = kit::test::LastPresentedFrame(); },
                 ClickAt(1285, 640)}};   // row 5: back to the title
    WithFrames(steps, [] { RunRouteSelectScene(); });
    ASSERT_EQ(currentScene, kSceneTitle);
    ASSERT_EQ(hovered.width, 1280);
    EXPECT_EQ(colourAt(hovered, row0), ChoiceColour(set, kOver));
    EXPECT_EQ(colourAt(hovered, row1), ChoiceColour(set, kOff));
    EXPECT_EQ(colourAt(hovered, row2), ChoiceColour(set, kOff));
    EXPECT_EQ(colourAt(hovered, row5), ChoiceColour(set, kOff));
    const kit::test::Picture clicked = kit::test::LastPresentedFrame();
    EXPECT_EQ(colourAt(clicked, row5), ChoiceColour(set, kOn));
    EXPECT_EQ(colourAt(clicked, row0), ChoiceColour(set, kOff));
  }
}

// The route selection and the music room: a row or a button acts only on a
// press that begins on it. A press begun where nothing acts (the background,
// the empty cell, a button or row that takes no press as things stand), then
// moved onto a control and let go there, does nothing.
TEST_F(ScreensTest, RouteSelectionAndMusicRoomActOnlyOnAPressThatBeginsOnTheControl) {
  const Point answer3{480, 510}, backToTitle{1285, 640}, emptyCell{480, 640},
      background{1850, 150};
  const Point play{874, 520}, stop{960, 520}, loop{1050, 520}, exitButton{960, 1060},
      row1{300, 260}, row2{300, 360}, row12{1500, 360};
  const auto state = [](std::function<bool()> value) {
    return [value](Scene, bool) { return value(); };
  };
  const auto closedTo = [](Scene scene) {
    return [scene](Scene result, bool closed) { return closed && result == scene; };
  };
  const auto playing = state([] { return musicPlaying; });
  struct Case {
    const char* name;
    Scene screen;
    std::vector<Point> before;   // clicks first
    Point from, to;
    std::function<bool(Scene result, bool closedByThePress)> acted;
    bool acts;
  } cases[] = {
      {"route: third answer", kSceneRouteSelect, {}, answer3, answer3, closedTo(kSceneStory), true},
      {"route: third answer, begun on the background", kSceneRouteSelect, {}, background, answer3,
       closedTo(kSceneStory), false},
      {"route: back to the title, begun on the empty cell", kSceneRouteSelect, {}, emptyCell,
       backToTitle, closedTo(kSceneTitle), false},
      {"music: Play", kSceneMusicRoom, {}, play, play, playing, true},
      {"music: Play, begun on Stop while nothing plays", kSceneMusicRoom, {}, stop, play, playing,
       false},
      {"music: Loop, begun on Play while it plays", kSceneMusicRoom, {play}, play, loop,
       state([] { return musicLoop; }), false},
      {"music: Stop, begun on Play while it plays", kSceneMusicRoom, {play}, play, stop,
       state([] { return !musicPlaying; }), false},
      {"music: row 2", kSceneMusicRoom, {}, row2, row2, state([] { return selectedTrack == 2; }),
       true},
      {"music: row 2, begun on the selected row", kSceneMusicRoom, {row1}, row1, row2,
       state([] { return selectedTrack == 2; }), false},
      {"music: row 2, begun on row 12", kSceneMusicRoom, {}, row12, row2,
       state([] { return selectedTrack == 2; }), false},
      {"music: Exit", kSceneMusicRoom, {}, exitButton, exitButton, closedTo(kSceneTitle), true},
      {"music: Exit, begun on row 12", kSceneMusicRoom, {}, row12, exitButton,
       closedTo(kSceneTitle), false},
      {"music: Exit, begun on the background", kSceneMusicRoom, {}, background, exitButton,
       closedTo(kSceneTitle), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    returnScene = kSceneTitle;
    currentScene = c.screen;
    Scene result = -1;
    const bool closed = PressMovedOnto(c.before, c.from, c.to, [&] {
      if (c.screen == kSceneRouteSelect) {
        RunRouteSelectScene();
        result = currentScene;
      } else {
        result = RunMusicRoomScene();
      }
    });
    EXPECT_EQ(c.acted(result, closed), c.acts);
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

// A press still down as the music room opens, held five frames (200 ms),
// does not act on the control under the mouse.
TEST_F(ScreensTest, MusicRoomIgnoresAPressHeldInFromTheScreenBefore) {
  struct Case {
    const char* name;
    int baseX, baseY;
    std::function<bool()> acted;
  } cases[] = {
      {"play", 874, 520, [] { return musicPlaying; }},
      {"loop", 1050, 520, [] { return musicLoop; }},
      {"track row", 300, 260, [] { return selectedTrack != 21; }},
  };
  for (const Case& c : cases) {
    ResetGlobals();
    inputLock = false;   // open on the screen before
    returnScene = kSceneTitle;
    currentScene = kSceneMusicRoom;
    bool acted = true;
    WithFrames(
        [&](Frame& f) {
          if (f.index == 0) {
            auto [x, y] = At(c.baseX, c.baseY);
            f.Click(x, y, 4);
          }
          if (f.index == 8) {
            acted = c.acted();
            f.Tap(kit::kKeyEscape);
          }
        },
        [] { RunMusicRoomScene(); });
    EXPECT_FALSE(acted) << c.name;
  }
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
