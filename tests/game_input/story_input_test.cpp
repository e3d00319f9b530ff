// The story's per-frame input: the latch, advancing, the guard box, skip and
// auto, the wheel, hiding the window, the key commands and the cursor upkeep.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backlog.h"
#include "choices.h"
#include "input_env.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "story_input.h"
#include "window_buttons.h"

namespace {

using namespace input_test;

// Bits of Input::buttons.
constexpr int kLeft = 1;
constexpr int kRight = 2;

// One StoryFrame case. The fields before the frame set the globals, and the fields after it are
// the expected results. The defaults describe a complete message that awaits a click, with the
// latch open and the last input 1000 ms ago.
struct LatchCase {
  const char* name;
  // Before the frame.
  bool locked = false;
  int sinceInput = 1000;         // ms since lastInputTime
  Input input;
  bool complete = true;          // textComplete
  int wait = 1;                  // waitForClick
  bool hidden = false;
  bool effectWait = false;       // scriptWait
  bool skippingOn = false;
  int windowSize = 1;
  // After it.
  bool lockAfter = false;
  bool inputTimeIsNow = false;   // else unchanged
  int waitAfter = 1;
  bool completeAfter = true;
  bool wholeShown = true;        // typeCharIndex at the end of the line
  bool hiddenAfter = false;
  bool skippingAfter = false;
  int sleepAfter = 10;           // frameSleepMs (10 at the start, 5 while skipping)
};

Input Pressed(int buttons, int x = 640, int y = 400) { return At(x, y, buttons); }
Input WithKey(int key) {
  Input in;
  in.keys = {key};
  return in;
}
Input Wheel(int notches) {
  Input in;
  in.wheel = notches;
  return in;
}
// The same as At, but with the window inactive, for the cases that test window activity.
Input Inactive(int buttons) {
  Input in = At(640, 400, buttons);
  in.active = false;
  return in;
}

class StoryInputTest : public InputTest {};

TEST_F(StoryInputTest, LatchAndAdvance) {
  // Designated initializers must follow LatchCase's member order. The boundaries checked are: 100
  // ms keeps the lock and 101 opens it; a click at 200 ms is ignored and one at 201 acts; the
  // guard box corner at 1280, 72 is inside and 1281 is outside.
  const LatchCase cases[] = {
      {.name = "a held button keeps the lock", .locked = true, .sinceInput = 500,
       .input = Pressed(kLeft), .lockAfter = true, .inputTimeIsNow = true},
      {.name = "the lock holds for 100 ms", .locked = true, .sinceInput = 100, .input = Input{},
       .lockAfter = true},
      {.name = "the lock opens after 100 ms", .locked = true, .sinceInput = 101,
       .input = Input{}, .inputTimeIsNow = true},
      {.name = "an inactive window keeps the lock", .locked = true, .sinceInput = 500,
       .input = Inactive(0), .lockAfter = true},
      {.name = "full screen ignores the activity", .locked = true, .sinceInput = 500,
       .input = Inactive(0), .windowSize = 3, .inputTimeIsNow = true},
      {.name = "a click within 200 ms does nothing", .sinceInput = 200, .input = Pressed(kLeft)},
      {.name = "a click ends the click wait", .sinceInput = 201, .input = Pressed(kLeft),
       .lockAfter = true, .inputTimeIsNow = true, .waitAfter = 0, .completeAfter = false},
      {.name = "Enter ends the click wait", .input = WithKey(kit::kKeyEnter), .lockAfter = true,
       .inputTimeIsNow = true, .waitAfter = 0, .completeAfter = false},
      {.name = "the wheel towards the player ends it", .input = Wheel(-1), .lockAfter = true,
       .inputTimeIsNow = true, .waitAfter = 0, .completeAfter = false},
      {.name = "the guard box corner", .input = Pressed(kLeft, 1280, 72)},
      {.name = "right of the guard box", .input = Pressed(kLeft, 1281, 0), .lockAfter = true,
       .inputTimeIsNow = true, .waitAfter = 0, .completeAfter = false},
      {.name = "left of the window is outside", .input = Pressed(kLeft, -1, 10),
       .lockAfter = true, .inputTimeIsNow = true, .waitAfter = 0, .completeAfter = false},
      {.name = "a click while typing shows the text whole", .input = Pressed(kLeft),
       .complete = false, .lockAfter = true, .inputTimeIsNow = true, .completeAfter = false},
      {.name = "an effect's wait keeps the click wait", .input = Pressed(kLeft),
       .effectWait = true, .lockAfter = true, .inputTimeIsNow = true, .completeAfter = false},
      {.name = "no click awaited: only the time", .input = Pressed(kLeft), .wait = 0,
       .inputTimeIsNow = true, .waitAfter = 0},
      {.name = "a hidden window only shows again", .sinceInput = 10,
       .input = Pressed(kLeft, 100, 10), .hidden = true, .lockAfter = true,
       .inputTimeIsNow = true},
      {.name = "an inactive window ignores the click", .input = Inactive(kLeft)},
      {.name = "a right click hides the window", .input = Pressed(kRight), .lockAfter = true,
       .inputTimeIsNow = true, .hiddenAfter = true},
      {.name = "a right click while locked", .locked = true, .sinceInput = 10,
       .input = Pressed(kRight), .lockAfter = true, .inputTimeIsNow = true},
      {.name = "a click stops skipping, the frame time stays", .input = Pressed(kLeft),
       .skippingOn = true, .lockAfter = true, .inputTimeIsNow = true, .waitAfter = 0,
       .completeAfter = false, .sleepAfter = 5},
      {.name = "a right click stops skipping and restores the frame time",
       .input = Pressed(kRight), .skippingOn = true, .lockAfter = true, .inputTimeIsNow = true,
       .hiddenAfter = true, .sleepAfter = 15},
  };
  for (const LatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStory();
    ShowMessage("abc");
    // Moves the typewriter to mid-line so that an incomplete message is not already shown whole.
    if (!c.complete) typeCharIndex = 1;
    textComplete = c.complete;
    waitForClick = c.wait;
    windowHidden = c.hidden;
    scriptWait = c.effectWait;
    skipping = c.skippingOn;
    // Skipping cases start with the skip frame time of 5, so sleepAfter shows whether a stop
    // restores the time (15) or leaves it.
    if (c.skippingOn) frameSleepMs = 5;
    windowSizeSetting = c.windowSize;
    inputLock = c.locked;
    // lastInputTime is set from the test clock, so sinceInput is exact; an unchanged time is
    // expected to equal this same value.
    const int now = kit::test::Now();
    lastInputTime = now - c.sinceInput;

    ASSERT_TRUE(StoryFrame(c.input));

    EXPECT_EQ(inputLock, c.lockAfter);
    EXPECT_EQ(lastInputTime, c.inputTimeIsNow ? now : now - c.sinceInput);
    EXPECT_EQ(waitForClick, c.waitAfter);
    EXPECT_EQ(textComplete, c.completeAfter);
    // Compares the typewriter index with the length that ShowMessage stored.
    EXPECT_EQ(typeCharIndex == lastLineLength, c.wholeShown);
    EXPECT_EQ(windowHidden, c.hiddenAfter);
    EXPECT_EQ(skipping, c.skippingAfter);
    EXPECT_EQ(frameSleepMs, c.sleepAfter);
  }
}

TEST_F(StoryInputTest, ClicksActOnlyAfterTheLatchOpensAndTwoHundredMsPass) {
  // A message per line; a click of one frame every 150 ms, 10 ms frames.
  LineRecorder recorder(100, [] { ShowMessage("line"); });
  // The first message is completed before the loop, so the first click can advance at once.
  ShowMessage("first");
  LoopFrame(Input{});   // the typewriter completes the message
  ASSERT_TRUE(textComplete);
  const int start = kit::test::Now();
  // Presses the left button for one frame at 0, 150, 300 ms and so on; of these clicks, only those
  // at 0, 450 and 900 advance.
  for (int k = 0; k < 100; ++k) LoopFrame(k % 15 == 0 ? Pressed(kLeft) : Input{});
  std::vector<int> advances;
  for (int t : recorder.times()) advances.push_back(t - start);
  // The lock opens 110 ms after a click; the next click acts 200 ms after that.
  EXPECT_EQ(advances, (std::vector<int>{0, 450, 900}));
}

TEST_F(StoryInputTest, ScriptStepRunsOnlyWhenNothingIsAwaited) {
  struct Gate {
    const char* name;
    void (*set)();
    bool runs;
  };
  // Each gate sets one awaited state after the reset; only the first gate lets both frames run a
  // line.
  const Gate gates[] = {
      {"nothing awaited", [] {}, true},
      {"effect wait", [] { scriptWait = true; }, false},
      {"click wait", [] { waitForClick = 1; }, false},
      {"choice", [] { choicePending = 1; }, false},
      {"story stopped", [] { storyStopped = true; }, false},
      {"window hidden", [] { windowHidden = true; }, false},
  };
  for (const Gate& gate : gates) {
    SCOPED_TRACE(gate.name);
    ResetStory();
    // Created after ResetStory, which empties the script, so its lines stay loaded for both
    // frames.
    LineRecorder recorder(10);
    gate.set();
    ASSERT_TRUE(StoryFrame(Input{}));
    ASSERT_TRUE(StoryFrame(Input{}));
    // With nothing awaited, each of the two frames runs one line.
    EXPECT_EQ(recorder.times().size(), gate.runs ? 2u : 0u);
    // The chime handle never plays, so its test never ends an effect's wait.
    if (gate.set == gates[1].set) {
      EXPECT_TRUE(scriptWait);
    }
  }
}

TEST_F(StoryInputTest, CtrlSkipsWhileHeldAndReleaseRestoresTheFrameTime) {
  LineRecorder recorder(100, [] { ShowMessage("line"); });
  ShowMessage("first");
  Input ctrl = WithKey(kit::kKeyLeftCtrl);
  LoopFrame(ctrl);   // the key buffer holds Ctrl from the next frame on
  EXPECT_FALSE(skipping);
  // Five more held frames are enough to start skipping, set the latch and the 5 ms frame time, and
  // show the Skip button's On picture.
  for (int i = 0; i < 5; ++i) LoopFrame(ctrl);
  EXPECT_TRUE(skipping);
  EXPECT_TRUE(skipLatch);
  EXPECT_EQ(frameSleepMs, 5);
  EXPECT_NEAR(bgmFadeStep, 0.84667f, 1e-4);
  EXPECT_EQ(shownButtonImage[kButtonSkip], windowButtonImages[kButtonSkip][0][kButtonOn]);
  EXPECT_GE(recorder.times().size(), 4u);   // every message shown whole and passed

  // Two frames without Ctrl allow for the one-frame lag of the key buffer.
  LoopFrame(Input{});
  LoopFrame(Input{});
  EXPECT_FALSE(skipping);
  EXPECT_FALSE(skipLatch);
  EXPECT_EQ(frameSleepMs, 15);   // message speed 3
  EXPECT_EQ(shownButtonImage[kButtonSkip], windowButtonImages[kButtonSkip][0][kButtonOff]);

  // A hidden window keeps Ctrl from starting a skip.
  ResetStory();
  windowHidden = true;
  LoopFrame(ctrl);
  LoopFrame(ctrl);
  EXPECT_FALSE(skipping);
}

TEST_F(StoryInputTest, KeysAndWheelInTheLatchBranch) {
  // E and A act on the key buffer of the previous frame.
  keyStates[0x12] = 1;
  StoryFrame(Input{});
  EXPECT_TRUE(nameColourToggle);
  EXPECT_TRUE(inputLock);

  ResetStory();
  keyStates[0x1E] = 1;
  StoryFrame(Input{});
  EXPECT_TRUE(autoMode);
  EXPECT_EQ(shownButtonImage[kButtonAuto], windowButtonImages[kButtonAuto][0][kButtonOn]);

  // The wheel away from the player opens the backlog view; an empty backlog
  // leaves the story, but skipping stops either way.
  ResetStory();
  // Skipping is set to show that the wheel stops it even when the backlog is empty.
  skipping = true;
  StoryFrame(Wheel(1));
  EXPECT_EQ(currentScene, kSceneStory);
  EXPECT_FALSE(skipping);
  // One entry, whose first line is "one", gives the backlog view something to open on.
  const char lines[3][53] = {"one", "", ""};
  AddBacklogEntry("mess", lines, 3, 1);
  StoryFrame(Wheel(1));
  EXPECT_EQ(currentScene, kSceneBacklog);
  EXPECT_TRUE(backlogOpen);
}

// E and A held for an ordinary press (150 ms, many frames) act once; the
// next press acts again.
TEST_F(StoryInputTest, EOrAHeldForAPressActsOnce) {
  struct Case {
    const char* name;
    int key;
    bool* flag;
  };
  const Case cases[] = {{"E, the name colour", 0x12, &nameColourToggle},
                        {"A, auto mode", 0x1E, &autoMode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStory();
    const bool before = *c.flag;
    for (int press = 1; press <= 2; ++press) {
      // Holds the key over many frames for 150 ms, then 30 idle frames release it before the flag
      // is checked; the first press flips the flag and the second flips it back.
      const int start = GetMillisecondCounter();
      while (GetMillisecondCounter() - start < 150) LoopFrame(WithKey(c.key));
      for (int i = 0; i < 30; ++i) LoopFrame(Input{});
      EXPECT_EQ(*c.flag, press == 1 ? !before : before) << "after press " << press;
    }
  }
}

TEST_F(StoryInputTest, AutoAdvanceAfterTwoSeconds) {
  struct Case {
    int since;
    int x, y;
    int waitAfter;
    bool completeAfter;
  };
  // A completion exactly 2000 ms ago does not advance, but 2001 ms does. With the pointer at 100,
  // 50, completion is still cleared but the click wait remains.
  const Case cases[] = {{2000, 640, 400, 1, true}, {2001, 640, 400, 0, false},
                        {2001, 100, 50, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since);
    ResetStory();
    ShowMessage("abc");
    autoMode = true;
    textComplete = true;
    // The latch is closed and the input time is now, so a click cannot be what ends the wait here.
    inputLock = true;
    lastInputTime = kit::test::Now();
    completeTime = kit::test::Now() - c.since;
    StoryFrame(At(c.x, c.y));
    EXPECT_EQ(waitForClick, c.waitAfter);
    EXPECT_EQ(textComplete, c.completeAfter);
  }
}

TEST_F(StoryInputTest, ArrowKeysChangeTheLevelsEvery300Ms) {
  struct Case {
    int key;
    bool bgm;
    int from, to;
    const char* limitMessage;
  };
  const Case cases[] = {
      {kit::kKeyDown, true, 1, 0, "BGM音量はこれより下げられないかな"},
      {kit::kKeyUp, true, 9, 10, "BGM音量はこれより上げられないや"},
      {kit::kKeyLeft, false, 1, 0, "SE音量はこれより下げられないかな"},
      {kit::kKeyRight, false, 9, 10, "SE音量はこれより上げられないかな"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ResetStory();
    inputLock = true;   // the key commands are not blocked by the latch
    waitForClick = 1;
    int& level = c.bgm ? bgmLevel : seLevel;
    int& volume = c.bgm ? bgmVolume : seVolume;
    level = c.from;
    const int start = kit::test::Now();
    // The first press moves the level by one to the end of the range and stamps volumeKeyTime.
    StoryFrame(WithKey(c.key));
    EXPECT_EQ(level, c.to);
    EXPECT_EQ(volume, LevelToVolume(c.to));
    EXPECT_EQ(volumeKeyTime, start);

    PrintLog log;
    // At exactly 300 ms the key is still guarded, so nothing happens and no limit message appears;
    // 1 ms later it acts, meets the end of the range and prints the message.
    kit::test::AdvanceClock(300);
    StoryFrame(WithKey(c.key));
    EXPECT_FALSE(log.Contains(c.limitMessage));
    kit::test::AdvanceClock(1);
    StoryFrame(WithKey(c.key));
    EXPECT_TRUE(log.Contains(c.limitMessage));
    EXPECT_EQ(level, c.to);
    EXPECT_EQ(volumeKeyTime, start);   // the end of the range does not restart the guard
  }
}

TEST_F(StoryInputTest, ShiftSHeldTakesAScreenshotEvery350Ms) {
  std::filesystem::remove_all("saved_screen");
  // With 30 ms frames and a 350 ms guard, each shot falls on the first frame past its interval.
  frameSleepMs = 30;
  Input keys;
  keys.keys = {kit::kKeyLeftShift, kit::kKeyS};
  for (int k = 0; k < 35; ++k) LoopFrame(keys);   // 0 .. 1020 ms: at 0, 360 and 720
  EXPECT_EQ(PngSize("saved_screen/SS_01.png"), std::make_pair(1280, 720));
  EXPECT_TRUE(std::filesystem::exists("saved_screen/SS_02.png"));
  EXPECT_TRUE(std::filesystem::exists("saved_screen/SS_03.png"));
  EXPECT_FALSE(std::filesystem::exists("saved_screen/SS_04.png"));
  // Once the loop ends, the screenshot state is idle again.
  EXPECT_TRUE(screenshotIdle);
  std::filesystem::remove_all("saved_screen");
}

TEST_F(StoryInputTest, AtSignReturnsToTheTitleOnce) {
  namespace fs = std::filesystem;
  // The save folder must exist for the resume file to be written.
  fs::create_directories("save");
  std::strcpy(scriptState.name, "./script/maf.rvk5");
  scriptState.lineCount = 20;   // a script with lines is loaded
  scriptState.currentLine = 13;
  std::strcpy(windowName, "Ann");
  std::strcpy(windowLines[0], "the first line");
  // The latch and the click wait are set to show that @ acts regardless of them.
  inputLock = true;
  waitForClick = 1;
  StoryFrame(WithKey(kit::kKeyAt));
  EXPECT_EQ(currentScene, kSceneTitle);
  EXPECT_EQ(returnScene, kSceneStory);
  EXPECT_TRUE(storyStopped);
  // The resume record, in the resume file's layout.
  std::ifstream file("save/save00.dat", std::ios::binary);
  const std::string record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The record has a fixed size and field offsets: the script name at 4, the speaker name at 2004,
  // the first window line at 2025, and nothing but zero bytes from 2078 on.
  ASSERT_EQ(record.size(), 2712u);
  EXPECT_EQ(record.substr(0, 4), std::string("\x0C\0\0\0", 4));
  EXPECT_STREQ(record.c_str() + 4, "./script/maf.rvk5");
  EXPECT_STREQ(record.c_str() + 2004, "Ann");
  EXPECT_STREQ(record.c_str() + 2025, "the first line");
  EXPECT_EQ(record.find_first_not_of('\0', 2078), std::string::npos);
  // No temporary file is left once the record is in place.
  EXPECT_FALSE(fs::exists("save/save00.tmp"));

  // Without the save folder the story still returns to the title.
  fs::remove_all("save");
  ResetStory();
  scriptState.lineCount = 20;
  PrintLog log;
  StoryFrame(WithKey(kit::kKeyAt));
  EXPECT_EQ(currentScene, kSceneTitle);
  EXPECT_TRUE(log.Contains("再開用のファイルを書けなかったみたいだ"));

  ResetStory();
  // A stopped story ignores @, so the return to the title happens only once.
  storyStopped = true;
  StoryFrame(WithKey(kit::kKeyAt));
  EXPECT_EQ(currentScene, kSceneStory);
}

TEST_F(StoryInputTest, CursorAutoHideAndTitleBar) {
  customCursorOn = true;
  cursorAutoHide = true;
  StoryFrame(At(300, 300));
  EXPECT_TRUE(cursorVisible);
  // 5000 ms without movement keeps the custom cursor; at 5001 ms it hides, and a one-pixel move
  // shows it again.
  kit::test::AdvanceClock(5000);
  StoryFrame(At(300, 300));
  EXPECT_TRUE(cursorVisible);
  kit::test::AdvanceClock(1);
  StoryFrame(At(300, 300));
  EXPECT_FALSE(cursorVisible);
  StoryFrame(At(301, 300));
  EXPECT_TRUE(cursorVisible);

  // Above the client area the system cursor shows instead of the custom one.
  StoryFrame(At(301, -4));
  EXPECT_TRUE(systemCursorShown);
  EXPECT_TRUE(kit::test::Window().cursorVisible);
  // Back inside the client area, the custom cursor replaces the system one.
  StoryFrame(At(301, 20));
  EXPECT_FALSE(systemCursorShown);
  EXPECT_FALSE(kit::test::Window().cursorVisible);
}

}  // namespace
