// The cockpit after the window size is changed on the settings screen: whole
// runs on the demo content, driven through the title, the story's window
// buttons and the settings screen at whatever size is in force.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cockpit.h"
#include "demo_content.h"
#include "game_fixture.h"
#include "kit/test_hook.h"
#include "kit/winapi.h"
#include "main_loop.h"
#include "settings.h"
#include "small_route.h"
#include "story_input.h"

namespace {

using kit::test::Frame;

// Base (1920 x 1080) points of the controls used, clicked at the size in force.
struct BasePoint {
  int x, y;
};
constexpr BasePoint kRest = {1050, 675};          // the story, outside the guard box
constexpr BasePoint kStartItem = {1498, 527};     // the title's Start
constexpr BasePoint kSaveButton = {1553, 864};    // the message window's Save, Load and Config
constexpr BasePoint kLoadButton = {1553, 920};
constexpr BasePoint kConfigButton = {1784, 920};
constexpr BasePoint kPlaceOne = {450, 195};       // place 1 of the save and load screens
constexpr BasePoint kSaveExit = {960, 1065};
constexpr BasePoint kSettingsExit = {960, 1060};

void ClickAt(Frame& f, BasePoint p, int holdFrames = 2) { f.Click(ScaleToX(p.x), ScaleToY(p.y), holdFrames); }

std::uint64_t Digest(const kit::test::Picture& picture) {
  const std::string_view bytes(reinterpret_cast<const char*>(picture.pixels.data()),
                               picture.pixels.size() * sizeof picture.pixels[0]);
  return std::hash<std::string_view>{}(bytes) ^ static_cast<std::uint64_t>(picture.width) << 48;
}

struct StartUp {
  std::vector<Scene> scenes;
  std::vector<std::uint64_t> frames;   // digests of the frames shown while the start-up ran
  int width = 0, height = 0;           // the window when it ran
};

// Start, Save into place 1, Load it (the cockpit pictures are loaded at the
// size in force), the settings screen with `sizeControl` clicked there (none
// for {0, 0}) and left by its Exit, then the click that reaches "@@armerOn".
StartUp PlayToTheStartUp(const game_fixture::GameDir& dir, int messageBoxAnswer, BasePoint sizeControl) {
  enum Stage { kPlaying, kSaving, kSaved, kLoading, kLoaded, kSettings, kBack, kStartUp, kDone };
  StartUp seen;
  Stage stage = kPlaying;
  int sceneFrames = 0, standbyFrames = 0;
  game_fixture::RunOptions run;
  run.messageBoxAnswer = messageBoxAnswer;
  run.maxFrames = 6000;
  run.hook = [&](Frame& f) {
    if (seen.scenes.empty() || seen.scenes.back() != currentScene) {
      seen.scenes.push_back(currentScene);
      sceneFrames = 0;
    }
    ++sceneFrames;
    f.SetMouse(ScaleToX(kRest.x), ScaleToY(kRest.y));
    const bool ready = sceneFrames > 20 && !inputLock;
    switch (currentScene) {
      case kSceneTitle:
        if (sceneFrames == 8) ClickAt(f, kStartItem);
        return;
      case kSceneSave:
        if (sceneFrames == 4) ClickAt(f, kPlaceOne);
        if (sceneFrames == 10) ClickAt(f, kSaveExit);
        stage = kSaved;
        return;
      case kSceneLoad:
        if (sceneFrames == 4) ClickAt(f, kPlaceOne);
        stage = kLoaded;
        return;
      case kSceneConfig:
        if (sceneFrames == 6 && sizeControl.x != 0) ClickAt(f, sizeControl);
        if (sceneFrames == 14) ClickAt(f, kSettingsExit);
        stage = kBack;
        return;
      case kSceneStory:
        break;
      default:
        f.CloseWindow();
        return;
    }
    switch (stage) {
      case kPlaying:
        if (e2e::MessageWaiting() && ready) {
          ClickAt(f, kSaveButton);
          stage = kSaving;
        } else {
          e2e::ClickOnInStory(f, sceneFrames);
        }
        return;
      case kSaved:
        if (ready) {
          ClickAt(f, kLoadButton);
          stage = kLoading;
        }
        return;
      case kLoaded:
        if (ready && e2e::MessageWaiting()) {
          ClickAt(f, kConfigButton);
          stage = kSettings;
        }
        return;
      case kBack:
        if (ready && e2e::MessageWaiting()) {
          ClickAt(f, kRest);
          stage = kStartUp;
        }
        return;
      case kStartUp:
        // Each frame presented from the one that ran "@@armerOn" until the
        // start-up has ended.
        if (!armourHudOn) return;
        seen.frames.push_back(Digest(kit::test::LastPresentedFrame()));
        seen.width = screenWidth;
        seen.height = screenHeight;
        if (battleState.standbyDone && ++standbyFrames == 5) stage = kDone;
        return;
      default:
        f.CloseWindow();
        return;
    }
  };
  game_fixture::RunGame(dir, run);
  return seen;
}

// A load, a size change on the settings screen, then "@@armerOn": the
// start-up shows frame by frame what a run at that size from the start shows
// after the same load and a visit to the settings screen.
TEST(CockpitSize, TheStartUpAfterASizeChangeShowsWhatARunAtThatSizeShows) {
  std::string error;
  const std::filesystem::path& content = e2e::DemoContent(false, &error);
  ASSERT_FALSE(content.empty()) << error;
  const std::vector<std::string> script = {"@@back,./back/hangar.jpg", "@@message,one", "@@armerOn",
                                           "@@message,two", "@@end"};
  struct Case {
    const char* name;
    BasePoint control;      // the size control clicked in the 1280 x 720 run
    int storedSize;         // the stored size of the run at that size from the start
    int messageBoxAnswer;   // and its answer to the start's question
    int width, height;
  };
  const Case cases[] = {
      {"960 x 540", {504, 218}, 2, IDNO, 960, 540},
      {"full screen", {773, 218}, 3, IDYES, 1920, 1080},
  };
  const auto play = [&](int storedSize, int answer, BasePoint control) {
    game_fixture::GameDir dir("e2e_cockpit_size");
    EXPECT_TRUE(e2e::CopyContentInto(content, dir));
    EXPECT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", script)) << dir.error();
    EXPECT_TRUE(dir.Exec("UPDATE t_parameter SET window_size = " + std::to_string(storedSize)));
    return PlayToTheStartUp(dir, answer, control);
  };
  const std::vector<Scene> scenes = {kSceneTitle, kSceneStory, kSceneSave,   kSceneStory,
                                     kSceneLoad,  kSceneStory, kSceneConfig, kSceneStory};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StartUp changed = play(1, IDNO, c.control);
    const StartUp fromStart = play(c.storedSize, c.messageBoxAnswer, {0, 0});
    EXPECT_EQ(changed.scenes, scenes);
    EXPECT_EQ(fromStart.scenes, scenes);
    EXPECT_EQ(changed.width, c.width);
    EXPECT_EQ(changed.height, c.height);
    EXPECT_EQ(fromStart.width, c.width);
    EXPECT_GT(fromStart.frames.size(), 250u);
    ASSERT_EQ(changed.frames.size(), fromStart.frames.size());
    int differing = 0, first = -1;
    for (std::size_t i = 0; i < changed.frames.size(); ++i) {
      if (changed.frames[i] == fromStart.frames[i]) continue;
      if (differing++ == 0) first = static_cast<int>(i);
    }
    EXPECT_EQ(differing, 0) << "first at start-up frame " << first;
  }
}

}  // namespace
