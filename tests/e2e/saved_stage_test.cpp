// A slot saved from the story brings back what the stage showed: loaded with
// the story's Load button in the same run, with the title's Load item in a
// later run, and after '@' twice (the quick return) following each load.
// Small routes at text speed 3 (15 ms story frames), the save made with the
// message window's Save button into place 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cockpit.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "small_route.h"
#include "stage.h"
#include "story_input.h"

namespace {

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
using kit::test::Picture;

constexpr int kStageRows = 500;                                              // above the message window

// "./back/room.png" is split into a left and a right half; the sprites are
// 300 x 300 (base units), "./chara/tall.png" 300 x 1400.
constexpr std::uint32_t kLeft = 0xFF402010, kRight = 0xFF103060;
constexpr std::uint32_t kFaceA = 0xFFC04040, kFaceB = 0xFF40C040;
constexpr std::uint32_t kZoomPicture = 0xFFA0A000;   // "./06/zoom.png"
constexpr std::uint32_t kCgA = 0xFF802080, kCgB = 0xFF208080, kCgC = 0xFF808020;   // "@@cg,a,1" .. "@@cg,c,1"

game_fixture::Setup AtTextSpeed3() {
  game_fixture::Setup setup;
  setup.description.parameters[0].speed = 3;
  return setup;
}

void WritePictures(game_fixture::GameDir& dir) {
  ASSERT_TRUE(dir.WritePicture("back/room.png", 192, 108, kLeft, {{96, 0, 96, 108, kRight}}));
  ASSERT_TRUE(dir.WritePicture("chara/a.png", 300, 300, kFaceA));
  ASSERT_TRUE(dir.WritePicture("chara/b.png", 300, 300, kFaceB));
  ASSERT_TRUE(dir.WritePicture("chara/tall.png", 300, 1400, kFaceA));
  ASSERT_TRUE(dir.WritePicture("06/zoom.png", 8, 8, kZoomPicture));
  ASSERT_TRUE(dir.WritePicture("08/a1.png", 64, 36, kCgA));
  ASSERT_TRUE(dir.WritePicture("08/b1.png", 64, 36, kCgB));
  ASSERT_TRUE(dir.WritePicture("08/c1.png", 64, 36, kCgC));
}

// What the screen showed along one run (each picture the last frame
// presented at that moment).
struct Seen {
  std::vector<Scene> scenes;
  Picture atSave;     // just before the Save button was clicked
  Picture settled;    // `settleFrames` story frames after the save
  Picture afterLoad;
  Picture afterResume;
  bool heldAfterLoad = false;   // the plan's image id registered after the load
  // Story frames from the load up to the look whose stage differs from the
  // settled one (counted when the plan asks for it).
  int changedAfterLoad = 0;
};

struct Plan {
  int effectLine;                     // clicks advance the story until this line has run
  std::function<bool()> readyToSave;  // then the save is made once this holds
  int settleFrames;                   // story frames before a look at the screen
  std::function<bool()> shown;        // and what must hold for it
  int imageId = 0;                    // see Seen::heldAfterLoad
  bool stillAfterLoad = false;        // see Seen::changedAfterLoad
};

// Pixels of [x1, x2) x [y1, y2) that differ between two frames; -1 when
// either frame was never taken.
int DifferingPixels(const Picture& a, const Picture& b, int x1, int y1, int x2, int y2) {
  if (a.pixels.empty() || b.pixels.empty()) return -1;
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// The first run: Start, the story up to the save, the story's Load button,
// '@' twice. A later run: the title's Load item, '@' twice; `settled` is
// then the first run's settled stage.
Seen PlayRun(game_fixture::GameDir& dir, const Plan& plan, bool firstRun, const Picture* settled = nullptr) {
  enum Stage { kPlaying, kSaveClicked, kAfterSave, kLoadClicked, kAfterLoad, kOnTitle, kAfterResume };
  Seen seen;
  Stage stage = kPlaying;
  Scene last = kSceneQuit, from = kSceneQuit;
  bool resumeAsked = false;
  seen.scenes = PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
    if (sceneFrames == 1) from = last;
    last = currentScene;
    switch (currentScene) {
      case kSceneTitle:
        if (sceneFrames == 8) {
          if (resumeAsked) {
            f.Tap(kit::kKeyAt, 0);
          } else if (firstRun) {
            ClickStart(f);
          } else {
            f.Click(kItemX, kLoadItemY);
          }
        }
        return true;
      case kSceneSave:
        if (sceneFrames == 4) f.Click(kSlotX, kSlotY);
        if (sceneFrames == 10) f.Click(kSaveExitX, kSaveExitY);
        return true;
      case kSceneLoad:
        if (sceneFrames == 4) f.Click(kSlotX, kSlotY);
        return true;
      case kSceneStory:
        break;
      default:
        return false;   // no other screen belongs to these runs
    }
    if (sceneFrames == 1) {
      if (from == kSceneSave) stage = kAfterSave;
      if (from == kSceneLoad) stage = kAfterLoad;
      if (from == kSceneTitle && resumeAsked) stage = kAfterResume;
    }
    const bool look = sceneFrames >= plan.settleFrames && plan.shown();
    switch (stage) {
      case kPlaying:
        if (scriptState.currentLine <= plan.effectLine) {
          ClickOnInStory(f, sceneFrames);
        } else if (plan.readyToSave() && !inputLock) {
          seen.atSave = kit::test::LastPresentedFrame();
          f.Click(kSaveButtonX, kSaveButtonY);
          stage = kSaveClicked;
        }
        return true;
      case kAfterSave:
        if (sceneFrames == plan.settleFrames) seen.settled = kit::test::LastPresentedFrame();
        if (sceneFrames > plan.settleFrames && !inputLock) {
          f.Click(kSaveButtonX, kLoadButtonY);
          stage = kLoadClicked;
        }
        return true;
      case kAfterLoad:
        // The first story frame after the load is drawn in the frame that
        // ran the load screen: the last one presented here from the first on.
        if (plan.stillAfterLoad &&
            DifferingPixels(kit::test::LastPresentedFrame(), settled != nullptr ? *settled : seen.settled, 0, 0,
                            1280, kStageRows) != 0) {
          ++seen.changedAfterLoad;
        }
        if (look) {
          seen.afterLoad = kit::test::LastPresentedFrame();
          seen.heldAfterLoad = plan.imageId != 0 && FindCharaImage(plan.imageId) != nullptr;
          f.Tap(kit::kKeyAt, 0);
          resumeAsked = true;
          stage = kOnTitle;
        }
        return true;
      case kAfterResume:
        if (!look) return true;
        seen.afterResume = kit::test::LastPresentedFrame();
        return false;
      default:
        return true;
    }
  });
  return seen;
}

// Whether two colours differ by at most a few units in each channel.
bool NearColour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -3 || d > 3) return false;
  }
  return true;
}

// Colour `top` drawn at alpha 180 over `under`.
std::uint32_t At180(std::uint32_t top, std::uint32_t under) {
  std::uint32_t out = 0xFF000000;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t t = (top >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    out |= ((t * 180 + u * 75) / 255) << shift;
  }
  return out;
}

const std::vector<Scene> kFirstRunScenes = {kSceneTitle, kSceneStory, kSceneSave,  kSceneStory,
                                            kSceneLoad,  kSceneStory, kSceneTitle, kSceneStory};
const std::vector<Scene> kLaterRunScenes = {kSceneTitle, kSceneLoad, kSceneStory, kSceneTitle, kSceneStory};

// A sprite or the background saved while its effect runs loads as that
// effect ends: every frame after the load (and the stage after '@' twice
// following it) shows the stage the story showed once the effect had ended
// after the save; nothing of the effect plays again.
TEST(SavedStage, AnEffectSavedHalfWayLoadsAsItEnds) {
  const std::string back = "@@back,./back/room.png";
  const std::string faceA = "@@chara,600,100,7,7,./chara/a.png";   // x 400..600, y 66..266 in pixels
  struct Case {
    const char* name;
    std::vector<std::string> lines;   // the effect on line 3
    int slot;                         // the sprite in its effect
    int state;                        // its state at the save
    int x, y;                         // a pixel once the effect has ended
    std::uint32_t colour;
    int goneImageId;                  // an image id the effect's end releases
  };
  const Case cases[] = {
      {"appear", {back, faceA, "@@message,one", "@@chara,600,100,8,8,./chara/b.png"}, 8, kSpriteAppear,
       500, 166, kFaceB, 0},
      {"leave", {back, faceA, "@@message,one", "@@hide,7"}, 7, kSpriteLeave, 500, 166, kLeft, 0},
      {"face change", {back, faceA, "@@message,one", "@@changeface,7,4,./chara/b.png"}, 7,
       kSpriteFaceChangeOut, 500, 166, kFaceB, 7},
      {"quake", {back, faceA, "@@message,one", "@@quake,l"}, 1, kSpriteQuake, 5, 300, kLeft, 0},
      {"move", {back, "@@chara,1200,100,7,7,./chara/a.png", "@@message,one", "@@move,7"}, 7, kSpriteMove,
       350, 166, kFaceA, 0},
      {"fall", {back, "@@chara,600,0,7,7,./chara/tall.png", "@@message,one", "@@fall,7"}, 7, kSpriteFall,
       500, 166, kLeft, 7},
      {"blink", {back, faceA, "@@message,one", "@@blink,3,40"}, 1, kSpriteBlink, 10, 10, kLeft, 0},
      {"zoom", {back, faceA, "@@message,one", "@@zoom,11,2"}, 1, kSpriteZoom, 700, 300, kLeft, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_saved_stage", AtTextSpeed3());
    WritePictures(dir);
    std::vector<std::string> lines = c.lines;
    for (const char* more : {"@@message,two", "@@message,three", "@@end"}) lines.push_back(more);
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", lines));
    Plan plan;
    plan.effectLine = 3;
    plan.readyToSave = [&c] { return spriteSlots[c.slot - 1].state == c.state; };
    plan.settleFrames = 90;
    plan.shown = [] { return true; };
    plan.imageId = c.goneImageId;
    plan.stillAfterLoad = true;

    const Seen first = PlayRun(dir, plan, true);
    ASSERT_EQ(first.scenes, kFirstRunScenes);
    EXPECT_EQ(dir.QueryInt("SELECT mode FROM t_gvnode WHERE id = " + std::to_string(c.slot)), c.state);
    ASSERT_FALSE(first.settled.pixels.empty());
    EXPECT_EQ(first.settled.At(c.x, c.y), c.colour);
    const Seen later = PlayRun(dir, plan, false, &first.settled);
    EXPECT_EQ(later.scenes, kLaterRunScenes);
    for (const Seen* run : {&first, &later}) {
      const char* which = run == &first ? "same run" : "later run";
      // No frame after the load plays what is left of the effect.
      EXPECT_EQ(run->changedAfterLoad, 0) << which;
      EXPECT_EQ(DifferingPixels(run->afterLoad, first.settled, 0, 0, 1280, kStageRows), 0) << which;
      EXPECT_EQ(DifferingPixels(run->afterResume, first.settled, 0, 0, 1280, kStageRows), 0)
          << which << ", '@' twice";
      EXPECT_FALSE(run->heldAfterLoad) << which;
    }
  }
}

// CGs in a row, the story saved right after them: the newest CG shows in
// play, after a load of that slot, and after '@' twice following the load
// (whose replay runs the "@@cg" lines with no frame between them).
TEST(SavedStage, CgsInARowShowTheNewestAfterALoadAndAfterAtSignTwice) {
  struct Case {
    const char* name;
    std::vector<std::string> cgs;
    std::uint32_t shown;
  };
  const Case cases[] = {
      {"two", {"@@cg,a,1", "@@cg,b,1"}, kCgB},
      {"three", {"@@cg,a,1", "@@cg,b,1", "@@cg,c,1"}, kCgC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_saved_cg", AtTextSpeed3());
    WritePictures(dir);
    std::vector<std::string> lines = {"@@back,./back/room.png"};
    lines.insert(lines.end(), c.cgs.begin(), c.cgs.end());
    for (const char* more : {"@@message,one", "@@message,two", "@@end"}) lines.push_back(more);
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", lines));
    Plan plan;
    plan.effectLine = static_cast<int>(c.cgs.size());   // the last "@@cg"
    plan.readyToSave = [] { return true; };
    plan.settleFrames = 90;                              // a CG fades in over 51 frames
    plan.shown = [] { return true; };

    const Seen first = PlayRun(dir, plan, true);
    ASSERT_EQ(first.scenes, kFirstRunScenes);
    ASSERT_FALSE(first.settled.pixels.empty());
    EXPECT_EQ(first.settled.At(300, 200), c.shown) << "in play: " << std::hex << first.settled.At(300, 200);
    const Seen later = PlayRun(dir, plan, false);
    EXPECT_EQ(later.scenes, kLaterRunScenes);
    for (const Seen* run : {&first, &later}) {
      const char* which = run == &first ? "same run" : "later run";
      EXPECT_EQ(DifferingPixels(run->afterLoad, first.settled, 0, 0, 1280, kStageRows), 0) << which;
      EXPECT_EQ(DifferingPixels(run->afterResume, first.settled, 0, 0, 1280, kStageRows), 0)
          << which << ", '@' twice";
    }
  }
}

// The cockpit's zoom window shows, after a load and after '@' twice, what it
// showed at the save: the stage region it captured, or the picture named
// after a captured region.
TEST(SavedStage, TheZoomWindowShowsWhatItShowedAtTheSave) {
  const std::vector<std::string> region = {"@@back,./back/room.png", "@@armerOn", "@@message,one",
                                           "@@zoomWin,100,100,600,600", "@@message,two"};
  struct Case {
    const char* name;
    std::vector<std::string> more;   // lines after `region`
    int saveLine;                    // the message shown at the save
    std::uint32_t shown;             // the zoom picture's colour
    std::vector<std::string> stored;   // zoomTag, zx, zy, zw, zh
    std::string olderRow;              // the slot's row as an earlier build stored it, for the later run
  };
  const Case cases[] = {
      {"a captured region", {}, 4, kLeft, {"pointed,100,100,600,600", "100", "100", "600", "600"}, ""},
      {"a picture after a captured region", {"@@zoomWin,./06/zoom.png", "@@message,three"}, 6, kZoomPicture,
       {"./06/zoom.png", "0", "0", "0", "0"},
       "UPDATE t_usa SET zx = 100, zy = 100, zw = 600, zh = 600 WHERE sv_id = 1"},   // the region kept
  };
  // The zoom window on the right half of the background, 904..1270 x 163..481 in pixels.
  constexpr int kX1 = 920, kY1 = 180, kX2 = 1250, kY2 = 460, kCentreX = 1087, kCentreY = 322;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_saved_zoom", AtTextSpeed3());
    WritePictures(dir);
    std::vector<std::string> lines = region;
    lines.insert(lines.end(), c.more.begin(), c.more.end());
    for (const char* more : {"@@message,last", "@@end"}) lines.push_back(more);
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", lines));
    const auto open = [] {
      return armourHudOn && viewpoint == 3 && battleState.bootDone && battleState.zoomOpen >= 275;
    };
    Plan plan;
    plan.effectLine = c.saveLine;
    plan.readyToSave = [open] { return MessageWaiting() && open(); };
    plan.settleFrames = 40;
    plan.shown = open;

    const Seen first = PlayRun(dir, plan, true);
    ASSERT_EQ(first.scenes, kFirstRunScenes);
    ASSERT_FALSE(first.atSave.pixels.empty());
    EXPECT_TRUE(NearColour(first.atSave.At(kCentreX, kCentreY), At180(c.shown, kRight)))
        << std::hex << first.atSave.At(kCentreX, kCentreY);
    EXPECT_EQ(dir.QueryRows("SELECT zoomTag, zx, zy, zw, zh FROM t_usa WHERE sv_id = 1").at(0), c.stored);
    if (!c.olderRow.empty()) {
      ASSERT_TRUE(dir.Exec(c.olderRow));
    }
    const Seen later = PlayRun(dir, plan, false);
    EXPECT_EQ(later.scenes, kLaterRunScenes);
    for (const Seen* run : {&first, &later}) {
      const char* which = run == &first ? "same run" : "later run";
      EXPECT_EQ(DifferingPixels(run->afterLoad, first.atSave, kX1, kY1, kX2, kY2), 0) << which;
      EXPECT_EQ(DifferingPixels(run->afterResume, first.atSave, kX1, kY1, kX2, kY2), 0)
          << which << ", '@' twice";
    }
  }
}

// The stage after '@' twice is the one the story showed. The quick return
// replays the route up to the message with no frame between its lines: a
// line that gives the background another state right after "@@back" put it
// up (or after a fall or time passing brought it back), a focus-out taken
// over by a quake (the picture stays blurred), an all-leave followed by a
// new sprite and CGs in a row (the newest shows) leave the stage as play
// does, play having run them a frame apart. A sprite on its way out goes on
// leaving when a later line moves it, in play too.
TEST(SavedStage, AtSignTwiceShowsTheStageThatPlayShowed) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;   // between "@@back" and the message
    int x, y;                         // a pixel of the settled stage
    std::uint32_t colour;
  };
  const Case cases[] = {
      {"zoom", {"@@zoom,11,2"}, 300, 200, kLeft},
      {"zoom ended", {"@@zoom,0"}, 300, 200, kLeft},
      {"quake", {"@@quake,s"}, 300, 200, kLeft},
      {"focus-out", {"@@pintout"}, 300, 200, kLeft},
      {"blink", {"@@blink,2,40"}, 300, 200, kLeft},
      {"move", {"@@move,1"}, 300, 200, kLeft},
      {"leave", {"@@hide,1"}, 300, 200, 0xFF000000},
      {"leave, then a quake", {"@@hide,1", "@@quake,s"}, 300, 200, 0xFF000000},
      {"a sprite leaves, then moves", {"@@chara,600,100,7,7,./chara/a.png", "@@hide,7", "@@move,7"}, 500, 166,
       kLeft},
      {"a fall, then the quake", {"@@chara,600,0,7,7,./chara/tall.png", "@@fall,7"}, 300, 200, kLeft},
      {"time passing, then zoom", {"@@timePassed,./back/room.png", "@@zoom,11,2"}, 300, 200, kLeft},
      {"all leave, then a sprite",
       {"@@chara,600,100,7,7,./chara/a.png", "@@alldel", "@@chara,600,100,8,8,./chara/b.png"}, 500, 166,
       kFaceB},
      {"focus-out, then a quake", {"@@pintout", "@@quake,s"}, 300, 200, kLeft},
      {"a face changed out, then moved",
       {"@@chara,600,100,7,7,./chara/a.png", "@@message,zero", "@@changeface,7,4,./chara/b.png", "@@move,7"}, 500,
       166, kFaceB},
      {"two CGs", {"@@cg,a,1", "@@cg,b,1"}, 300, 200, kCgB},
      {"three CGs", {"@@cg,a,1", "@@cg,b,1", "@@cg,c,1"}, 300, 200, kCgC},
      {"a CG, then one whose picture is missing", {"@@cg,a,1", "@@cg,none,1"}, 300, 200, 0xFF000000},
      {"a CG twice", {"@@cg,a,1", "@@cg,a,1"}, 300, 200, kCgA},
  };
  constexpr int kSettleFrames = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_resumed_stage", AtTextSpeed3());
    WritePictures(dir);
    std::vector<std::string> lines = {"@@back,./back/room.png"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    for (const char* more : {"@@message,one", "@@message,two", "@@end"}) lines.push_back(more);
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", lines));
    std::filesystem::create_directories(dir.File("save"));   // the resume file goes there
    Picture played, resumed;
    bool left = false;
    int waitedFrames = 0;
    const std::vector<Scene> scenes = PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      if (currentScene == kSceneTitle) {
        if (sceneFrames == 8) {
          if (left) {
            f.Tap(kit::kKeyAt, 0);
          } else {
            ClickStart(f);
          }
        }
        return true;
      }
      if (currentScene != kSceneStory) return false;
      if (left) {
        if (sceneFrames < kSettleFrames) return true;
        resumed = kit::test::LastPresentedFrame();
        return false;
      }
      if (!(MessageWaiting() && windowLines[0] == std::string("one"))) {
        ClickOnInStory(f, sceneFrames);
        return true;
      }
      if (++waitedFrames == kSettleFrames) {
        played = kit::test::LastPresentedFrame();
        f.Tap(kit::kKeyAt, 0);
        left = true;
      }
      return true;
    });
    ASSERT_EQ(scenes, (std::vector<Scene>{kSceneTitle, kSceneStory, kSceneTitle, kSceneStory}));
    ASSERT_FALSE(played.pixels.empty());
    ASSERT_FALSE(resumed.pixels.empty());
    EXPECT_EQ(played.At(c.x, c.y), c.colour) << "in play: " << std::hex << played.At(c.x, c.y);
    EXPECT_EQ(DifferingPixels(resumed, played, 0, 0, 1280, kStageRows), 0)
        << "after '@' twice: " << std::hex << resumed.At(c.x, c.y);
    EXPECT_TRUE(std::filesystem::exists(dir.File("save/save00.dat")));
  }
}

// A quake or a fall left half-way leaves the next one whole. The story is
// saved while the effect runs and left while it still runs: by the story's
// Load button (loading that save), or by '@' and then '@' or Start on the
// title. The next run of the effect lasts as long as its first run in a
// fresh game.
TEST(SavedStage, AQuakeOrFallLeftHalfWayLeavesTheNextOneWhole) {
  enum class Way { kFresh, kLoadFromStory, kAtSignTwice, kAtSignThenStart };
  struct Effect {
    const char* name;
    std::vector<std::string> lines;   // after "@@back" and "@@message,one"; the last starts the effect
    std::function<bool()> running;
    std::function<bool()> halfWay;
  };
  const Effect effects[] = {
      {"quake", {"@@quake,l"}, [] { return spriteSlots[0].state == kSpriteQuake; }, [] { return quakeCount > 0; }},
      {"fall", {"@@chara,600,0,7,7,./chara/tall.png", "@@fall,7"},
       [] { return spriteSlots[6].slot == 7 && spriteSlots[6].state == kSpriteFall; }, [] { return fallFrame > 1; }},
  };
  const struct {
    const char* name;
    Way way;
  } ways[] = {{"load from the story", Way::kLoadFromStory},
              {"'@' twice", Way::kAtSignTwice},
              {"'@', then Start", Way::kAtSignThenStart}};
  for (const Effect& e : effects) {
    // The effect after "one" and again after "two".
    std::vector<std::string> lines = {"@@back,./back/room.png"};
    for (const char* message : {"@@message,one", "@@message,two"}) {
      lines.push_back(message);
      lines.insert(lines.end(), e.lines.begin(), e.lines.end());
    }
    for (const char* more : {"@@message,three", "@@end"}) lines.push_back(more);

    // Frames of the first run of the effect after the way (from the start
    // in a fresh game); whether the way met it half-way.
    const auto play = [&](Way way, bool& metHalfWay) {
      game_fixture::GameDir dir("e2e_effect_left", AtTextSpeed3());
      WritePictures(dir);
      EXPECT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", lines));
      std::filesystem::create_directories(dir.File("save"));
      enum Phase { kBefore, kSaved, kLeft, kAfter };
      Phase phase = way == Way::kFresh ? kAfter : kBefore;
      int frames = 0;
      metHalfWay = false;
      PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
        switch (currentScene) {
          case kSceneTitle:
            if (sceneFrames == 8) {
              if (phase == kLeft && way == Way::kAtSignTwice) {
                f.Tap(kit::kKeyAt, 0);
              } else {
                ClickStart(f);
              }
              if (phase == kLeft) phase = kAfter;
            }
            return true;
          case kSceneSave:
            if (sceneFrames == 4) f.Click(kSlotX, kSlotY);
            if (sceneFrames == 10) f.Click(kSaveExitX, kSaveExitY);
            return true;
          case kSceneLoad:
            if (sceneFrames == 1) metHalfWay = e.running() && e.halfWay();
            if (sceneFrames == 4) f.Click(kSlotX, kSlotY);
            phase = kAfter;
            return true;
          case kSceneStory:
            break;
          default:
            return false;
        }
        const bool halfWay = e.running() && e.halfWay();
        switch (phase) {
          case kBefore:
            if (halfWay && !inputLock) {
              if (way == Way::kLoadFromStory) {
                f.Click(kSaveButtonX, kSaveButtonY);
                phase = kSaved;
              } else {
                metHalfWay = true;
                f.Tap(kit::kKeyAt, 0);
                phase = kLeft;
              }
            } else if (!halfWay) {
              ClickOnInStory(f, sceneFrames);
            }
            return true;
          case kSaved:
            if (!inputLock) f.Click(kSaveButtonX, kLoadButtonY);
            return true;
          case kAfter:
            if (e.running()) {
              ++frames;
            } else if (frames > 0) {
              return false;
            }
            ClickOnInStory(f, sceneFrames);
            return sceneFrames < 3000;
          default:
            return true;
        }
      });
      return frames;
    };
    bool unused = false;
    const int whole = play(Way::kFresh, unused);
    ASSERT_GT(whole, 5) << e.name;
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(e.name) + ", " + w.name);
      bool metHalfWay = false;
      EXPECT_EQ(play(w.way, metHalfWay), whole);
      EXPECT_TRUE(metHalfWay);
    }
  }
}

}  // namespace
