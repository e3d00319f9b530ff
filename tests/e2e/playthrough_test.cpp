// A scripted player runs the whole game in-process on the demo content:
// start-up, the title's Start, the opening movie, the demo route with clicks,
// the choice, the backlog, hiding the window, a screenshot, auto mode, Ctrl
// skipping, the quick return with '@' and back, the ending movie and the
// title again.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "choices.h"
#include "content_builder.h"
#include "demo_content.h"
#include "game_fixture.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "story_input.h"

namespace {

namespace fs = std::filesystem;

// Window of 1280 x 720 (the settings row's size 1, the start question
// answered No): authored coordinates times 2/3.
constexpr int kStartX = 1498 * 2 / 3, kStartY = 527 * 2 / 3;   // the title's Start item
constexpr int kChoiceX = 900, kChoiceY = 250;                    // choice row 1 (window pixels)
constexpr int kCloseX = 1666 * 2 / 3, kCloseY = 565 * 2 / 3;     // the backlog view's Close button
constexpr int kRestX = 700, kRestY = 450;                        // outside the guard box

struct Colour {
  int r, g, b;
};
Colour At(const kit::test::Picture& p, int x, int y) {
  const std::uint32_t v = p.At(x, y);
  return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}
bool Near(Colour a, Colour b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

struct PlayOptions {
  bool extras = true;   // backlog, hide, screenshot, auto mode, quick return
};

struct PlayResult {
  std::set<int> scenes;
  bool endedByPlayer = false;
  bool choseRoute = false;
  bool quickReturned = false;
  bool resumed = false;
  bool titleChecked = false, titleLooksRight = false;
  bool centreChecked = false, centreLooksWhite = false;
  Colour centreSeen{};
  int maxLine = 0;
};

class Player {
 public:
  explicit Player(const PlayOptions& options) : options_(options) {
    // Ctrl skips the sky and memory scenes and the cockpit battle; the
    // centre-mode scene between them is clicked through.
    const std::vector<std::string> maf = make_content::RouteScript("maf");
    auto find = [&](const std::string& text) {
      for (std::size_t i = 0; i < maf.size(); ++i)
        if (maf[i].find(text) != std::string::npos) return static_cast<int>(i);
      return -1;
    };
    skipFrom_ = find("@@back,./back/sky.jpg,pout");
    centreLine_ = find(",center");
    cockpitLine_ = find("@@back,./back/cockpit.jpg");
    armourOffLine_ = find("@@armerOff");
  }
  PlayResult result;

  void Frame(kit::test::Frame& f) {
    const int scene = currentScene;
    result.scenes.insert(scene);
    if (scene != lastScene_) {
      sceneFrames_ = 0;
      lastScene_ = scene;
    }
    ++sceneFrames_;
    if (result.endedByPlayer) {
      f.CloseWindow();
      return;
    }
    f.SetMouse(kRestX, kRestY);
    switch (scene) {
      case 0: Title(f); break;
      case 1: Story(f); break;
      case 2:
        if (sceneFrames_ % 20 == 10) f.Click(kCloseX, kCloseY);
        break;
      case 11:
        sawEnding_ = true;
        [[fallthrough]];
      case 12:
        if (sceneFrames_ % 40 == 20) f.Click(kRestX, kRestY);
        break;
      default:
        // Any other screen: leave it.
        if (sceneFrames_ % 30 == 15) f.Tap(kit::kKeyEscape);
        break;
    }
  }

 private:
  void Title(kit::test::Frame& f) {
    if (sawEnding_) {
      result.endedByPlayer = true;
      f.CloseWindow();
      return;
    }
    if (sceneFrames_ == 8 && !result.titleChecked && kit::test::FlipCount() > 0) {
      result.titleChecked = true;
      const kit::test::Picture shot = kit::test::LastPresentedFrame();
      if (shot.width == 1280 && shot.height == 720) {
        // Lower left: the background's lower gradient; the Start item: a
        // blue (off) or cyan (over) button.
        const Colour back = At(shot, 20, 700);
        const Colour start = At(shot, kStartX - 200, kStartY + 12);
        result.titleLooksRight = Near(back, {146, 79, 119}, 40) && start.b > start.r + 40;
      }
    }
    if (result.quickReturned && !result.resumed) {
      // A short press: held on into the story, '@' would leave it again.
      if (sceneFrames_ % 40 == 20) f.Tap(kit::kKeyAt, 0);
      return;
    }
    if (sceneFrames_ % 40 == 20) {
      f.SetMouse(kStartX, kStartY);
      f.Click(kStartX, kStartY);
    }
  }

  void Story(kit::test::Frame& f) {
    const int line = scriptState.currentLine;
    if (result.quickReturned) result.resumed = true;
    result.maxLine = std::max(result.maxLine, line);
    ++storyFrames_;
    const bool skipPart = (line >= skipFrom_ && line < centreLine_ - 1) ||
                          (line >= cockpitLine_ && line < armourOffLine_);
    f.SetKey(kit::kKeyLeftCtrl, skipPart && !windowHiddenByUs_);

    if (centreMode && centreWhite && !result.centreChecked && ++centreFrames_ == 40) {
      result.centreChecked = true;
      const kit::test::Picture shot = kit::test::LastPresentedFrame();
      if (shot.width == 1280) {
        result.centreSeen = At(shot, 640, 120);
        result.centreLooksWhite = Near(result.centreSeen, {255, 255, 255}, 12);
      }
    }
    if (choicePending) {
      if (storyFrames_ % 20 == 10) {
        f.SetMouse(kChoiceX, kChoiceY);
        f.Click(kChoiceX, kChoiceY);
        result.choseRoute = true;
      }
      return;
    }
    if (options_.extras && !skipPart) {
      if (line >= 8 && step_ == 0) {   // backlog by the wheel
        f.AddWheel(1);
        step_ = 1;
        return;
      }
      if (line >= 16 && step_ == 1) {   // hide the window, then show it again
        f.SetButtons(2);
        step_ = 2;
        windowHiddenByUs_ = true;
        return;
      }
      if (step_ == 2) {
        f.SetButtons(0);
        step_ = 3;
        return;
      }
      if (step_ == 3 && storyFrames_ % 30 == 0) {
        f.Click(kRestX, kRestY);
        windowHiddenByUs_ = false;
        step_ = 4;
        return;
      }
      if (line >= 22 && step_ == 4) {   // screenshot
        f.SetKey(kit::kKeyLeftShift, true);
        f.Tap(kit::kKeyS, 3);
        step_ = 5;
        return;
      }
      if (step_ == 5) {
        f.SetKey(kit::kKeyLeftShift, false);
        step_ = 6;
      }
      if (line >= 25 && step_ == 6) {   // auto mode on for a while
        f.Tap(0x1E);
        step_ = 7;
        return;
      }
      if (line >= 29 && step_ == 7) {
        f.Tap(0x1E);
        step_ = 8;
        return;
      }
      if (line >= 45 && step_ == 8) {   // quick return to the title, then back
        f.Tap(kit::kKeyAt);
        result.quickReturned = true;
        step_ = 9;
        return;
      }
    }
    // The first centre-mode message stays until it has been checked.
    if (centreMode && !result.centreChecked) return;
    if (storyFrames_ % 25 == 0) f.Click(kRestX, kRestY, 1);
  }

  PlayOptions options_;
  int skipFrom_ = 0, centreLine_ = 0, cockpitLine_ = 0, armourOffLine_ = 0;
  int lastScene_ = -1;
  int sceneFrames_ = 0;
  int storyFrames_ = 0;
  int centreFrames_ = 0;
  int step_ = 0;
  bool sawEnding_ = false;
  bool windowHiddenByUs_ = false;
};

PlayResult Play(const game_fixture::GameDir& dir, const PlayOptions& options) {
  Player player(options);
  game_fixture::RunOptions run;
  run.messageBoxAnswer = IDNO;
  run.maxFrames = 15000;
  run.hook = [&player](kit::test::Frame& f) { player.Frame(f); };
  game_fixture::RunGame(dir, run);
  return player.result;
}

long long CgFlagSum(const game_fixture::GameDir& dir) {
  return dir.QueryInt(
      "SELECT SUM(flg1 + flg2 + flg3 + flg4 + flg5 + flg6 + flg7 + flg8 + flg9 + flg10) "
      "FROM T_CG WHERE cg_id BETWEEN 0 AND 12");
}

void ExpectRouteFinished(const game_fixture::GameDir& dir, const PlayResult& r) {
  EXPECT_TRUE(r.endedByPlayer) << "the route did not reach the title after the ending; furthest line "
                               << r.maxLine;
  EXPECT_TRUE(r.choseRoute);
  EXPECT_TRUE(r.scenes.count(12)) << "no opening movie";
  EXPECT_TRUE(r.scenes.count(11)) << "no ending movie";
  EXPECT_EQ(CgFlagSum(dir), 130) << "the route's end unlocks every gallery flag";
  EXPECT_FALSE(fs::exists(dir.File("errors.txt"))) << dir.ReadFile("errors.txt");
  EXPECT_FALSE(endedByScriptError);
}

TEST(Playthrough, WholeDemoRouteOnArchivedContent) {
  std::string error;
  const fs::path& content = e2e::DemoContent(false, &error);
  ASSERT_FALSE(content.empty()) << error;
  game_fixture::GameDir dir("e2e_archive_run");
  ASSERT_TRUE(e2e::CopyContentInto(content, dir));

  const PlayResult r = Play(dir, {});
  ExpectRouteFinished(dir, r);
  EXPECT_TRUE(r.scenes.count(2)) << "the wheel did not open the backlog";
  EXPECT_TRUE(r.quickReturned && r.resumed) << "'@' on the title did not lead back into the story";
  EXPECT_TRUE(fs::exists(dir.File("saved_screen/SS_01.png")));
  EXPECT_TRUE(r.titleChecked && r.titleLooksRight) << "title frame differs from the title pictures";
  EXPECT_TRUE(r.centreChecked && r.centreLooksWhite) << "centre mode did not show the white background: checked " << r.centreChecked
      << ", colour " << r.centreSeen.r << "," << r.centreSeen.g << "," << r.centreSeen.b;
  // The "@@cg" lines set their own flag columns too.
  EXPECT_EQ(dir.QueryInt("SELECT flg1 FROM T_CG WHERE name = 'sortie'"), 1);
}

TEST(Playthrough, DemoRouteOnPlainFolders) {
  std::string error;
  const fs::path& content = e2e::DemoContent(true, &error);
  ASSERT_FALSE(content.empty()) << error;
  game_fixture::GameDir dir("e2e_plain_run");
  ASSERT_TRUE(e2e::CopyContentInto(content, dir));

  PlayOptions options;
  options.extras = false;
  const PlayResult r = Play(dir, options);
  ExpectRouteFinished(dir, r);
}

}  // namespace
