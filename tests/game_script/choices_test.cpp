// Choices: the rows "@@select" arms, hover strength, and clicks that jump to labels.
#include <cstring>
#include <string>
#include <vector>

#include "backlog.h"
#include "choices.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "story_input.h"
#include "text.h"
#include "script_env.h"

namespace script_test {
namespace {

class ChoicesTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    SetScript({"@@select,East@@east,West@@west", "@@label west", "@@message,w",
               "@@label east", "@@message,e", "@@label west"});
  }
  static std::uint32_t Green(int x, int y) { return (Pixel(x, y) >> 8) & 255; }

  // The message "one", a click aside that ends it, then the rows of the
  // script's "@@select" on its second line (by default East, row 1, "east",
  // and West, row 2, "west"), with the latch open.
  static void AskEastOrWest(const std::vector<std::string>& script = {
                                "@@message,one$emp$emp", "@@select,East@@east,West@@west",
                                "@@label west", "@@message,west$emp$emp", "@@label east",
                                "@@message,east$emp$emp"}) {
    SetScript(script);
    for (int i = 0; i < 10; ++i) PlayFrame(kAsideX, kAsideY, 0);
    ClickAt(kAsideX, kAsideY);
    for (int i = 0; i < 10 && (choicePending == 0 || inputLock); ++i) PlayFrame(kAsideX, kAsideY, 0);
    ASSERT_EQ(choicePending, 1);
    ASSERT_FALSE(inputLock);
    ForgetTakenChoices();   // rows taken by earlier tests
  }
  // A press at (x, y) held five frames (about 150 ms), then let go.
  static void ClickAt(int x, int y, int buttons = 1) {
    for (int i = 0; i < 5; ++i) PlayFrame(x, y, buttons);
    for (int i = 0; i < 3; ++i) PlayFrame(x, y, 0);
  }
  // One frame of the story or the backlog view, as the main loop runs them:
  // the mouse at (x, y), these buttons held, the wheel turned, Enter held or
  // not; then 30 ms.
  static void PlayFrame(int x, int y, int buttons, int wheel = 0, bool enter = false) {
    kit::test::SetFrameHook([=](kit::test::Frame& f) {
      f.SetMouse(x, y);
      f.SetButtons(buttons);
      f.SetKey(kit::kKeyEnter, enter);
      if (wheel != 0) f.AddWheel(wheel);
      f.SetWindowActive(true);
    });
    PumpWindowMessages();
    kit::test::SetFrameHook(nullptr);
    if (currentScene == kSceneBacklog) {
      RunBacklogFrame();
    } else {
      RunStoryFrame();
    }
    DrawGameScreen();
    kit::test::AdvanceClock(30);
  }
  static constexpr int kAsideX = 100, kAsideY = 150;   // on no row, outside the guard box
};

TEST_F(ChoicesTest, RowsShowTheChoicesWithTheHoveredRowOpaque) {
  RunLine("@@select,East@@east,West@@west,North@@north");
  EXPECT_EQ(choiceRowCount, 3);
  SetMouse(800, 350);   // over row 2
  ClearScreen();
  DrawChoices();
  EXPECT_EQ(Pixel(320, 310), kChoiceColour);   // row 2, full strength
  EXPECT_NEAR(Green(320, 210), 128, 2);        // rows 1 and 3 at half strength
  EXPECT_NEAR(Green(320, 410), 128, 2);
  EXPECT_EQ(Pixel(310 + kChoiceWidth + 5, 310), 0xFF000000u);   // pictures are not scaled
  EXPECT_GT(BrightPixels(360, 330, 500, 350), 0);               // the row's text

  ResetStory();
  SetViewpoint(1);
  RunLine("@@select,East@@east");
  EXPECT_EQ(choiceRowCount, 1);
  SetMouse(800, 250);
  ClearScreen();
  DrawChoices();
  EXPECT_EQ(Pixel(320, 210), kChoice2Colour);   // the viewpoint's "2" set
  EXPECT_EQ(Pixel(320, 310), 0xFF000000u);      // no row without a choice
  SetViewpoint(0);

  LoadChoiceImages();   // the title opening disarms; the choices stay
  EXPECT_EQ(choiceDisplayArmed, 0);
  EXPECT_EQ(choicePending, 1);
  EXPECT_STREQ(choices[0].label, "east");
  ClearScreen();
  DrawChoices();
  EXPECT_EQ(Pixel(320, 210), 0xFF000000u);
}

TEST_F(ChoicesTest, ClickPicksTheRowUnderTheMouse) {
  struct Case {
    int x, y, buttons;
    int row;
  };
  const Case cases[] = {
      {320, 300, 1, 1}, {320, 301, 1, 2}, {1610, 400, 1, 2}, {310, 200, 1, 1},
      {1611, 350, 1, 0}, {320, 199, 1, 0}, {320, 450, 1, 0},   // no third choice
      {320, 250, 2, 0},                                      // right button only
  };
  for (const Case& c : cases) {
    ResetStory();
    RunLine("@@select,East@@east,West@@west");
    SetMouse(c.x, c.y);
    SetButtons(c.buttons);
    EXPECT_EQ(PollChoiceClick(), c.row) << c.x << "," << c.y;
    EXPECT_EQ(choiceDisplayArmed, c.row == 0 ? 1 : 0);
    if (c.row != 0) {
      EXPECT_STREQ(choiceRowTexts[0], "");
    }
  }
}

TEST_F(ChoicesTest, ClickedRowContinuesAtItsLabel) {
  RunLine("@@select,East@@east,West@@west");
  HandleChoicePoll();   // no button: nothing
  EXPECT_EQ(choicePending, 1);
  SetMouse(800, 350);
  SetButtons(1);   // a press that begins while the rows are shown
  HandleChoicePoll();
  EXPECT_EQ(choicePending, 0);
  EXPECT_EQ(scriptState.currentLine, 1);   // the first "@@label west"
  EXPECT_EQ(choiceDisplayArmed, 0);

  ResetStory();
  SetScript({"@@label east"});
  RunLine("@@select,East@@east,Lost@@nowhere");
  SetMouse(800, 350);
  SetButtons(1);
  PrintLog log;
  HandleChoicePoll();
  EXPECT_TRUE(log.Contains("スクリプトエラー；条件分岐のラベルが間違っているよ(-1 行目 nowhere )"));
  EXPECT_EQ(choicePending, 1);
  EXPECT_EQ(choiceDisplayArmed, 1);   // the rows stay for another pick
  EXPECT_EQ(scriptState.currentLine, 0);
}

// One press acts once: a row is picked only by a press that begins while the
// rows are shown. The click that ends the message before "@@select" is still
// held (about 0.15 s) when the rows appear under the mouse; it picks nothing,
// and the next click picks its own row.
TEST_F(ChoicesTest, APressHeldWhenTheRowsAppearPicksNoRow) {
  SetScript({"@@message,one$emp$emp", "@@select,East@@east,West@@west", "@@label west",
             "@@message,west$emp$emp", "@@label east", "@@message,east$emp$emp"});
  for (int i = 0; i < 10; ++i) PlayStoryFrame(800, 250, 0, 30);
  ASSERT_EQ(waitForClick, 1);
  ASSERT_TRUE(textComplete);
  for (int i = 0; i < 5; ++i) PlayStoryFrame(800, 250, 1, 30);   // over row 1, East
  EXPECT_EQ(choicePending, 1);
  EXPECT_EQ(choiceDisplayArmed, 1);
  EXPECT_EQ(scriptState.currentLine, 2);
  PlayStoryFrame(800, 350, 0, 30);
  PlayStoryFrame(800, 350, 1, 30);   // row 2, West
  for (int i = 0; i < 3; ++i) PlayStoryFrame(800, 350, 0, 30);
  EXPECT_EQ(choicePending, 0);
  EXPECT_STREQ(windowLines[0], "west");
}

// A row whose label is missing keeps the choice open: each press on it
// prints the diagnostic once, the rows stay shown and clickable, and a row
// whose label exists then goes on.
TEST_F(ChoicesTest, ARowWithAMissingLabelLetsThePlayerPickAgain) {
  SetScript({"@@select,East@@east,Lost@@nowhere", "@@label east", "@@message,east$emp$emp"});
  PlayStoryFrame(1500, 500, 0, 30);
  ASSERT_EQ(choicePending, 1);
  PrintLog log;
  for (int press = 0; press < 2; ++press) {
    for (int i = 0; i < 5; ++i) PlayStoryFrame(800, 350, 1, 30);   // row 2, held
    PlayStoryFrame(800, 350, 0, 30);
  }
  EXPECT_EQ(log.Count("スクリプトエラー；条件分岐のラベルが間違っているよ(-1 行目 nowhere )\n"), 2);
  EXPECT_EQ(choicePending, 1);
  EXPECT_EQ(scriptState.currentLine, 1);
  ClearScreen();
  DrawChoices();
  EXPECT_EQ(Pixel(320, 310), kChoiceColour);   // row 2 drawn, under the mouse
  EXPECT_NEAR(Green(320, 210), 128, 2);        // row 1 drawn beside it

  PlayStoryFrame(800, 250, 1, 30);   // row 1, East
  for (int i = 0; i < 3; ++i) PlayStoryFrame(800, 250, 0, 30);
  EXPECT_EQ(choicePending, 0);
  EXPECT_EQ(choiceDisplayArmed, 0);
  EXPECT_STREQ(windowLines[0], "east");
}

// With the window hidden by a right click, a click only shows it again: the
// row under the mouse is not picked by that press; the next press picks it.
TEST_F(ChoicesTest, AClickThatShowsTheHiddenWindowPicksNoRow) {
  AskEastOrWest();
  ClickAt(kAsideX, kAsideY, 2);
  ASSERT_TRUE(windowHidden);
  for (int i = 0; i < 5; ++i) PlayFrame(kAsideX, kAsideY, 0);
  ClickAt(800, 350);   // row 2, West
  EXPECT_FALSE(windowHidden);
  EXPECT_EQ(choicePending, 1);
  EXPECT_EQ(choiceDisplayArmed, 1);
  EXPECT_EQ(takenChoices.count, 0);
  ClickAt(800, 350);
  for (int i = 0; i < 3; ++i) PlayFrame(800, 350, 0);
  EXPECT_EQ(choicePending, 0);
  EXPECT_STREQ(windowLines[0], "west");
}

// The press that picks a row does nothing more until it is let go. Held on
// the row (0.3 s, 0.8 s, 2 s), the branch's message types out a character a
// frame and waits for a new press: a short one ("ok", then "@@end") is not
// passed unread and the route does not end, a long one (three lines that
// outlast the hold) is not shown whole at once. So too with Enter held down
// with the click, and for a pick after a click that showed the hidden window
// (that one held 2 s over the row, picking nothing). A new click once the
// message waits goes on as usual.
TEST_F(ChoicesTest, APressHeldOnAPickedRowDoesNotActOnTheStory) {
  const std::string longLine(40, 'x');
  const std::vector<std::string> script = {
      "@@message,one$emp$emp", "@@select,Short@@short,Long@@long", "@@label short",
      "@@message,ok$emp$emp",  "@@end",
      "@@label long",          "@@message," + longLine + "$" + longLine + "$" + longLine,
      "@@message,after$emp$emp"};
  struct Case {
    const char* name;
    int row;             // 1 the short message, 2 the long one
    int holdMs;          // the left button held on the row
    int enterMs;         // Enter held from the pick on (0: not pressed)
    bool hiddenFirst;    // the window hidden first, and shown by a press on the row
  };
  const Case cases[] = {
      {"short, 0.3 s", 1, 300, 0, false},
      {"short, 0.8 s", 1, 800, 0, false},
      {"short, 2 s", 1, 2000, 0, false},
      {"long, 0.3 s", 2, 300, 0, false},
      {"long, 0.8 s", 2, 800, 0, false},
      {"long, 2 s", 2, 2000, 0, false},
      {"short, a click with Enter held 0.8 s", 1, 150, 800, false},
      {"long, a click with Enter held 2 s", 2, 150, 2000, false},
      {"short, 0.8 s, after the hidden window's press", 1, 800, 0, true},
      {"long, 2 s, after the hidden window's press", 2, 2000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStory();
    AskEastOrWest(script);
    const int rowY = 150 + 100 * c.row;
    if (c.hiddenFirst) {
      ClickAt(kAsideX, kAsideY, 2);
      ASSERT_TRUE(windowHidden);
      for (int i = 0; i < 5; ++i) PlayFrame(kAsideX, kAsideY, 0);
      for (int t = 0; t < 2000; t += 30) PlayFrame(800, rowY, 1);
      ASSERT_FALSE(windowHidden);
      ASSERT_EQ(choicePending, 1);
      for (int i = 0; i < 5; ++i) PlayFrame(kAsideX, kAsideY, 0);
    }

    // The press, then frames without one until the message waits. Each frame
    // the message shows at most one character more than in the frame before.
    const std::string message = c.row == 1 ? "ok" : longLine;
    int shownBefore = 0, biggestStep = 0, frames = 0;
    const int pressMs = c.holdMs > c.enterMs ? c.holdMs : c.enterMs;
    for (int t = 0; frames < 300; t += 30, ++frames) {
      const bool pressing = t < pressMs;
      if (!pressing && currentScene == kSceneStory && waitForClick == 1 && textComplete) break;
      PlayFrame(800, rowY, t < c.holdMs ? 1 : 0, 0, t < c.enterMs);
      if (windowLines[0] != message) continue;
      int shown = typeCharIndex;
      for (int line = 0; line < typeLineIndex && line < 3; ++line) {
        shown += static_cast<int>(std::strlen(windowLines[line]));
      }
      if (shown - shownBefore > biggestStep) biggestStep = shown - shownBefore;
      shownBefore = shown;
    }
    for (int i = 0; i < 10; ++i) PlayFrame(kAsideX, kAsideY, 0);   // the latch opens
    EXPECT_EQ(currentScene, kSceneStory);
    EXPECT_EQ(takenChoices.count, 1);
    EXPECT_EQ(windowLines[0], message);
    EXPECT_EQ(waitForClick, 1);
    EXPECT_TRUE(textComplete);
    EXPECT_LE(biggestStep, 1);
    if (c.row == 2) {
      EXPECT_GT(frames * 30, pressMs);   // the long message outlasted the press
    }

    ClickAt(kAsideX, kAsideY);
    for (int i = 0; i < 5; ++i) PlayFrame(kAsideX, kAsideY, 0);
    if (c.row == 1) {
      EXPECT_EQ(currentScene, kSceneTitle);   // "@@end"
    } else {
      EXPECT_STREQ(windowLines[0], "after");
    }
  }
}

// The backlog view opened and closed while the rows are shown: the press
// that closes it picks no row (the Close button lies over row 2 at
// 1280 x 720), and the first press on a row afterwards, however soon after
// the latch opens, picks it and the story goes on there, as without the view.
TEST_F(ChoicesTest, AfterTheBacklogViewOnePressPicksARowAndTheStoryGoesOn) {
  constexpr int kCloseX = 1100, kCloseY = 375;   // the Close button, over row 2
  struct Case {
    const char* name;
    int x, y, buttons, wheel;   // the input that closes the view
  };
  const Case cases[] = {
      {"Close button", kCloseX, kCloseY, 1, 0},
      {"right click", kAsideX, kAsideY, 2, 0},
      {"wheel", kAsideX, kAsideY, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStory();
    AskEastOrWest();
    PlayFrame(kAsideX, kAsideY, 0, 1);   // the wheel opens the view
    ASSERT_EQ(currentScene, kSceneBacklog);
    for (int i = 0; i < 5; ++i) PlayFrame(kAsideX, kAsideY, 0);
    if (c.wheel != 0) {
      PlayFrame(c.x, c.y, 0, c.wheel);
    } else {
      ClickAt(c.x, c.y, c.buttons);
    }
    ASSERT_EQ(currentScene, kSceneStory);
    for (int i = 0; i < 20 && inputLock; ++i) PlayFrame(kCloseX, kCloseY, 0);
    EXPECT_EQ(choicePending, 1);
    EXPECT_EQ(takenChoices.count, 0);

    ClickAt(800, 250);   // row 1, East, as soon as the latch has opened
    for (int i = 0; i < 5; ++i) PlayFrame(800, 250, 0);
    EXPECT_EQ(choicePending, 0);
    EXPECT_EQ(takenChoices.count, 1);
    EXPECT_STREQ(windowLines[0], "east");
  }
}

}  // namespace
}  // namespace script_test
