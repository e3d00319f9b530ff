// Window, frames, clock, input and the test hook.
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/test_hook.h"
#include "kit/winapi.h"
#include "surface.h"
#include "window.h"

namespace {

using kit::test::Frame;

// A started kit in test mode at 320 x 240.
class TestModeKit : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::test::EnableTestMode();
    SetScreenMode(320, 240, 32, 60);
    SetWindowedMode(1);
    ASSERT_EQ(InitLibrary(), 0);
  }
  void TearDown() override {
    EndLibrary();
    kit::test::DisableTestMode();
  }
};

TEST_F(TestModeKit, HookRunsOncePerPumpOnTheVirtualClock) {
  std::vector<std::pair<std::uint64_t, int>> seen;
  kit::test::SetFrameHook([&](Frame& f) { seen.emplace_back(f.index, f.nowMs); });
  EXPECT_EQ(GetMillisecondCounter(), 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  Sleep(30);
  EXPECT_EQ(PumpWindowMessages(), 0);
  WaitMilliseconds(600);
  kit::test::AdvanceClock(5);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, int>>{{0, 0}, {1, 30}, {2, 635}}));
  EXPECT_EQ(GetMillisecondCounter(), 635);
  EXPECT_EQ(kit::test::Now(), 635);
  EXPECT_EQ(kit::test::PumpCount(), 3u);
}

TEST_F(TestModeKit, InjectedInputIsWhatTheGameReads) {
  kit::test::SetFrameHook([](Frame& f) {
    if (f.index != 0) return;
    f.SetMouse(-5, 17);
    f.SetButtons(2);
    f.SetKey(kit::kKeyAt, true);
    f.SetKey(kit::kKeyEscape, true);
    f.AddWheel(3);
    f.AddWheel(-1);
    f.SetWindowActive(false);
  });
  EXPECT_EQ(IsWindowActive(), 1);
  PumpWindowMessages();
  int x = 0, y = 0;
  EXPECT_EQ(GetMousePosition(&x, &y), 0);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 17);
  EXPECT_EQ(GetMouseButtons(), 2);
  EXPECT_EQ(CheckKeyDown(kit::kKeyAt), 1);
  EXPECT_EQ(CheckKeyDown(kit::kKeyEnter), 0);
  char keys[256];
  GetAllKeyStates(keys);
  int down = 0;
  for (char k : keys) down += k;
  EXPECT_EQ(down, 2);
  EXPECT_EQ(keys[kit::kKeyEscape], 1);
  EXPECT_EQ(GetMouseWheelTurns(0), 2);
  EXPECT_EQ(GetMouseWheelTurns(1), 2);
  EXPECT_EQ(GetMouseWheelTurns(1), 0);
  EXPECT_EQ(IsWindowActive(), 0);

  // Input stays as set until the test changes it; the game can move the mouse.
  PumpWindowMessages();
  EXPECT_EQ(GetMouseButtons(), 2);
  SetMousePosition(100, 50);
  GetMousePosition(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
}

TEST_F(TestModeKit, ClicksAndTapsReleaseThemselves) {
  std::vector<int> buttons, enter;
  kit::test::SetFrameHook([&](Frame& f) {
    if (f.index == 1) f.Click(10, 20, 2);
    if (f.index == 1) f.Tap(kit::kKeyEnter, 0);
  });
  for (int i = 0; i < 6; ++i) {
    PumpWindowMessages();
    buttons.push_back(GetMouseButtons());
    enter.push_back(CheckKeyDown(kit::kKeyEnter));
  }
  EXPECT_EQ(buttons, (std::vector<int>{0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(enter, (std::vector<int>{0, 1, 0, 0, 0, 0}));
}

TEST_F(TestModeKit, ClosingTheWindowIsReportedFromThenOn) {
  kit::test::SetFrameHook([](Frame& f) {
    if (f.index == 2) f.CloseWindow();
  });
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_NE(PumpWindowMessages(), 0);
  EXPECT_NE(PumpWindowMessages(), 0);
}

TEST_F(TestModeKit, FlipPresentsTheBackScreen) {
  EXPECT_EQ(kit::test::LastPresentedFrame().width, 0);
  DrawFilledRectangle(10, 10, 50, 40, GetColorValue(255, 0, 0));
  DrawFilledRectangle(100, 0, 320, 240, GetColorValue(0, 0, 255));
  ASSERT_EQ(CallFlipScreen(), 0);
  const kit::test::Picture shown = kit::test::LastPresentedFrame();
  const kit::test::Picture back = kit::test::BackScreen();
  ASSERT_EQ(shown.width, 320);
  ASSERT_EQ(shown.height, 240);
  EXPECT_EQ(shown.pixels, back.pixels);
  EXPECT_EQ(shown.At(20, 20), 0xFFFF0000u);
  EXPECT_EQ(shown.At(200, 100), 0xFF0000FFu);
  EXPECT_EQ(shown.At(5, 5), 0xFF000000u);
  EXPECT_EQ(kit::test::FlipCount(), 1u);

  // Drawing after the flip does not touch what was presented.
  ClearDrawTarget(0);
  EXPECT_EQ(kit::test::LastPresentedFrame().At(20, 20), 0xFFFF0000u);
  EXPECT_EQ(kit::test::BackScreen().At(20, 20), 0xFF000000u);
}

TEST_F(TestModeKit, ScreenModeChangesAfterStartResizeTheBackScreen) {
  ASSERT_EQ(kit::BackScreen().width, 320);
  EXPECT_EQ(SetScreenMode(640, 360, 32, 60), 0);
  EXPECT_EQ(kit::BackScreen().width, 640);
  EXPECT_EQ(kit::BackScreen().height, 360);
  DrawFilledRectangle(600, 300, 640, 360, GetColorValue(0, 255, 0));
  ASSERT_EQ(CallFlipScreen(), 0);
  const auto shown = kit::test::LastPresentedFrame();
  EXPECT_EQ(shown.width, 640);
  EXPECT_EQ(shown.At(639, 359), 0xFF00FF00u);
  EXPECT_EQ(shown.At(0, 0), 0xFF000000u);
  EXPECT_EQ(SetScreenMode(0, 360, 32, 60), -1);
}

TEST(TestModeRestart, InitLibraryTwiceStartsAfresh) {
  kit::test::EnableTestMode();
  SetScreenMode(320, 240, 32, 60);
  ASSERT_EQ(InitLibrary(), 0);
  kit::test::SetFrameHook([](Frame& f) {
    f.SetButtons(1);
    f.SetKey(kit::kKeyEscape, true);
    f.AddWheel(4);
    f.CloseWindow();
  });
  EXPECT_NE(PumpWindowMessages(), 0);
  Sleep(1000);
  EXPECT_EQ(EndLibrary(), 0);
  EXPECT_EQ(EndLibrary(), -1);
  EXPECT_NE(PumpWindowMessages(), 0);  // no window

  kit::test::SetFrameHook(nullptr);
  SetScreenMode(200, 100, 32, 60);
  ASSERT_EQ(InitLibrary(), 0);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(kit::test::PumpCount(), 1u);
  EXPECT_EQ(GetMouseButtons(), 0);
  EXPECT_EQ(CheckKeyDown(kit::kKeyEscape), 0);
  EXPECT_EQ(GetMouseWheelTurns(1), 0);
  EXPECT_GE(GetMillisecondCounter(), 1000);  // the clock never runs backwards
  EXPECT_EQ(kit::BackScreen().width, 200);
  EXPECT_EQ(CallFlipScreen(), 0);
  EXPECT_EQ(kit::test::LastPresentedFrame().height, 100);
  EXPECT_EQ(EndLibrary(), 0);
  kit::test::DisableTestMode();
}

TEST(TestModeSettings, WindowInfoReflectsTheSetters) {
  kit::test::EnableTestMode();
  SetScreenMode(480, 270, 32, 60);
  SetWindowedMode(0);
  // "テスト" in Shift-JIS.
  SetMainWindowTitle("\x83\x65\x83\x58\x83\x67");
  ASSERT_EQ(InitLibrary(), 0);
  SetWindowResizable(1, 1);
  SetMouseCursorVisible(0);
  EXPECT_EQ(SetDrawSamplingMode(1), 0);
  EXPECT_EQ(SetDrawSamplingMode(7), -1);
  const auto info = kit::test::Window();
  EXPECT_TRUE(info.running);
  EXPECT_EQ(info.width, 480);
  EXPECT_FALSE(info.windowed);
  EXPECT_TRUE(info.titleSet);
  EXPECT_EQ(info.titleUtf8, "テスト");
  EXPECT_TRUE(info.resizable);
  EXPECT_FALSE(info.cursorVisible);
  EXPECT_EQ(info.samplingMode, 1);
  EndLibrary();
  SetMouseCursorVisible(1);
  SetWindowedMode(1);
  kit::test::DisableTestMode();
}

// ---------------------------------------------------------------------------
// Letterbox and the real (SDL) presentation path.

TEST(Letterbox, FitsThePictureAndMapsPointsBothWays) {
  struct Case {
    int areaW, areaH, picW, picH;
    kit::Rect box;
  } cases[] = {
      {1280, 720, 1280, 720, {0, 0, 1280, 720}},
      {1000, 1000, 640, 480, {0, 125, 1000, 750}},   // bars above and below
      {1920, 1080, 960, 720, {240, 0, 1440, 1080}},  // bars left and right
  };
  for (const auto& c : cases) {
    const kit::Rect r = kit::LetterboxRect(c.areaW, c.areaH, c.picW, c.picH);
    EXPECT_EQ(r.x, c.box.x);
    EXPECT_EQ(r.y, c.box.y);
    EXPECT_EQ(r.w, c.box.w);
    EXPECT_EQ(r.h, c.box.h);
  }
  const kit::Rect box = kit::LetterboxRect(1000, 1000, 640, 480);
  int x = 0, y = 0;
  kit::AreaToPicture(box, 640, 480, 500, 125, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 0);
  kit::AreaToPicture(box, 640, 480, 999, 874, &x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  kit::AreaToPicture(box, 640, 480, 0, 124, &x, &y);  // in the bar above: outside the picture
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1);
  for (int px : {0, 1, 319, 639}) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    kit::PictureToArea(box, 640, 480, px, px % 480, &ax, &ay);
    kit::AreaToPicture(box, 640, 480, ax, ay, &bx, &by);
    EXPECT_EQ(bx, px);
    EXPECT_EQ(by, px % 480);
  }
}

// The real clock and SDL input, through the dummy video driver.
class RealKit : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenMode(640, 480, 32, 60);
    SetWindowedMode(1);
    ASSERT_EQ(InitLibrary(), 0);
  }
  void TearDown() override { EndLibrary(); }
};

TEST_F(RealKit, MousePositionsAreBackScreenPixelsWhateverTheWindowSize) {
  SDL_Window* window = kit::MainWindow();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 1000, 1000);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  ASSERT_EQ(w, 1000);
  SDL_WarpMouseInWindow(window, 500, 125);
  PumpWindowMessages();
  int x = 0, y = 0;
  ASSERT_EQ(GetMousePosition(&x, &y), 0);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 0);
  SetMousePosition(639, 479);
  PumpWindowMessages();
  GetMousePosition(&x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
}

TEST_F(RealKit, AClickReleasedBetweenTwoPumpsIsSeenForOneFrame) {
  auto push = [](Uint32 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(kit::MainWindow());
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
  };
  push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  push(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  push(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(GetMouseButtons(), 3);
  EXPECT_EQ(GetMouseButtons(), 3);  // until the next pump
  EXPECT_EQ(PumpWindowMessages(), 0);
  EXPECT_EQ(GetMouseButtons(), 0);
}

// A press arriving at any point of a frame, or a chord whose events are
// spread over two frames: every read in one frame sees it down, no read in any
// other frame does, and that frame is the one under way when the event that
// makes the press arrives, unless a read has already passed it. The reads
// follow the game's order in the story, the backlog view, the title and the
// settings screen.
TEST_F(RealKit, ATapIsSeenByEveryReadOfOneFrameWhereverItArrives) {
  enum Step { kPump, kPosition, kButtons, kEnter, kKeys, kWheel };
  struct Order {
    const char* name;
    std::vector<Step> steps;
  };
  const Order orders[] = {
      // Cursor, window buttons, a press on a button, the input latch (buttons,
      // Enter, wheel), the key buffer, the choice rows.
      {"story", {kPump, kPosition, kButtons, kButtons, kButtons, kEnter, kWheel, kKeys, kButtons}},
      // Cursor, key buffer, buttons, the slider (press, position, drag), the
      // latch (Enter, wheel), the Close button's wheel read.
      {"backlog",
       {kPump, kPosition, kKeys, kButtons, kButtons, kPosition, kButtons, kEnter, kWheel, kWheel}},
      // Key buffer, the focus keys' wheel read, cursor, the items.
      {"title", {kPump, kKeys, kWheel, kPosition, kButtons}},
      // Cursor, key buffer, the slider, the latch, the right button, a control.
      {"settings", {kPump, kPosition, kKeys, kButtons, kButtons, kButtons, kButtons}},
  };
  // An event: a key (SDL scancode) or, with `button`, the left mouse button.
  struct Event {
    bool down;
    SDL_Scancode key;
    bool button = false;
  };
  const Event buttonDown{true, SDL_SCANCODE_UNKNOWN, true}, buttonUp{false, SDL_SCANCODE_UNKNOWN, true};
  const auto dn = [](SDL_Scancode s) { return Event{true, s}; };
  const auto up = [](SDL_Scancode s) { return Event{false, s}; };
  const SDL_Scancode lshift = SDL_SCANCODE_LSHIFT, rshift = SDL_SCANCODE_RSHIFT,
                     two = SDL_SCANCODE_2;
  struct Press {
    const char* name;
    std::vector<Event> events;
    int madeBy;              // the event that makes the press (-1: no press is seen)
    bool spread;             // each event at its own point of two frames, else all at one
    std::vector<int> codes;  // keys seen down together (none: the left button)
  };
  const Press presses[] = {
      {"left button tap", {buttonDown, buttonUp}, 0, false, {}},
      {"Enter tap", {dn(SDL_SCANCODE_RETURN), up(SDL_SCANCODE_RETURN)}, 0, false, {kit::kKeyEnter}},
      {"Shift+S", {dn(lshift), dn(SDL_SCANCODE_S), up(SDL_SCANCODE_S), up(lshift)}, 1, false,
       {kit::kKeyS, kit::kKeyLeftShift}},
      // '@' typed as Shift+2, as a quick typist's keys come.
      {"'@': Shift, 2, 2 up, Shift up", {dn(lshift), dn(two), up(two), up(lshift)}, 1, true, {kit::kKeyAt}},
      {"'@': Shift, 2, Shift up, 2 up", {dn(rshift), dn(two), up(rshift), up(two)}, 1, true, {kit::kKeyAt}},
      // A 2 pressed without Shift is no '@'.
      {"2 alone", {dn(two), up(two)}, -1, true, {kit::kKeyAt}},
      {"2, then Shift", {dn(two), dn(lshift), up(two), up(lshift)}, -1, true, {kit::kKeyAt}},
  };
  // Each event as SDL sends it: a key event carries the modifiers held then.
  const auto push = [](const Event& e, Uint16& mod) {
    const Uint32 window = SDL_GetWindowID(kit::MainWindow());
    SDL_Event event{};
    if (e.button) {
      event.type = e.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.windowID = window;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = e.down ? SDL_PRESSED : SDL_RELEASED;
    } else {
      const Uint16 bit = e.key == SDL_SCANCODE_LSHIFT ? KMOD_LSHIFT
                         : e.key == SDL_SCANCODE_RSHIFT ? KMOD_RSHIFT
                                                         : 0;
      mod = static_cast<Uint16>(e.down ? mod | bit : mod & ~bit);
      event.type = e.down ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.windowID = window;
      event.key.state = e.down ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = e.key;
      event.key.keysym.sym = SDL_GetKeyFromScancode(e.key);
      event.key.keysym.mod = mod;
    }
    return SDL_PushEvent(&event) == 1;
  };
  std::vector<std::string> failures;
  int cases = 0;
  for (const Order& order : orders) {
    const std::size_t points = order.steps.size() + 1;  // before each step, and after the last
    for (const Press& press : presses) {
      const auto reads = [&](Step step) {
        return press.codes.empty() ? step == kButtons : step == kEnter || step == kKeys;
      };
      // The frame whose reads see a press arriving at `point` (frame * points + step).
      const auto frameSeen = [&](std::size_t point) {
        const std::size_t frame = point / points, at = point % points;
        bool readBefore = false;
        for (std::size_t i = 1; i < at; ++i) readBefore = readBefore || reads(order.steps[i]);
        return static_cast<int>(frame) + (readBefore ? 1 : 0);
      };
      // Every placement of the events at points in order: over two frames when
      // spread, else all together somewhere in the first.
      std::vector<std::size_t> at(press.events.size(), 0);
      const std::size_t lastPoint = press.spread ? 2 * points - 1 : points - 1;
      for (bool more = true; more;) {
        ++cases;
        PumpWindowMessages();  // nothing left over from the case before
        GetMouseButtons();
        CheckKeyDown(kit::kKeyEnter);
        PumpWindowMessages();
        const int expectedFrame = press.madeBy < 0 ? -1 : frameSeen(at[press.madeBy]);
        Uint16 mod = 0;
        std::size_t next = 0;
        std::string seen, expected;
        for (int frame = 0; frame < 4; ++frame) {
          for (std::size_t i = 0; i < points; ++i) {
            while (next < at.size() && at[next] == frame * points + i) {
              if (!push(press.events[next++], mod)) failures.push_back("push failed");
            }
            if (i == order.steps.size()) break;
            const Step step = order.steps[i];
            bool down = false;
            char keys[256] = {};
            switch (step) {
              case kPump: EXPECT_EQ(PumpWindowMessages(), 0); break;
              case kPosition: GetMousePosition(nullptr, nullptr); break;
              case kButtons: down = (GetMouseButtons() & 1) != 0; break;
              case kEnter:
                // The live Enter read; for another key, a read of that key at this point.
                down = true;
                for (const int code : press.codes) down = CheckKeyDown(code) == 1 && down;
                break;
              case kKeys:
                GetAllKeyStates(keys);
                down = true;
                for (const int code : press.codes) down = keys[code] == 1 && down;
                break;
              case kWheel: GetMouseWheelTurns(1); break;
            }
            if (!reads(step)) continue;
            seen += down ? 'D' : '-';
            expected += frame == expectedFrame ? 'D' : '-';
          }
          seen += '|';
          expected += '|';
        }
        if (seen != expected) {
          std::string where;
          for (std::size_t e = 0; e < at.size(); ++e) {
            where += " " + std::to_string(at[e] / points) + ":" + std::to_string(at[e] % points);
          }
          failures.push_back(std::string(order.name) + ", " + press.name + ", events at (frame:step)" +
                             where + ": seen " + seen + ", expected " + expected);
        }
        // The next placement (non-decreasing points).
        std::size_t k = at.size();
        while (k > 0 && at[k - 1] == lastPoint) --k;
        if (k == 0) {
          more = false;
        } else if (press.spread) {
          const std::size_t v = at[k - 1] + 1;
          for (std::size_t j = k - 1; j < at.size(); ++j) at[j] = v;
        } else {
          const std::size_t v = at[0] + 1;
          for (std::size_t& a : at) a = v;
        }
      }
    }
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " cases failed, first: "
                                << (failures.empty() ? "" : failures.front())
                                << (failures.size() > 1 ? "\n" + failures[failures.size() / 2] : "")
                                << (failures.size() > 2 ? "\n" + failures.back() : "");
}

// '@' typed as Shift+2 and held: the keys' events come as SDL sends them and
// SDL's own key state (which pushed events do not move) is set with them, as
// the keyboard would. Each frame: its key changes ("S+" Shift down, "2-" 2
// up), then the game's read of the key buffer; what the reads report for '@'.
// One press of 2 with Shift is '@' from its first frame to the one it is let
// go in, whatever Shift does meanwhile, so the game acts on it once.
TEST_F(RealKit, AShiftedTwoHeldIsOneAtPressUntilTwoIsLetGo) {
  struct Case {
    const char* name;
    std::vector<std::string> frames;
    std::string expected;
  };
  const Case cases[] = {
      {"held, Shift let go and pressed again", {"S+2+", "", "S-", "", "S+", "", "2-", "S-"}, "DDDDDD--"},
      {"2 up first", {"S+", "2+", "2-", "S-"}, "-D--"},
      {"2 pressed twice with Shift", {"S+", "2+", "2-", "2+", "2-", "S-"}, "-D-D--"},
      {"Shift pressed after 2", {"2+", "S+", "", "2-S-"}, "----"},
  };
  Uint8* live = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Uint16 mod = 0;
    std::string seen;
    for (const std::string& changes : c.frames) {
      for (std::size_t i = 0; i + 1 < changes.size(); i += 2) {
        const bool shift = changes[i] == 'S', down = changes[i + 1] == '+';
        const SDL_Scancode key = shift ? SDL_SCANCODE_LSHIFT : SDL_SCANCODE_2;
        if (shift) mod = down ? KMOD_LSHIFT : KMOD_NONE;
        live[key] = down ? 1 : 0;
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(kit::MainWindow());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
      }
      PumpWindowMessages();
      char keys[256] = {};
      GetAllKeyStates(keys);
      seen += keys[kit::kKeyAt] == 1 ? 'D' : '-';
    }
    EXPECT_EQ(seen, c.expected);
    SDL_ResetKeyboard();
    PumpWindowMessages();
    PumpWindowMessages();
  }
}

// Where the live state takes part, which pushed events cannot show (they move
// nothing of SDL's own button state): a press is counted once whether it
// reaches the reads through the latch or through the live state, and two
// presses count twice. Each frame: 'p' a press arrives, 'D' a read with the
// button held, 'U' a read with it up; what the reads report.
TEST(PressLatch, EachPressIsReportedAsOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> frames;
  };
  const Case cases[] = {
      {"a tap before the frame's first read", {{"pUU", "DD"}, {"U", "-"}}},
      {"a tap after it waits for the next frame", {{"UpU", "--"}, {"UU", "DD"}, {"U", "-"}}},
      {"a press found held after it, let go in the frame",
       {{"UpDU", "-DD"}, {"U", "-"}, {"U", "-"}}},
      {"a press held on", {{"pDD", "DD"}, {"D", "D"}, {"U", "-"}}},
      {"let go and pressed again between reads", {{"DpU", "D-"}, {"U", "D"}, {"U", "-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::PressLatch<1> latch;
    for (const auto& [events, expected] : c.frames) {
      latch.NextFrame();
      std::string seen;
      for (const char e : events) {
        if (e == 'p') {
          latch.Press(0);
        } else {
          seen += latch.Read(std::bitset<1>(e == 'D' ? 1 : 0)).any() ? 'D' : '-';
        }
      }
      EXPECT_EQ(seen, expected) << events;
    }
  }
}

TEST_F(RealKit, ThePresentDrawsTheBackScreenLetterboxed) {
  SDL_SetWindowSize(kit::MainWindow(), 1280, 1280);
  DrawFilledRectangle(0, 0, 640, 480, GetColorValue(0, 0, 255));
  DrawFilledRectangle(0, 0, 320, 240, GetColorValue(255, 255, 0));
  ASSERT_TRUE(kit::RenderBackScreen());
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(kit::MainRenderer(), &outW, &outH);
  ASSERT_EQ(outW, 1280);
  ASSERT_EQ(outH, 1280);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(outW) * outH);
  ASSERT_EQ(SDL_RenderReadPixels(kit::MainRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), outW * 4), 0);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * outW + x] | 0xFF000000u; };
  // 640 x 480 doubled is 1280 x 960, 160 pixels of bar above and below.
  EXPECT_EQ(at(640, 100), 0xFF000000u);
  EXPECT_EQ(at(100, 200), 0xFFFFFF00u);
  EXPECT_EQ(at(1000, 1000), 0xFF0000FFu);
  EXPECT_EQ(at(640, 1200), 0xFF000000u);
  EXPECT_EQ(CallFlipScreen(), 0);
}

TEST_F(RealKit, WaitingTakesRealTime) {
  const int start = GetMillisecondCounter();
  EXPECT_EQ(WaitMilliseconds(20), 0);
  EXPECT_GE(GetMillisecondCounter() - start, 20);
  EXPECT_EQ(PumpWindowMessages(), 0);
}

// ---------------------------------------------------------------------------
// Keyboard mapping.

TEST(KeyMapping, SdlKeysBecomeTheGamesScanCodes) {
  struct Case {
    std::vector<SDL_Scancode> down;
    bool japaneseLayout;
    bool shiftedTwo;  // a 2 pressed with Shift is down
    std::vector<int> codes;
  } cases[] = {
      {{SDL_SCANCODE_ESCAPE}, false, false, {0x01}},
      {{SDL_SCANCODE_RETURN}, false, false, {0x1C}},
      {{SDL_SCANCODE_KP_ENTER}, false, false, {0x9C}},
      {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}, false, false, {0x1D, 0x9D}},
      {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_S}, false, false, {0x1F, 0x2A}},
      {{SDL_SCANCODE_E, SDL_SCANCODE_A, SDL_SCANCODE_M}, false, false, {0x12, 0x1E, 0x32}},
      {{SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, false, false, {0xC8, 0xCB}},
      {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN}, false, false, {0xCD, 0xD0}},
      // '@' on a US layout is a 2 pressed with Shift, also once Shift is let go.
      {{SDL_SCANCODE_RSHIFT, SDL_SCANCODE_2}, false, true, {0x03, 0x36, 0x91}},
      {{SDL_SCANCODE_2}, false, true, {0x03, 0x91}},
      {{SDL_SCANCODE_2}, false, false, {0x03}},
      {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_2}, false, false, {0x03, 0x2A}},  // Shift after 2
      {{SDL_SCANCODE_LEFTBRACKET}, false, false, {0x1A}},
      // On a Japanese layout the key right of P types '@' and reports 0x91;
      // Shift+2 is no '@' there.
      {{SDL_SCANCODE_LEFTBRACKET}, true, false, {0x91}},
      {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_2}, true, true, {0x03, 0x2A}},
  };
  for (const auto& c : cases) {
    std::vector<Uint8> sdl(SDL_NUM_SCANCODES, 0);
    for (SDL_Scancode s : c.down) sdl[s] = 1;
    kit::KeyLayout layout;
    if (c.japaneseLayout) {
      layout.at = SDL_SCANCODE_LEFTBRACKET;
      layout.circumflex = SDL_SCANCODE_EQUALS;
      layout.colon = SDL_SCANCODE_APOSTROPHE;
    }
    unsigned char out[256];
    kit::MapKeyboardState(sdl.data(), SDL_NUM_SCANCODES, layout, c.shiftedTwo, out);
    std::vector<int> codes;
    for (int i = 0; i < 256; ++i) {
      if (out[i]) codes.push_back(i);
    }
    EXPECT_EQ(codes, c.codes) << "first key " << SDL_GetScancodeName(c.down[0]);
  }
}

}  // namespace
