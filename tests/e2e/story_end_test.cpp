// Where a story ends, and the next one starts from the title: a music fade
// left running by the end does not reach into the next story.
// Small routes on the demo content (its pictures, music and fonts), driven
// through the title at 1280 x 720 and text speed 3.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_content.h"
#include "game_env.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "small_route.h"
#include "sound.h"
#include "story_input.h"

namespace {

namespace fs = std::filesystem;

using e2e::ClickOnInStory;
using e2e::ClickStart;
using e2e::kItemX;
using e2e::kLoadItemY;
using e2e::kSlotX;
using e2e::kSlotY;
using e2e::MessageWaiting;
using e2e::PlaySmall;

constexpr int kSaveButtonX = 1030, kSaveButtonY = 575, kLoadButtonY = 613;   // the window's Save, Load
constexpr int kSaveExitX = 640, kSaveExitY = 710;        // the save screen's exit
constexpr int kKeyA = 0x1E;                              // the story's auto key
constexpr char kMusic[] = "./bgm/格納庫の朝.mp3";
constexpr char kFadeEnded[] = "曲が完全に止まったね\n";

// A directory holding the demo content and the route `maf` as the title's
// Start script.
bool MakeRouteDir(game_fixture::GameDir& dir, const std::vector<std::string>& maf) {
  std::string error;
  const fs::path& content = e2e::DemoContent(false, &error);
  if (content.empty()) {
    ADD_FAILURE() << error;
    return false;
  }
  if (!e2e::CopyContentInto(content, dir) || !dir.WriteScriptUtf8("script/maf.rvk5", maf)) {
    ADD_FAILURE() << "the route could not be written: " << dir.error();
    return false;
  }
  fs::create_directories(dir.File("save"));
  return true;
}

// A route that fades its music out right before it ends: Start, the music
// and message "two" (saved to slot 1 where the case loads it), the fade and
// the end. On the title after it: Start, a load of slot 1, or '@' back to a
// quick return made at message "one" earlier in the run. And a load of
// slot 1 with the story's Load button while the fade runs, at a message
// after it (at text speed 1, where the fade is long enough to be caught).
// The story that follows is watched for 60 frames without any input; where
// the slot was loaded, a save is then made to slot 1 again.
TEST(StoryEnd, AFadeLeftRunningByTheEndDoesNotReachTheNextStory) {
  enum After { kStart, kLoad, kResume, kLoadInStory };
  struct Case {
    const char* name;
    const char* end;
    After after;
  };
  const Case cases[] = {
      {"end, then Start", "@@end", kStart},
      {"end, then a load", "@@end", kLoad},
      {"end, then '@'", "@@end", kResume},
      {"ending movie, then Start", "@@end,./09/Ending.mp4", kStart},
      {"ending movie, then a load", "@@end,./09/Ending.mp4", kLoad},
      {"ending movie, then '@'", "@@end,./09/Ending.mp4", kResume},
      {"a load from the story during the fade", "@@message,three$emp$emp", kLoadInStory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_end_fade");
    ASSERT_TRUE(MakeRouteDir(dir, {"@@message,one$emp$emp", std::string("@@bgm,") + kMusic,
                                   "@@message,two$emp$emp", "@@bgm,NULL", c.end, "@@end"}));
    const bool loads = c.after == kLoad || c.after == kLoadInStory;
    if (c.after == kLoadInStory) {
      ASSERT_TRUE(dir.Exec("UPDATE t_parameter SET speed = 1;"));
    }
    // The title shown after the end (none where the story loads the slot).
    const int lastTitle = c.after == kResume ? 3 : c.after == kLoadInStory ? -1 : 2;
    int titles = 0;
    bool quickReturned = c.after != kResume, saved = !loads, fadeReached = false;
    bool loadedInStory = false, fadingAtLoad = false;
    bool after = false, savedAfter = false;
    std::size_t logAtReturn = 0;
    int fadeEndsAfter = -1, playingAt60 = -2, playingAtEnd = -2;
    std::string musicAt60;
    game_env::PrintLog log;
    const std::vector<Scene> scenes = PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      switch (currentScene) {
        case kSceneTitle:
          if (sceneFrames == 1) ++titles;
          if (sceneFrames != 8) return true;
          if (titles != lastTitle || c.after == kStart) {
            ClickStart(f);
          } else if (c.after == kLoad) {
            f.Click(kItemX, kLoadItemY);
          } else {
            f.Tap(kit::kKeyAt, 0);
          }
          return true;
        case kSceneLoad:
          if (sceneFrames == 1) loadedInStory = c.after == kLoadInStory;
          [[fallthrough]];
        case kSceneSave:
          if (sceneFrames == 4) f.Click(kSlotX, kSlotY);
          if (currentScene == kSceneSave && sceneFrames == 10) f.Click(kSaveExitX, kSaveExitY);
          return true;
        case kSceneEndingMovie:
          if (sceneFrames == 20) f.Click(e2e::kRestX, e2e::kRestY);
          return true;
        case kSceneStory:
          break;
        default:
          return false;   // no other screen belongs to this run
      }
      if (titles == lastTitle || loadedInStory) {
        if (!after) {
          after = true;
          logAtReturn = log.lines().size();
        }
        if (savedAfter) {
          if (sceneFrames < 10) return true;
          playingAtEnd = GetSoundHandlePlayState(bgmHandle);
          return false;
        }
        if (sceneFrames == 60) {
          fadeEndsAfter = 0;
          for (std::size_t i = logAtReturn; i < log.lines().size(); ++i)
            fadeEndsAfter += log.lines()[i] == kFadeEnded;
          playingAt60 = GetSoundHandlePlayState(bgmHandle);
          musicAt60 = bgmName;
          if (!loads) return false;
          f.Click(kSaveButtonX, kSaveButtonY);
          savedAfter = true;
        }
        return true;
      }
      if (!quickReturned && scriptState.currentLine == 1 && MessageWaiting()) {
        f.Tap(kit::kKeyAt, 0);
        quickReturned = true;
      } else if (!saved && scriptState.currentLine == 3 && MessageWaiting() && !inputLock) {
        f.Click(kSaveButtonX, kSaveButtonY);
        saved = true;
      } else if (c.after == kLoadInStory && scriptState.currentLine == 5 && MessageWaiting() &&
                 !inputLock) {
        fadingAtLoad = bgmFading;
        f.Click(kSaveButtonX, kLoadButtonY);
      } else {
        ClickOnInStory(f, sceneFrames);
      }
      fadeReached = scriptState.currentLine >= 4;   // "@@bgm,NULL" has run
      return true;
    });
    ASSERT_TRUE(fadeReached);
    ASSERT_TRUE(after) << "the story never came back after the end";
    if (c.after == kLoadInStory) {
      EXPECT_TRUE(fadingAtLoad) << "the fade had ended before the load";
    }
    EXPECT_EQ(fadeEndsAfter, 0) << "the fade left by the end went on in the next story";
    if (loads) {
      // The slot's music plays on, and a save made then names it.
      EXPECT_EQ(playingAt60, 1);
      EXPECT_EQ(musicAt60, game_env::Sjis(kMusic));
      EXPECT_EQ(playingAtEnd, 1);
      EXPECT_EQ(dir.QueryText("SELECT BGM FROM t_save_detail WHERE id = 1"), kMusic);
    } else {
      EXPECT_NE(playingAt60, 1) << "music of the story that ended plays on";
    }
    EXPECT_EQ(scenes.back(), kSceneStory);
  }
}

}  // namespace
