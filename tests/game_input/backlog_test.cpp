// The backlog: the ring of 20 entries, paging, the view's frame (wheel,
// close button, right click) and the slider.
#include <cstring>
#include <string>
#include <vector>

#include "backlog.h"
#include "input_env.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "settings.h"
#include "story_input.h"
#include "text.h"

namespace {

using namespace input_test;

using Lines = std::vector<std::string>;   // three lines of one message

// Adds a message as "@@message" does: the length of the last non-empty line
// and that line's index + 1.
void AddMessage(const std::string& name, const Lines& text) {
  char lines[3][53] = {};
  int last = 0;
  for (int i = 0; i < 3; ++i) {
    std::strncpy(lines[i], text[i].c_str(), 52);
    if (!text[i].empty()) last = i;
  }
  AddBacklogEntry(name.c_str(), lines, static_cast<int>(text[last].size()), last + 1);
}

// count messages of three lines "<prefix>1", "<prefix>2", ... in order.
void AddNumberedLines(int count, const std::string& prefix = "l") {
  int n = 1;
  for (int m = 0; m < count; ++m, n += 3) {
    AddMessage("name" + std::to_string(m + 1),
               {prefix + std::to_string(n), prefix + std::to_string(n + 1),
                prefix + std::to_string(n + 2)});
  }
}

Lines PageLines() {
  Lines lines;
  for (const auto& line : backlogPageLines) {
    if (line[0] != '\0') lines.emplace_back(line);
  }
  return lines;
}

Lines Numbered(const std::string& prefix, int from, int to) {
  Lines lines;
  for (int i = from; i <= to; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One frame of the view with the wheel turned (> 0 away from the user).
void Wheel(int notches) {
  Input input;
  input.wheel = notches;
  Pump(input);
  RunBacklogFrame();
}

class BacklogTest : public InputTest {};

TEST_F(BacklogTest, RingKeepsTheTwentyNewest) {
  for (int i = 1; i <= 25; ++i) {
    AddMessage("m" + std::to_string(i), {"line", "", ""});
    if (i == 21) {
      EXPECT_EQ(backlogHead, &backlogRing[0]);
      EXPECT_EQ(backlogRing[1].older, nullptr);   // slot 1 is now the oldest
      EXPECT_STREQ(backlogRing[1].name, "m2");
    }
  }
  std::vector<std::string> names;
  const BacklogEntry* oldest = nullptr;
  for (const BacklogEntry* e = backlogHead; e != nullptr && names.size() < 30; e = e->older) {
    names.emplace_back(e->name);
    oldest = e;
  }
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "m25");
  EXPECT_EQ(names.back(), "m6");
  EXPECT_EQ(oldest, &backlogRing[5]);
  EXPECT_EQ(backlogWriteIndex, 5);
  EXPECT_EQ(BacklogTotalLineCount(), 20);

  // A clear empties every entry but keeps the write position.
  ClearBacklog(backlogHead);
  EXPECT_EQ(backlogHead, nullptr);
  EXPECT_EQ(BacklogTotalLineCount(), 0);
  EXPECT_STREQ(backlogRing[4].name, "");
  AddMessage("after", {"x", "", ""});
  EXPECT_EQ(backlogHead, &backlogRing[5]);
  EXPECT_EQ(backlogHead->older, nullptr);
  EXPECT_EQ(BacklogTotalLineCount(), 1);
}

TEST_F(BacklogTest, RewriteOfTheNewestEntry) {
  RewriteNewestBacklogEntry();   // empty backlog: nothing
  EXPECT_EQ(backlogHead, nullptr);

  AddMessage("a", {"one", "two", "three"});
  CopyBounded(windowLines[2], kMessageLineSize, "three and more");
  lastLineIndex = 2;
  RewriteNewestBacklogEntry();
  EXPECT_STREQ(backlogHead->lines[2], "three and more");
  EXPECT_EQ(backlogHead->lastLineLength, 14);
  EXPECT_EQ(backlogHead->lineCount, 2);
}

TEST_F(BacklogTest, Pages) {
  struct Case {
    const char* name;
    void (*fill)();
    int page;
    Lines lines;
    bool oldest;
  };
  auto sixMessages = [] { AddNumberedLines(6); };
  auto emptyFirstLine = [] {
    AddMessage("first", {"", "x", "y"});
    AddNumberedLines(4, "b");
  };
  const Case cases[] = {
      {"newest page", sixMessages, 0, Numbered("l", 7, 18), false},
      {"one line from the oldest", sixMessages, 5, Numbered("l", 2, 13), false},
      {"the oldest page", sixMessages, 6, Numbered("l", 1, 12), true},
      {"past the oldest page", sixMessages, 7, Numbered("l", 1, 11), true},
      {"far past the lines", sixMessages, 40, {}, true},
      {"nine lines only", [] { AddNumberedLines(3); }, 0, Numbered("l", 1, 9), true},
      {"an empty middle line", [] { AddMessage("m", {"p", "", "q"}); }, 0, {"p", "q"}, true},
      {"empty first line of the oldest, one back", emptyFirstLine, 1,
       Concat({"y"}, Numbered("b", 1, 11)), false},
      {"starting at its second line", emptyFirstLine, 2,
       Concat({"x", "y"}, Numbered("b", 1, 10)), false},
      {"one more step: eleven lines", emptyFirstLine, 3, Concat({"x", "y"}, Numbered("b", 1, 9)),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStory();
    c.fill();
    EXPECT_EQ(DrawBacklogPage(c.page), c.oldest);
    EXPECT_EQ(PageLines(), c.lines);
    EXPECT_EQ(backlogPage, c.page);
  }
}

TEST_F(BacklogTest, OpeningSetsUpTheSlider) {
  struct Case {
    int messages;
    int divisions, thumbHeight, thumbY;
  };
  for (const Case& c : {Case{3, 1, 900, 89}, Case{10, 19, 47, 942}}) {
    SCOPED_TRACE(c.messages);
    ResetStory();
    AddNumberedLines(c.messages);
    centreWhite = true;
    ASSERT_TRUE(OpenBacklogView(true));
    EXPECT_EQ(currentScene, kSceneBacklog);
    EXPECT_TRUE(backlogOpen);
    EXPECT_TRUE(savedCentreWhite);
    EXPECT_EQ(slider.divisions, c.divisions);
    EXPECT_EQ(slider.thumbHeight, c.thumbHeight);
    EXPECT_EQ(slider.thumbY, c.thumbY);
    EXPECT_EQ(slider.position, 1);
    EXPECT_EQ(slider.x, 1369);
    EXPECT_EQ(closeButtonShown, closeButtonOff);
  }
  // An "emp" line still counts for the slider.
  ResetStory();
  for (int i = 0; i < 13; ++i) AddMessage("m", {"p", "", "q"});
  EXPECT_EQ(BacklogTotalLineCount(), 39);
}

TEST_F(BacklogTest, WheelPagesAndClosesAtTheNewestPage) {
  AddNumberedLines(6);
  centreMode = true;
  ASSERT_TRUE(OpenBacklogView(true));
  centreMode = false;

  Wheel(1);
  EXPECT_EQ(backlogPage, 1);
  EXPECT_EQ(slider.position, 2);
  EXPECT_EQ(slider.thumbY, 989 - 2 * 128);
  EXPECT_EQ(PageLines(), Numbered("l", 6, 17));
  for (int i = 0; i < 8; ++i) Wheel(1);
  EXPECT_EQ(backlogPage, 6);   // stops at the oldest page
  EXPECT_TRUE(backlogAtOldest);

  for (int i = 0; i < 6; ++i) Wheel(-1);
  EXPECT_EQ(backlogPage, 0);
  EXPECT_EQ(currentScene, kSceneBacklog);
  Wheel(-1);
  EXPECT_EQ(currentScene, kSceneStory);
  EXPECT_FALSE(backlogOpen);
  EXPECT_TRUE(backlogReturned);
  EXPECT_TRUE(centreMode);   // put back as it was when the view opened
  EXPECT_EQ(waitForClick, 1);
  EXPECT_TRUE(inputLock);
  EXPECT_STREQ(speakerName, "name6");
  EXPECT_STREQ(windowLines[2], "l18");

  // The window then shows the newest entry whole.
  centreMode = false;
  LoopFrame(Input{});
  EXPECT_TRUE(IsMessageComplete());
}

// "@@mescat" leaves an entry's lineCount one below its lines, so the pages
// outnumber the slider's bands: the wheel keeps the thumb on the track.
TEST_F(BacklogTest, WheelKeepsTheThumbOnTheTrack) {
  for (int m = 0; m < 10; ++m) {
    AddNumberedLines(1, "m" + std::to_string(m) + "-");
    for (int k = 0; k < 3; ++k) CopyBounded(windowLines[k], kMessageLineSize, backlogHead->lines[k]);
    lastLineIndex = 2;
    RewriteNewestBacklogEntry();
  }
  ASSERT_TRUE(OpenBacklogView(true));
  ASSERT_EQ(slider.divisions, 9);   // 20 counted lines of 30
  ASSERT_EQ(slider.thumbHeight, 100);
  for (int i = 0; i < 30 && !backlogAtOldest; ++i) {
    Wheel(1);
    EXPECT_LE(slider.position, slider.divisions) << "page " << backlogPage;
    EXPECT_GE(slider.thumbY, slider.top) << "page " << backlogPage;
  }
  EXPECT_EQ(backlogPage, 18);
  EXPECT_EQ(slider.position, 9);
  EXPECT_EQ(slider.thumbY, 89);

  Wheel(-1);
  EXPECT_EQ(backlogPage, 17);
  EXPECT_EQ(slider.position, 8);
  EXPECT_EQ(slider.thumbY, 189);
}

TEST_F(BacklogTest, RightClickAndCloseButton) {
  // The right button closes even while the latch is set.
  AddNumberedLines(3);
  ASSERT_TRUE(OpenBacklogView(false));
  inputLock = true;
  lastInputTime = kit::test::Now();
  Pump(At(400, 400, 2));
  RunBacklogFrame();
  EXPECT_EQ(currentScene, kSceneStory);
  EXPECT_EQ(typeCharIndex, 52);
  EXPECT_EQ(typeLineIndex, 3);

  // The Close button at 1280 x 720: x 1057..1163, y 359..393.
  ASSERT_TRUE(OpenBacklogView(false));
  inputLock = true;
  lastInputTime = kit::test::Now();
  Pump(At(1163, 393, 1));
  RunBacklogFrame();
  EXPECT_EQ(currentScene, kSceneBacklog);   // latched: hover only
  EXPECT_EQ(closeButtonShown, closeButtonOn);
  Pump(At(1164, 393, 0));
  RunBacklogFrame();
  EXPECT_EQ(closeButtonShown, closeButtonOff);
  kit::test::AdvanceClock(101);
  Pump(At(1057, 359, 0));
  RunBacklogFrame();
  EXPECT_FALSE(inputLock);
  Pump(At(1057, 359, 1));
  RunBacklogFrame();
  EXPECT_EQ(currentScene, kSceneStory);
  EXPECT_EQ(typeLineIndex, 3);
}

TEST_F(BacklogTest, SliderDragChoosesThePage) {
  UseScreen(1920, 1080, true);
  AddNumberedLines(10);   // 30 lines: 19 bands of 47
  ASSERT_TRUE(OpenBacklogView(false));

  Pump(At(1300, 500, 1));   // outside the track
  RunBacklogFrame();
  EXPECT_FALSE(slider.dragging);
  EXPECT_EQ(backlogPage, 0);
  Pump(At(1300, 500, 0));   // let go: the drag below is a press begun on the track
  RunBacklogFrame();

  struct Case {
    int y;
    int position;
  };
  for (const Case& c : {Case{989, 1}, Case{942, 1}, Case{941, 2}, Case{989 - 4 * 47 - 20, 5},
                        Case{99, 19}}) {
    SCOPED_TRACE(c.y);
    Pump(At(1380, c.y, 1));
    RunBacklogFrame();
    EXPECT_TRUE(slider.dragging);
    EXPECT_EQ(slider.position, c.position);
    EXPECT_EQ(backlogPage, c.position - 1);
    EXPECT_EQ(slider.thumbY, 989 - c.position * 47);
    EXPECT_EQ(PageLines().back(), "l" + std::to_string(30 - (c.position - 1)));
  }
  // Above the track the thumb sticks to the top and the page stays.
  Pump(At(1380, 40, 1));
  HandleSliderDrag();
  EXPECT_TRUE(slider.dragging);
  EXPECT_EQ(slider.thumbY, 89);
  EXPECT_EQ(slider.position, 19);
  Pump(At(1380, 40, 0));
  RunBacklogFrame();
  EXPECT_FALSE(slider.dragging);
}

// With many pages the bands leave a strip at the top of the track that
// belongs to none (900 units need not divide by the count of bands). A drag
// begun on the thumb, moved up through that strip and above the track, then
// back down with the button still held, follows the press until it is let go,
// at every window size; a press that begins in the strip starts none.
TEST_F(BacklogTest, ADragThroughTheStripAboveTheTopBandFollowsThePress) {
  struct Size {
    int width, height;
    bool full;
  };
  for (const Size size : {Size{960, 540, false}, Size{1280, 720, false}, Size{1920, 1080, true}}) {
    for (const int messages : {13, 61}) {   // 28 bands of 32 units, 49 of 18
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", " +
                   std::to_string(messages) + " messages");
      ResetStory();
      UseScreen(size.width, size.height, size.full);
      AddNumberedLines(messages);
      ASSERT_TRUE(OpenBacklogView(false));
      const int top = ScaleToY(slider.top);
      ASSERT_LT(top, ScaleToY(slider.bottom - slider.divisions * slider.thumbHeight));
      const int x = ScaleToX(slider.x + slider.width / 2);
      const int start = ScaleToY(slider.bottom - slider.thumbHeight / 2);   // on the thumb
      const auto frame = [&](int y, int buttons) {
        Pump(At(x, y, buttons));
        RunBacklogFrame();
      };
      frame(start, 1);
      ASSERT_TRUE(slider.dragging);
      ASSERT_EQ(slider.position, 1);
      int lastPosition = 1;
      bool followed = true;
      for (int y = start - 1; y >= top - 5 && followed; --y) {   // up, past the track's top
        frame(y, 1);
        followed = slider.dragging && slider.position >= lastPosition;
        EXPECT_TRUE(followed) << "moving up, at y " << y;
        lastPosition = slider.position;
      }
      EXPECT_EQ(slider.position, slider.divisions);
      EXPECT_EQ(backlogPage, slider.divisions - 1);
      for (int y = top - 4; y <= start && followed; ++y) {   // and back down, still held
        frame(y, 1);
        followed = slider.dragging && slider.position <= lastPosition;
        EXPECT_TRUE(followed) << "moving down, at y " << y;
        lastPosition = slider.position;
      }
      EXPECT_EQ(slider.position, 1);
      EXPECT_EQ(backlogPage, 0);
      EXPECT_EQ(slider.thumbY, slider.bottom - slider.thumbHeight);
      frame(start, 0);
      EXPECT_FALSE(slider.dragging);
      // A press moved from the thumb straight into the strip takes the thumb
      // to the top band, and back.
      frame(start, 1);
      frame(top, 1);
      EXPECT_TRUE(slider.dragging);
      EXPECT_EQ(slider.position, slider.divisions);
      frame(start, 1);
      EXPECT_EQ(slider.position, 1);
      frame(start, 0);
      EXPECT_FALSE(slider.dragging);
      // A press that begins in the strip (its top and its lowest pixel) is on
      // no band: it starts no drag, and moved down onto the thumb while held
      // it drags nothing either.
      const int stripBottom = ScaleToY(slider.bottom - slider.divisions * slider.thumbHeight) - 1;
      for (const int y : {top, stripBottom}) {
        frame(y, 1);
        EXPECT_FALSE(slider.dragging) << "pressed at y " << y;
        EXPECT_EQ(slider.position, 1) << "pressed at y " << y;
        EXPECT_EQ(backlogPage, 0) << "pressed at y " << y;
        frame(start, 1);
        EXPECT_FALSE(slider.dragging) << "pressed at y " << y;
        EXPECT_EQ(backlogPage, 0) << "pressed at y " << y;
        frame(start, 0);
      }
      EXPECT_EQ(currentScene, kSceneBacklog);
    }
  }
}

// The Close button and the slider act only on a press that begins on them.
// A press begun on the page, where nothing acts, or held in from the story
// (the Log button's), then moved onto the Close button or the track and let
// go there, neither closes the view nor moves the thumb.
TEST_F(BacklogTest, CloseButtonAndSliderActOnlyOnAPressThatBeginsOnThem) {
  using Point = std::pair<int, int>;
  // At 1280 x 720: the Close button x 1057..1163, y 359..393; the track
  // x 912..938, y 59..659; the Log button around (1156, 650).
  const Point close{1100, 375}, track{925, 300}, page{400, 300}, logButton{1156, 650};
  struct Case {
    const char* name;
    Point from, to;
    bool closes, drags;
  };
  const Case cases[] = {
      {"Close, begun on it", close, close, true, false},
      {"Close, begun on the page", page, close, false, false},
      {"Close, held in from the Log button", logButton, close, false, false},
      {"track, begun on it", track, track, false, true},
      {"track, begun on the page", page, track, false, false},
      {"track, held in from the Log button", logButton, track, false, false},
  };
  const auto frame = [](Point at, int buttons, int wheel = 0) {
    Input input = At(at.first, at.second, buttons);
    input.wheel = wheel;
    LoopFrame(input);
    kit::test::AdvanceClock(20);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStory();
    AddNumberedLines(10);   // 30 lines: 19 bands
    if (c.from == logButton) {
      frame(logButton, 1);   // the Log button opens the view; the press goes on
    } else {
      frame(page, 0, 1);   // the wheel opens it
      for (int i = 0; i < 10; ++i) frame(page, 0);
    }
    ASSERT_EQ(currentScene, kSceneBacklog);
    // An ordinary click, held about 150 ms, moved half-way through.
    bool dragged = false;
    for (int i = 0; i < 8 && currentScene == kSceneBacklog; ++i) {
      frame(i < 4 ? c.from : c.to, 1);
      dragged = dragged || backlogPage != 0 || slider.position != 1;
    }
    for (int i = 0; i < 5; ++i) frame(c.to, 0);
    EXPECT_EQ(currentScene == kSceneStory, c.closes);
    EXPECT_EQ(dragged, c.drags);
    if (currentScene != kSceneBacklog) continue;

    // A new press on the Close button then closes the view.
    for (int i = 0; i < 3 && currentScene == kSceneBacklog; ++i) frame(close, 1);
    EXPECT_EQ(currentScene, kSceneStory);
  }
}

TEST_F(BacklogTest, SliderDrawing) {
  UseScreen(1920, 1080, true);
  SetDrawTarget(kBackScreen);
  SetBlendMode(0, 0);
  slider = SliderState{100, 100, 500, 40, 300, 50, 8, 4, false};

  ClearDrawTarget(0);
  currentScene = kSceneBacklog;
  DrawSlider();
  kit::test::Picture screen = kit::test::BackScreen();
  EXPECT_EQ(screen.At(120, 320), kSliderColour);
  EXPECT_EQ(screen.At(120, 200) & 0xFFFFFF, 0u);

  ClearDrawTarget(0);
  currentScene = kSceneConfig;   // the settings screen's font list
  DrawSlider();
  screen = kit::test::BackScreen();
  EXPECT_EQ(screen.At(120, 320), 0xFFFFFFFFu);   // the thumb, filled
  EXPECT_EQ(screen.At(100, 200), 0xFFFFFFFFu);   // the track's outline
  EXPECT_EQ(screen.At(120, 200) & 0xFFFFFF, 0u);
}

}  // namespace
