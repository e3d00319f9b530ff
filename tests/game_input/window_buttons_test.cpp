// The message window's buttons: hit boxes at two screen sizes, the images of
// each viewpoint, hover and its reset, and what each click does.
#include <functional>

#include "backlog.h"
#include "input_env.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "story_input.h"
#include "window_buttons.h"

namespace {

using namespace input_test;

// Fixture for driving the message window's buttons through the input globals: tests set mouseX and
// mouseY, call HandleWindowButtons, then read hoveredButton, shownButtonImage and the scene
// globals.
class WindowButtonTest : public InputTest {
 protected:
  // Probes one point and then calls ResetButtonHover, so each probe starts from a cleared hover
  // and earlier probes cannot leak into later ones.
  int Hover(int x, int y) {
    mouseX = x;
    mouseY = y;
    HandleWindowButtons();
    const int hit = hoveredButton;
    ResetButtonHover();
    return hit;
  }
  // Looks up the image handle by [button][view][state]. With the default view of 0, callers
  // compare against the first image set.
  GraphHandle Image(int button, int state, int view = 0) {
    return windowButtonImages[button][view][state];
  }
};

// A probe point and the button expected under it; kButtonNone marks a point that must miss every
// box.
struct HitCase {
  int x, y;
  int button;
};

// Each box is checked one pixel inside and outside its edges. For example, Save covers x
// 1460..1646 and y 844..884, so 1459, 843 and 885 miss it. Log ends at 1778 and Return starts at
// 1790, leaving a dead gap between them.
TEST_F(WindowButtonTest, HitBoxesAtFullHd) {
  UseScreen(1920, 1080, true);
  const HitCase cases[] = {
      {1460, 844, kButtonSave},   {1646, 884, kButtonSave},  {1459, 844, kButtonNone},
      {1460, 843, kButtonNone},   {1460, 885, kButtonNone},  {1460, 899, kButtonNone},
      {1460, 900, kButtonLoad},   {1460, 941, kButtonNone},  {1460, 956, kButtonAuto},
      {1646, 996, kButtonAuto},   {1460, 997, kButtonNone},  {1660, 900, kButtonNone},
      {1691, 844, kButtonSkip},   {1877, 940, kButtonConfig}, {1778, 956, kButtonLog},
      {1779, 960, kButtonNone},   {1789, 960, kButtonNone},  {1790, 960, kButtonReturn},
      {1877, 996, kButtonReturn}, {1878, 960, kButtonNone},
  };
  Pump(Input{});
  for (const HitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Hover(c.x, c.y), c.button);
  }
}

// With no UseScreen call, the fixture's 1280 x 720 screen is used. The edges are the full-HD ones
// scaled by two thirds, so Save's 1460..1646 becomes 973..1097 and Log's right edge 1778 becomes
// 1185.
TEST_F(WindowButtonTest, HitBoxesScaleAt1280x720) {
  const HitCase cases[] = {
      {973, 562, kButtonSave},    {1097, 589, kButtonSave},   {972, 562, kButtonNone},
      {1098, 562, kButtonNone},   {973, 561, kButtonNone},    {973, 590, kButtonNone},
      {973, 600, kButtonLoad},    {973, 637, kButtonAuto},    {973, 664, kButtonAuto},
      {973, 665, kButtonNone},    {1127, 562, kButtonSkip},   {1251, 626, kButtonConfig},
      {1185, 650, kButtonLog},    {1186, 650, kButtonNone},   {1193, 650, kButtonNone},
      {1194, 650, kButtonReturn},
  };
  Pump(Input{});
  for (const HitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Hover(c.x, c.y), c.button);
  }
}

TEST_F(WindowButtonTest, HoverShowsTheOverImageUntilTheReset) {
  Pump(Input{});
  mouseX = 1000;
  mouseY = 570;   // Save at 1280 x 720
  // A hover without a click makes HandleWindowButtons return 0, yet the Over image is still shown.
  EXPECT_EQ(HandleWindowButtons(), 0);
  EXPECT_TRUE(buttonHovered);
  EXPECT_EQ(shownButtonImage[kButtonSave], Image(kButtonSave, kButtonOver));
  ResetButtonHover();
  EXPECT_EQ(shownButtonImage[kButtonSave], Image(kButtonSave, kButtonOff));
  EXPECT_FALSE(buttonHovered);
  EXPECT_EQ(hoveredButton, 0);

  // Auto keeps its On image while the mode is on, hovered or not.
  autoMode = true;
  // The images are reloaded after autoMode is set. From then on, Auto's shown image is expected to
  // be On, both while hovered and after the reset.
  LoadWindowButtonImages();
  // mouseX stays at 1000, so y 650 falls inside Auto's band of 637..664.
  mouseY = 650;
  HandleWindowButtons();
  EXPECT_EQ(shownButtonImage[kButtonAuto], Image(kButtonAuto, kButtonOn));
  ResetButtonHover();
  EXPECT_EQ(shownButtonImage[kButtonAuto], Image(kButtonAuto, kButtonOn));
}

TEST_F(WindowButtonTest, ViewpointOneDrawsTheSecondSet) {
  UseScreen(1920, 1080, true);
  Pump(Input{});
  SetViewpoint(1);
  mouseX = 1500;
  mouseY = 860;   // Save
  HandleWindowButtons();
  // The back screen is cleared before drawing, so each sampled pixel comes only from
  // DrawWindowButtons. Under viewpoint 1, Save and Load use set 1 colours, while Config, Log and
  // Return keep set 0 colours.
  SetDrawTarget(kBackScreen);
  ClearDrawTarget(0);
  SetBlendMode(0, 0);
  DrawWindowButtons();
  const kit::test::Picture screen = kit::test::BackScreen();
  EXPECT_EQ(screen.At(1550, 864), ButtonColour(kButtonSave, kButtonOver, 1));
  EXPECT_EQ(screen.At(1550, 920), ButtonColour(kButtonLoad, kButtonOff, 1));
  EXPECT_EQ(screen.At(1780, 920), ButtonColour(kButtonConfig, kButtonOff, 0));
  EXPECT_EQ(screen.At(1730, 976), ButtonColour(kButtonLog, kButtonOff, 0));
  EXPECT_EQ(screen.At(1830, 976), ButtonColour(kButtonReturn, kButtonOff, 0));
  // Each viewpoint has its own handles, even where the files are the same.
  EXPECT_NE(Image(kButtonConfig, kButtonOff, 1), Image(kButtonConfig, kButtonOff, 0));
  EXPECT_NE(Image(kButtonSave, kButtonOff, 2), Image(kButtonSave, kButtonOff, 0));
  EXPECT_EQ(Image(kButtonLog, kButtonOff, 3), Image(kButtonLog, kButtonOff, 0));
}

// One click scenario. setup runs after ResetStory; result is HandleWindowButtons' return value;
// scene and returnTo are the expected currentScene and returnScene; check is an optional extra
// condition tested after the reset.
struct ClickCase {
  const char* name;
  int button;
  std::function<void()> setup;
  int result;
  Scene scene;
  Scene returnTo;
  int shownState;        // after the click
  int restingState;      // after the end-of-frame reset
  std::function<bool()> check;
};

TEST_F(WindowButtonTest, ClicksAtFullHd) {
  UseScreen(1920, 1080, true);
  // These arrays are indexed by the button value, and entry 0 is unused. For example, Save's point
  // 1500,860 lies inside its box of 1460..1646 by 844..884.
  const int x[8] = {0, 1500, 1500, 1500, 1750, 1750, 1730, 1830};
  const int y[8] = {0, 860, 920, 976, 860, 920, 976, 976};
  const ClickCase cases[] = {
      {"save", kButtonSave, [] {}, 1, kSceneSave, kSceneStory, kButtonOn, kButtonOn, nullptr},
      {"load", kButtonLoad, [] {}, 1, kSceneLoad, kSceneStory, kButtonOn, kButtonOn, nullptr},
      {"config", kButtonConfig, [] {}, 1, kSceneConfig, kSceneStory, kButtonOn, kButtonOff,
       nullptr},
      {"auto on", kButtonAuto, [] {}, 1, kSceneStory, kSceneTitle, kButtonOn, kButtonOn,
       [] { return autoMode; }},
      {"auto off", kButtonAuto, [] { autoMode = true; }, 1, kSceneStory, kSceneTitle,
       kButtonOver, kButtonOff, [] { return !autoMode; }},
      {"skip", kButtonSkip, [] {}, 1, kSceneStory, kSceneTitle, kButtonOn, kButtonOn,
       [] { return skipping && !skipLatch; }},
      {"skip refused past the read progress",
       kButtonSkip,
       [] {
         skipReadOnly = true;
         scriptState.currentLine = 5;
         readProgressLine = 3;
       },
       0, kSceneStory, kSceneTitle, kButtonOver, kButtonOff, [] { return !skipping; }},
      {"log with an empty backlog", kButtonLog, [] {}, 1, kSceneStory, kSceneTitle, kButtonOn,
       kButtonOff, [] { return !backlogOpen; }},
      {"log",
       kButtonLog,
       [] {
         // One entry makes the backlog non-empty, so Log opens kSceneBacklog. With an empty
         // backlog, Log stays in the story.
         const char lines[3][53] = {"a", "b", ""};
         AddBacklogEntry("mess", lines, 1, 2);
       },
       1, kSceneBacklog, kSceneStory, kButtonOn, kButtonOff, [] { return backlogOpen; }},
      {"return", kButtonReturn, [] {}, 1, kSceneTitle, kSceneStory, kButtonOn, kButtonOff,
       [] { return storyStopped; }},
      {"locked: hover only", kButtonSave, [] { inputLock = true; }, 0, kSceneStory, kSceneTitle,
       kButtonOver, kButtonOff, nullptr},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStory();
    c.setup();
    // The pressed frame is pumped first, then the mouse globals are set to the same point before
    // the buttons are handled.
    Pump(At(x[c.button], y[c.button], 1));
    mouseX = x[c.button];
    mouseY = y[c.button];
    EXPECT_EQ(HandleWindowButtons(), c.result);
    EXPECT_EQ(currentScene, c.scene);
    EXPECT_EQ(returnScene, c.returnTo);
    // inputLock is expected to be set after every case, including the locked one, where it was
    // already set and the press only hovers.
    EXPECT_TRUE(inputLock);
    EXPECT_EQ(shownButtonImage[c.button], Image(c.button, c.shownState));
    // The reset stands for the end of the frame. Config, Log and Return fall back to Off, while
    // Save, Load, Auto turned on and Skip keep On.
    ResetButtonHover();
    EXPECT_EQ(shownButtonImage[c.button], Image(c.button, c.restingState));
    if (c.check) {
      EXPECT_TRUE(c.check());
    }
  }
}

}  // namespace
