// Choices: the rows "@@select" arms, hover strength, and clicks that jump to labels.
#include <string>

#include "choices.h"
#include "kit/kit.h"
#include "message_window.h"
#include "script.h"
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
  SetButtons(1);   // held before the display was armed counts too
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
  EXPECT_EQ(choiceDisplayArmed, 0);
  EXPECT_EQ(scriptState.currentLine, 0);
}

}  // namespace
}  // namespace script_test
