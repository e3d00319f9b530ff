// Where a story ends or switches script, and the next one starts from the
// title: a music fade left running by the end does not reach into the next
// story, and the next story shows what a fresh program's first story shows.
// Small routes on the demo content (its pictures, music and fonts), driven
// through the title at 1280 x 720 and text speed 3.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "backlog.h"
#include "demo_content.h"
#include "effects.h"
#include "game_env.h"
#include "game_fixture.h"
#include "interpreter.h"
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
using e2e::kLoadButtonY;
using e2e::kLoadItemY;
using e2e::kSaveButtonX;
using e2e::kSaveButtonY;
using e2e::kSaveExitX;
using e2e::kSaveExitY;
using e2e::kSlotX;
using e2e::kSlotY;
using e2e::MessageWaiting;
using e2e::PlaySmall;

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

// What a story shows at its first message: the picture and the backlog's
// entries (name and lines, newest first); and the music a save made there
// would name.
struct FirstMessage {
  kit::test::Picture picture;
  std::vector<std::string> backlog;
  std::string music;
  bool taken = false;
};

// The second run's story at its first message, 10 frames after it is
// waiting; whether music of the story before played on under the title
// shown before Start; the scenes of the run.
struct SecondStart {
  FirstMessage shown;
  int musicUnderTitle = -2;
  std::vector<Scene> scenes;
};

FirstMessage TakeFirstMessage() {
  FirstMessage m;
  m.picture = kit::test::LastPresentedFrame();
  for (const BacklogEntry* e = backlogHead; e != nullptr; e = e->older) {
    m.backlog.push_back(std::string(e->name) + "|" + e->lines[0] + "|" + e->lines[1] + "|" + e->lines[2]);
  }
  m.music = bgmName;
  m.taken = true;
  return m;
}

int DifferingPixels(const kit::test::Picture& a, const kit::test::Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

// A first story that sets a CG, the blue filter, music and auto mode (and a
// speaker where the case names one) and is then left: by "@@nescript" to a
// script that does not exist, by "@@end", or by '@' at its second message.
// The first story is also reached by the title's resume of a quick return
// recorded past that "@@nescript", and one case leaves it in the centre
// mode, with the background remembered. Start after it shows the first
// message (which would bring a remembered background back) as a fresh
// program's first story does; so does '@' on the title after "@@end", back
// to a quick return an earlier run recorded at that first message.
TEST(StoryEnd, StartAfterAStoryWasLeftShowsWhatAFreshStartShows) {
  enum Leave { kFresh, kMissingScript, kEnd, kAtSign, kResume, kEndThenResume };
  struct Case {
    const char* name;
    Leave leave;
    bool named;    // the first story names a speaker
    bool centre;   // and leaves in the centre mode
  };
  const Case cases[] = {
      {"a fresh start", kFresh, false, false},
      {"a missing script", kMissingScript, false, false},
      {"a missing script, named", kMissingScript, true, false},
      {"the end", kEnd, false, false},
      {"the end, named", kEnd, true, false},
      {"the end, in the centre mode", kEnd, false, true},
      {"'@'", kAtSign, false, false},
      {"'@', named", kAtSign, true, false},
      {"a missing script, reached by the resume", kResume, true, false},
      {"the end, named, then '@' to an earlier run's place", kEndThenResume, true, false},
  };
  FirstMessage fresh;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_second_start");
    std::vector<std::string> route = {"@@message,one$emp$emp,normal,black",
                                      c.named ? "@@name,Kai" : "@@label named", "@@cg,hangar,1",
                                      "@@filter,blue"};
    if (c.centre) {
      route.insert(route.end(), {"@@back,./back/hangar.jpg", "@@message,centre$emp$emp,center"});
    }
    route.insert(route.end(), {std::string("@@bgm,") + kMusic, "@@message,two$emp$emp",
                               c.leave == kEnd || c.leave == kEndThenResume
                                   ? "@@end"
                                   : "@@nescript,./script/missing.rvk5",
                               "@@message,three$emp$emp"});
    ASSERT_TRUE(MakeRouteDir(dir, route));
    if (c.leave == kResume || c.leave == kEndThenResume) {
      // A quick return recorded at line 7, past the switch on line 6; or at
      // the first message, line 0.
      std::string record(2712, '\0');
      record[0] = c.leave == kResume ? 7 : 0;
      record.replace(4, 17, "./script/maf.rvk5");
      ASSERT_TRUE(dir.WriteFile("save/save00.dat", record));
    }
    // kFresh goes to Start at once; the others leave a first story first.
    bool left = c.leave == kFresh, resumeAsked = false, autoOn = false, stagedWhenLeft = false;
    int autoFrame = 0, shownFrames = 0;
    SecondStart second;
    second.scenes = PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      if (currentScene == kSceneTitle) {
        if (left && sceneFrames == 5) second.musicUnderTitle = GetSoundHandlePlayState(bgmHandle);
        const bool resumeHere = c.leave == kResume || (c.leave == kEndThenResume && left);
        if (resumeHere && !resumeAsked && sceneFrames == 8) {
          f.Tap(kit::kKeyAt, 0);
          resumeAsked = true;
        } else if (sceneFrames % 50 == 8) {
          ClickStart(f);   // again, should the title stay
        }
        return true;
      }
      if (currentScene != kSceneStory) return currentScene == kSceneOpeningMovie;
      if (left) {
        if (scriptState.currentLine == 1 && MessageWaiting()) {
          if (++shownFrames == 10) {
            second.shown = TakeFirstMessage();
            return false;
          }
        }
        return sceneFrames < 1000;
      }
      if (std::string(windowLines[0]) == "two" && MessageWaiting()) {
        if (!autoOn) {
          if (inputLock) return true;   // the click that led here is not over
          f.Tap(kKeyA);
          autoOn = true;
          autoFrame = sceneFrames;
        } else if (sceneFrames == autoFrame + 10) {
          // The CG, the filter, the music and auto mode are on; leave the story now.
          stagedWhenLeft = cgOverlayOn && blueFlag && autoMode && GetSoundHandlePlayState(bgmHandle) == 1 &&
                           (savedBackgroundName[0] != '\0') == c.centre;
          if (c.leave == kAtSign) {
            f.Tap(kit::kKeyAt, 0);
          } else {
            f.Click(e2e::kRestX, e2e::kRestY, 1);
          }
          left = true;
        }
        return true;
      }
      ClickOnInStory(f, sceneFrames);
      return true;
    });
    ASSERT_TRUE(second.shown.taken) << "the story never showed its first message again";
    if (c.leave == kFresh) {
      fresh = second.shown;
      ASSERT_EQ(fresh.backlog.size(), 1u);
      continue;
    }
    ASSERT_TRUE(fresh.taken);
    EXPECT_TRUE(stagedWhenLeft);
    EXPECT_EQ(DifferingPixels(second.shown.picture, fresh.picture), 0);
    EXPECT_EQ(second.shown.backlog, fresh.backlog);
    EXPECT_EQ(second.shown.music, fresh.music);
    EXPECT_NE(second.musicUnderTitle, 1) << "the first story's music plays under the title";
    EXPECT_EQ(second.scenes.back(), kSceneStory);
  }
}

}  // namespace
