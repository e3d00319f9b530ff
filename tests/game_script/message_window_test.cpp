// The message window: the typewriter over Shift-JIS and the frame it draws.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "backlog.h"
#include "cockpit.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "story_input.h"
#include "text.h"
#include "script_env.h"

namespace script_test {
namespace {

// Window-pixel places at 1280 x 720.
constexpr int kWindowX = 10, kWindowY = 600;     // inside the window image
constexpr int kMarkX = 910, kMarkY = 685;        // inside the click-wait mark
constexpr int kLineX1 = 137, kLineX2 = 700;      // text lines run from x 137
int LineTop(int line) { return static_cast<int>((870 + 67.5 * line) * (720 / 1080.0)); }
// Each fixture window and mark colour has a zero channel, so only drawn text can make this
// 30-pixel band count nonzero.
int BrightInLine(int line) { return BrightPixels(kLineX1, LineTop(line), kLineX2, LineTop(line) + 30); }

class MessageWindowTest : public ScriptTest {
 protected:
  // Lines past the third are dropped. The window name is set to "mess". lastIndex and lastLength
  // mark where the typewriter ends. textComplete is cleared after the text is set, so typing
  // starts over.
  void SetMessage(const std::vector<std::string>& lines, int lastIndex, int lastLength) {
    char copy[3][kMessageLineSize] = {};
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) CopyBounded(copy[i], lines[i].c_str());
    lastLineIndex = lastIndex;
    lastLineLength = lastLength;
    SetMessageText("mess", copy);
    textComplete = false;
  }
  // One frame of the window; returns the typewriter position after it.
  std::pair<int, int> Frame() {
    ClearScreen();
    DrawMessageWindow();
    return {typeLineIndex, typeCharIndex};
  }
  bool MarkShown() { return Pixel(kMarkX, kMarkY) == kClickWaitColour; }
};

// Positions are (line, byte index) after each frame, and a double-byte Shift-JIS character moves
// two bytes in one frame. In the first case, "A" + あ + "B" is 4 bytes: (0, 1), then (0, 3) past
// both bytes of あ, then (0, 4). The repeated last position is the frame after which textComplete
// is set.
TEST_F(MessageWindowTest, TypewriterStepsByWholeCharacters) {
  using Position = std::pair<int, int>;
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int lastIndex, lastLength;
    std::vector<Position> positions;   // after each frame until the message completes
  };
  const std::string a = Sjis("あ");
  // In the other cases, a half-width kana moves one byte. A trailing lone lead byte still moves
  // two, to 3 past the 2-byte string. An end length past the NUL stops at the NUL (2, not 10).
  // Each move to a new line, empty or not, takes its own frame at index 0.
  const std::vector<Case> cases = {
      {"ascii and double-byte", {"A" + a + "B"}, 0, 4, {{0, 1}, {0, 3}, {0, 4}, {0, 4}}},
      {"half-width kana and a lead byte above 0xE0", {Sjis("ｱ熙")}, 0, 3, {{0, 1}, {0, 3}, {0, 3}}},
      {"two lines", {"AB", "C"}, 1, 1, {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 1}}},
      {"cut after a lone lead byte", {"A\x82"}, 0, 2, {{0, 1}, {0, 3}, {0, 3}}},
      {"line shorter than its end length", {"AB"}, 0, 10, {{0, 1}, {0, 2}, {0, 2}}},
      {"empty second line", {"A", "", "B"}, 2, 1, {{0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    ResetStory();
    SetMessage(c.lines, c.lastIndex, c.lastLength);
    std::vector<Position> seen;
    for (int frame = 0; frame < 20 && !textComplete; ++frame) seen.push_back(Frame());
    EXPECT_TRUE(textComplete) << c.name;
    EXPECT_EQ(seen, c.positions) << c.name;
  }
}

// Typewriter positions set past the message. A line past lastLineIndex 2 completes in the first
// frame. An in-range line whose char index lies past its text still takes more frames to complete.
TEST_F(MessageWindowTest, TypewriterNeverReadsPastALine) {
  // The backlog view's close leaves 52 and 3; other values come from old saves.
  struct Case {
    int line, charIndex;
    bool completeAtOnce;
  };
  const Case cases[] = {{3, 52, true}, {7, 0, true}, {1, 52, false}, {0, 40, false}};
  for (const Case& c : cases) {
    ResetStory();
    SetMessage({"AB", "CD", "EF"}, 2, 2);
    typeLineIndex = c.line;
    typeCharIndex = c.charIndex;
    Frame();
    EXPECT_EQ(textComplete, c.completeAtOnce) << c.line << "," << c.charIndex;
    for (int frame = 0; frame < 10 && !textComplete; ++frame) Frame();
    EXPECT_TRUE(textComplete);
  }
  // After a jump to (3, 52), the first frame still draws all three lines.
  ResetStory();
  SetMessage({"ABCD", "EFGH", "IJKL"}, 2, 4);
  typeLineIndex = 3;
  typeCharIndex = 52;
  Frame();
  for (int line = 0; line < 3; ++line) EXPECT_GT(BrightInLine(line), 0) << line;
}

// Wide, bright "W" glyphs make the bright count grow with the typed length. At messageSpeed 1, the
// whole line shows in the first frame and the message completes.
TEST_F(MessageWindowTest, TextGrowsOneCharacterPerFrame) {
  SetMessage({"WWWWWWWW"}, 0, 8);
  Frame();
  const int one = BrightInLine(0);
  Frame();
  Frame();
  const int three = BrightInLine(0);
  EXPECT_GT(one, 0);
  EXPECT_GT(three, one);
  messageSpeed = 1;
  SetMessage({"WWWWWWWW"}, 0, 8);
  Frame();
  EXPECT_GT(BrightInLine(0), three);
  EXPECT_TRUE(textComplete);
}

// The mark is drawn only once the message is complete. At speed 2 the first frame is still typing,
// while at speed 1 it completes at once. Centre mode suppresses the mark, and so does the cockpit
// start-up effect with viewpoint 3.
TEST_F(MessageWindowTest, ClickWaitMark) {
  struct Case {
    const char* name;
    int speed;
    bool centre, hud;
    bool markFirstFrame;
  };
  const Case cases[] = {
      {"typing", 2, false, false, false},
      {"speed 1 shows it at once", 1, false, false, true},
      {"centre mode draws none", 1, true, false, false},
      {"cockpit start-up hides it", 1, false, true, false},
  };
  for (const Case& c : cases) {
    ResetStory();
    messageSpeed = c.speed;
    centreMode = c.centre;
    if (c.hud) {
      armourHudOn = true;
      overlayEffect = kEffectCockpitBoot;
      viewpoint = 3;
    }
    SetMessage({"ABC"}, 0, 3);
    Frame();
    EXPECT_EQ(MarkShown(), c.markFirstFrame) << c.name;
  }
  // A one-character message at speed 2 needs two frames. A frame 500 ms later draws the mark again
  // but leaves completeTime at the frame of completion.
  ResetStory();
  SetMessage({"A"}, 0, 1);
  Frame();
  Frame();
  EXPECT_TRUE(MarkShown());
  EXPECT_TRUE(textComplete);
  const int completedAt = completeTime;
  kit::test::AdvanceClock(500);
  Frame();
  EXPECT_TRUE(MarkShown());   // drawn every frame while complete
  EXPECT_EQ(completeTime, completedAt);
}

// Opacity level 0 leaves the sampled pixel black, viewpoint 1 draws the second window picture, and
// viewpoint 3 draws none there.
TEST_F(MessageWindowTest, WindowImageOpacityAndViewpoints) {
  struct Case {
    int opacity;
    int view;
    std::uint32_t pixel;
  };
  const Case cases[] = {
      {10, 0, kWindowColour}, {0, 0, 0xFF000000}, {10, 1, kWindow2Colour}, {10, 3, 0xFF000000},
  };
  for (const Case& c : cases) {
    ResetStory();
    windowOpacityLevel = c.opacity;
    UpdateWindowAlpha();
    SetViewpoint(c.view);
    SetMessage({"A"}, 0, 1);
    Frame();
    EXPECT_EQ(Pixel(kWindowX, kWindowY), c.pixel) << c.opacity << " " << c.view;
    // 770 * 2/3 is about 513, so y 500 stays black in every case.
    EXPECT_EQ(Pixel(kWindowX, 500), 0xFF000000u);   // the window starts at y 770 x scale
  }
  // Level 5 and its alpha are put back, since the cases left level 10.
  windowOpacityLevel = 5;
  UpdateWindowAlpha();
}

// A hidden window neither draws nor advances the typewriter.
TEST_F(MessageWindowTest, NothingDrawnWhenHiddenOrFirstLineEmpty) {
  SetMessage({"AB"}, 0, 2);
  windowHidden = true;
  Frame();
  EXPECT_EQ(Pixel(kWindowX, kWindowY), 0xFF000000u);
  EXPECT_EQ(typeCharIndex, 0);

  ResetStory();
  SetMessage({"", "AB"}, 1, 2);
  // A message whose first line is empty draws no window, no line and no mark, yet it completes
  // within these six frames.
  for (int frame = 0; frame < 6; ++frame) {
    Frame();
    EXPECT_EQ(Pixel(kWindowX, kWindowY), 0xFF000000u);
    EXPECT_FALSE(MarkShown());
    EXPECT_EQ(BrightInLine(1), 0);
  }
  EXPECT_TRUE(textComplete);   // so a click or the auto mode moves the story on
}

// The typewriter step of a message whose first line is empty draws nothing
// but still sets blend mode none, so what the frame draws after the window
// (the custom cursor) is opaque even while a fade left alpha blending on.
TEST_F(MessageWindowTest, EmptyFirstLineStepLeavesBlendingOff) {
  SetMessage({"", "AB"}, 1, 2);
  ClearScreen();
  // Alpha blending at 60 is left on, as a fade would leave it.
  SetBlendMode(1, 60);
  DrawMessageWindow();
  DrawGraphStretched(0, 0, 40, 40, clickWaitImage, 1);
  EXPECT_EQ(Pixel(20, 20), kClickWaitColour);
  SetBlendMode(0, 0);
}

// The name band sits above the window. The name is drawn only when it differs from "mess" (the
// name SetMessage gives), and only outside centre mode and the cockpit start-up.
TEST_F(MessageWindowTest, NameAndCentreMode) {
  const auto nameBright = [] { return BrightPixels(77, 533, 400, 570); };
  struct Case {
    const char* name;
    bool centre, hud;
    bool drawn;
  };
  const Case cases[] = {
      {"Aki", false, false, true},
      {"mess", false, false, false},
      {"Aki", true, false, false},
      {"Aki", false, true, false},
  };
  for (const Case& c : cases) {
    ResetStory();
    messageSpeed = 1;
    SetMessage({"A"}, 0, 1);
    CopyBounded(windowName, c.name);
    centreMode = c.centre;
    armourHudOn = c.hud;
    if (c.hud) overlayEffect = kEffectCockpitBoot;
    Frame();
    EXPECT_EQ(nameBright() > 0, c.drawn) << c.name << c.centre << c.hud;
  }

  // Centre mode: the lines alone, the first at half the screen height (360 -> 240 px).
  ResetStory();
  messageSpeed = 1;
  centreMode = true;
  SetMessage({"WWWW"}, 0, 4);
  Frame();
  EXPECT_GT(BrightPixels(kLineX1, 240, kLineX2, 275), 0);
  EXPECT_EQ(BrightInLine(0), 0);
  EXPECT_EQ(Pixel(kWindowX, kWindowY), 0xFF000000u);
}

// A skipped message is typed out whole, to (1, 2). waitForClick is cleared only when the mouse is
// away from (100, 50) and scriptWait is off. With skipReadOnly, a line past readProgressLine (10
// against 9) selects unreadTextColour. It also stops the skip and leaves the message unfinished,
// unless skipLatch is set too.
TEST_F(MessageWindowTest, SkippingShowsWholeMessages) {
  struct Case {
    bool latch, readOnly;
    int line, progress;
    int mouseX, mouseY;
    bool scriptWaitOn;
    bool skippingAfter;
    bool whole;
    int waitAfter;
  };
  const Case cases[] = {
      {true, false, 5, 0, 1500, 500, false, true, true, 0},
      {true, false, 5, 0, 100, 50, false, true, true, 1},     // guard box
      {true, false, 5, 0, 1500, 500, true, true, true, 1},    // an effect holds the story
      {false, true, 5, 9, 1500, 500, false, true, true, 0},   // read text
      {false, true, 10, 9, 1500, 500, false, false, false, 1},   // unread text stops it
      {true, true, 10, 9, 1500, 500, false, true, true, 0},      // Ctrl skips anything
  };
  for (const Case& c : cases) {
    ResetStory();
    SetMessage({"ABCD", "EF"}, 1, 2);
    skipping = true;
    skipLatch = c.latch;
    skipReadOnly = c.readOnly;
    scriptState.currentLine = c.line;
    readProgressLine = c.progress;
    scriptWait = c.scriptWaitOn;
    SetMouse(c.mouseX, c.mouseY);
    waitForClick = 1;
    Frame();
    EXPECT_EQ(skipping, c.skippingAfter);
    EXPECT_EQ(typeLineIndex == 1 && typeCharIndex == 2, c.whole);
    EXPECT_EQ(waitForClick, c.waitAfter);
    EXPECT_EQ(messageTextColour, c.readOnly && c.line > c.progress ? unreadTextColour
                                                                    : readTextColour);
  }
}

// While the backlog is open, the typewriter stays put.
TEST_F(MessageWindowTest, BacklogHoldsAndRestoresTheTypewriter) {
  SetMessage({"ABCD"}, 0, 4);
  backlogOpen = true;
  Frame();
  EXPECT_EQ(typeCharIndex, 0);
  backlogOpen = false;

  // The frame that reads backlogReturned clears it. With an entry in the backlog, the typewriter
  // then jumps to (2, 2).
  backlogReturned = true;   // empty backlog: the typewriter stays
  Frame();
  EXPECT_FALSE(backlogReturned);
  EXPECT_EQ(typeCharIndex, 0);

  const char lines[3][53] = {"ABCD", "EF", ""};
  AddBacklogEntry("Aki", lines, 2, 2);
  ASSERT_NE(backlogHead, nullptr);
  backlogReturned = true;
  Frame();
  EXPECT_EQ(typeCharIndex, 2);
  EXPECT_EQ(typeLineIndex, 2);
}

// Viewpoints 1 and 2 choose their pictures, and 3 keeps the previous picture. 4 and -1 change
// neither the viewpoint nor the picture.
TEST_F(MessageWindowTest, ViewpointsAndOpacityLevels) {
  struct ViewCase {
    int set;
    int view;
    GraphHandle image;
  };
  const ViewCase views[] = {{1, 1, windowImages[1]},
                            {2, 2, windowImages[2]},
                            {3, 3, windowImages[2]},   // keeps the previous image
                            {4, 3, windowImages[2]},
                            {-1, 3, windowImages[2]},
                            {0, 0, windowImages[0]}};
  for (const ViewCase& c : views) {
    SetViewpoint(c.set);
    EXPECT_EQ(viewpoint, c.view) << c.set;
    EXPECT_EQ(windowImage, c.image) << c.set;
  }

  struct AlphaCase {
    int level, alpha, storedLevel;
  };
  // These alphas fit level * 255 / 10 in integer division (5 gives 127). A level outside 0..10
  // becomes 5.
  const AlphaCase levels[] = {{0, 0, 0},     {1, 25, 1},   {5, 127, 5}, {9, 229, 9},
                              {10, 255, 10}, {11, 127, 5}, {-1, 127, 5}};
  for (const AlphaCase& c : levels) {
    windowOpacityLevel = c.level;
    UpdateWindowAlpha();
    EXPECT_EQ(windowAlpha, c.alpha) << c.level;
    EXPECT_EQ(windowOpacityLevel, c.storedLevel) << c.level;
  }
}

// Reloading empties the lines and the ruby flags, and the first picture's handle comes out the
// same.
TEST_F(MessageWindowTest, LoadingImagesAgainEmptiesTheMessage) {
  SetMessage({"AB", "CD"}, 1, 2);
  rubyFlag = rubyShown = true;
  const GraphHandle image = windowImages[0];
  LoadMessageWindowImages();
  EXPECT_STREQ(windowLines[0], "");
  EXPECT_STREQ(windowLines[1], "");
  EXPECT_FALSE(rubyFlag);
  EXPECT_FALSE(rubyShown);
  EXPECT_EQ(windowImages[0], image);
}

}  // namespace
}  // namespace script_test
