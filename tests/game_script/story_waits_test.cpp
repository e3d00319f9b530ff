// Lines that hold the story for an effect or the chime: each wait ends, and
// the clicks that follow move the story on to its next message.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cockpit.h"
#include "effects.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "script_env.h"

namespace script_test {
namespace {

using StoryWaitTest = ScriptTest;

void ShowBackground() { RunLine("@@back,./back/room.png"); }

// A background whose blink a later line ended with the lids part-way.
void LidsHalfClosed() {
  ShowBackground();
  RunLine("@@blink,3,100");
  for (int frame = 0; frame < 4; ++frame) DrawStage();
  RunLine("@@zoom,0");
  ASSERT_GT(blinkOffset, 1);
  ASSERT_LT(blinkOffset, 539);
}

// A fresh story with the cockpit and the timed effects off.
void ResetEffects() {
  ResetStory();
  ResetHudState();
  timePassedOn = false;
  shotsLeft = 0;
  shotPaused = false;
}

// The route as the script of a resume record left at `line`, resumed as '@'
// on the title does.
void ResumeRouteAt(const std::vector<std::string>& route, int line) {
  ASSERT_TRUE(Dir().WriteScript("script/resumed.rvk5", route));
  std::string record(kResumeRecordBytes, '\0');
  record[0] = static_cast<char>(line);
  record.replace(kResumeScriptOffset, 22, "./script/resumed.rvk5");
  ASSERT_TRUE(Dir().WriteFile("save/save00.dat", record));
  ASSERT_TRUE(ResumeFromSaveFile());
}

// '@' in a story frame while blood holds the story, and the title's Start:
// the story left to the title during the wait, and a new one begun.
void StartAfterLeavingDuringBlood() {
  ShowBackground();
  RunLine("@@blood");
  ASSERT_TRUE(IsStoryHeldBy(kHoldBlood));
  auto frameWithAt = [](bool down) {
    kit::test::SetFrameHook([down](kit::test::Frame& f) {
      f.SetWindowActive(true);
      f.SetKey(kit::kKeyAt, down);
    });
    PumpWindowMessages();
    kit::test::SetFrameHook(nullptr);
    RunStoryFrame();
  };
  frameWithAt(true);
  ASSERT_EQ(currentScene, kSceneTitle);
  ASSERT_FALSE(scriptWait);
  frameWithAt(false);   // let go, on the title
  std::filesystem::remove(Dir().File("save/save00.dat"));
  storyStopped = false;
  currentScene = kSceneStory;
}

void CockpitUp(bool bootDone) {
  armourHudOn = true;
  SetViewpoint(3);
  BattleState& b = battleState;
  b.bootDone = b.panelShown = b.mainMonitorReady = b.modesDone = b.radarDone = bootDone;
  b.batteryDone = b.cartridgeDone = b.standbyDone = bootDone;
  b.zoomOpen = 0;
}

TEST_F(StoryWaitTest, EveryWaitEndsAndClicksMoveTheStoryOn) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* line;
    bool holds;   // the story is held in the frame the line runs in
  };
  const Case cases[] = {
      {"chime that never loaded", [] { chimeSound = -1; }, "@@chaim,wait", false},
      {"region zoom, cockpit off", [] {}, "@@zoomWin,10,20,300,200", false},
      {"region zoom, other viewpoint",
       [] {
         CockpitUp(true);
         SetViewpoint(1);
       },
       "@@zoomWin,10,20,300,200", false},
      {"region zoom, cockpit starting", [] { CockpitUp(false); }, "@@zoomWin,10,20,300,200", false},
      {"region zoom, cockpit up", [] { CockpitUp(true); }, "@@zoomWin,10,20,300,200", true},
      {"blink without a background", [] {}, "@@blink,2,60,true", false},
      {"blink with a background", ShowBackground, "@@blink,2,60,true", true},
      // A period the lids cannot follow, begun with them half-closed as a
      // blink that a line cut short leaves them.
      {"blink with a period of 600, lids half-closed", LidsHalfClosed, "@@blink,2,600,true", true},
      {"blink with a period of 5000, lids half-closed", LidsHalfClosed, "@@blink,2,5000,true", true},
      {"blink with a background leaving",
       [] {
         ShowBackground();
         RunLine("@@hide,1");
       },
       "@@blink,2,60,true", false},
      {"fall without a background", [] { RunLine("@@chara,0,0,5,5,./chara/a.png"); }, "@@fall,5", true},
      {"fall with a background",
       [] {
         ShowBackground();
         RunLine("@@chara,0,0,5,5,./chara/a.png");
       },
       "@@fall,5", true},
      // The wait the story was left in is gone with it: the new story is held
      // only by what it starts.
      {"shooting in a new story after '@' during blood", StartAfterLeavingDuringBlood, "@@shoot,1", true},
  };
  for (const Case& c : cases) {
    // The line alone and the frame it runs in: does it hold the story?
    ResetStory();
    c.setUp();
    SetScript({c.line});
    ASSERT_EQ(PlayStory(1), 1) << c.name;
    EXPECT_EQ(scriptWait, c.holds) << c.name;

    // The route: the line between two messages, clicked through.
    ResetStory();
    c.setUp();
    SetScript({"@@message,before$emp$emp", c.line, "@@message,after$emp$emp"});
    const int frames = PlayStory(400);
    EXPECT_LT(frames, 400) << c.name;
    EXPECT_STREQ(windowLines[0], "after") << c.name;
    EXPECT_FALSE(scriptWait) << c.name;
  }
}

// "@@armerOn" once the cockpit is already up, whether the story started it
// or a load brought it back: the story goes on to the next message, and the
// cockpit ends as its start-up does (effect none, stand-by reached).
TEST_F(StoryWaitTest, StartingTheCockpitAgainLetsTheStoryGoOn) {
  const std::vector<std::string> twice = {"@@armerOn", "@@message,one$emp$emp", "@@armerOn",
                                          "@@message,two$emp$emp"};
  struct Case {
    const char* name;
    std::vector<std::string> route;
    int savedLine;   // -1: played from the start; else loaded from a slot saved at this line
  };
  const Case cases[] = {
      {"twice", twice, -1},
      {"twice, another viewpoint between",
       {"@@armerOn", "@@message,one$emp$emp", "@@chView,1", "@@armerOn", "@@message,two$emp$emp"}, -1},
      {"after a load saved with the cockpit on", twice, 1},
  };
  constexpr int kSlot = 9;
  for (const Case& c : cases) {
    ResetStory();
    ResetHudState();
    if (c.savedLine < 0) {
      SetScript(c.route);
    } else {
      ASSERT_TRUE(Dir().WriteScript("script/cockpit.rvk5", c.route));
      ASSERT_TRUE(Dir().Exec("UPDATE t_save SET line = " + std::to_string(c.savedLine) +
                             ", scriptName = './script/cockpit.rvk5' WHERE id = " + std::to_string(kSlot) +
                             "; UPDATE t_save_detail SET cvd = 3 WHERE id = " + std::to_string(kSlot) +
                             "; UPDATE t_usa SET arm_flg = 1 WHERE sv_id = " + std::to_string(kSlot)));
      LoadGameFromSlot(&scriptState, kSlot);
      ASSERT_TRUE(armourHudOn) << c.name;
      ASSERT_EQ(scriptState.currentLine, c.savedLine + 1) << c.name;
    }
    EXPECT_LT(PlayStory(1500), 1500) << c.name;
    EXPECT_STREQ(windowLines[0], "two") << c.name;
    EXPECT_FALSE(scriptWait) << c.name;
    EXPECT_TRUE(armourHudOn && battleState.standbyDone) << c.name;
    EXPECT_EQ(viewpoint, 3) << c.name;
    EXPECT_EQ(overlayEffect, kEffectNone) << c.name;
  }
  ASSERT_TRUE(Dir().Exec("UPDATE t_save SET line = 0, scriptName = '' WHERE id = " + std::to_string(kSlot) +
                         "; UPDATE t_save_detail SET cvd = 0 WHERE id = " + std::to_string(kSlot) +
                         "; UPDATE t_usa SET arm_flg = 0 WHERE sv_id = " + std::to_string(kSlot)));
}

// The quick return replays the route up to the line the player left it at,
// with no frame between the lines. A wait that a replayed line sets is not
// left behind for good when a later replayed line takes away what would end
// it: the story goes on from the resumed line.
TEST_F(StoryWaitTest, AResumedStoryIsNotHeldByAWaitOfTheReplayedLines) {
  struct Case {
    const char* name;
    const char* effect;
    const char* later;   // a later line that takes the effect's end away
  };
  const Case cases[] = {
      {"cockpit start-up, then another viewpoint", "@@armerOn", "@@chView,1"},
      {"blood, then the normal filter", "@@blood", "@@filter,normal"},
      {"shooting, then the normal filter", "@@shoot,1", "@@filter,normal"},
      {"time passing, then the normal filter", "@@timePassed", "@@filter,normal"},
      {"blink, then a new background", "@@blink,2,60,true", "@@back,./back/sky.png"},
  };
  for (const Case& c : cases) {
    ResetStory();
    ResetHudState();
    ASSERT_TRUE(Dir().WriteScript("script/resumed.rvk5",
                                  {"@@back,./back/room.png", c.effect, "@@message,one$emp$emp", c.later,
                                   "@@message,two$emp$emp", "@@message,three$emp$emp"}));
    // The resume record: the line left at (4, "two") and the route's path.
    std::string record(kResumeRecordBytes, '\0');
    record[0] = 4;
    record.replace(kResumeScriptOffset, 22, "./script/resumed.rvk5");
    ASSERT_TRUE(Dir().WriteFile("save/save00.dat", record));
    ASSERT_TRUE(ResumeFromSaveFile()) << c.name;
    ASSERT_EQ(scriptState.currentLine, 5) << c.name;
    EXPECT_LT(PlayStory(1500), 1500) << c.name;
    EXPECT_STREQ(windowLines[0], "three") << c.name;
    EXPECT_FALSE(scriptWait) << c.name;
  }
  std::filesystem::remove(Dir().File("save/save00.dat"));
}

// A cockpit section resumed at its first message: the story waited for the
// start-up before that message, so the start-up is over at the resume; the
// shooting further on then plays in full, the story held until it ends.
TEST_F(StoryWaitTest, AShootingAfterAResumeInsideTheCockpitPlaysInFull) {
  ResetEffects();
  std::vector<std::string> route = {"@@back,./back/room.png", "@@armerOn", "@@message,one$emp$emp"};
  for (int i = 0; i < 14; ++i) route.push_back("@@message,m" + std::to_string(i) + "$emp$emp");
  const int shootLine = static_cast<int>(route.size());
  route.push_back("@@shoot,5");
  route.push_back("@@message,three$emp$emp");
  ResumeRouteAt(route, 2);
  ASSERT_EQ(scriptState.currentLine, 3);
  EXPECT_TRUE(battleState.standbyDone);
  EXPECT_EQ(overlayEffect, kEffectNone);
  EXPECT_FALSE(scriptWait);

  PrintLog log;
  int shootingFrames = 0, goneOnBeneath = 0;
  int shotsLeftAtItsEnd = -1;
  EXPECT_LT(PlayStory(3000,
                      [&] {
                        if (overlayEffect == kEffectShooting) {
                          ++shootingFrames;
                          goneOnBeneath += !scriptWait || scriptState.currentLine != shootLine + 1;
                        } else if (shootingFrames > 0 && shotsLeftAtItsEnd < 0) {
                          // The frame the shooting ended in.
                          shotsLeftAtItsEnd = shotsLeft;
                          EXPECT_STRNE(windowLines[0], "three");
                        }
                      }),
            3000);
  EXPECT_GT(shootingFrames, 0);
  EXPECT_EQ(goneOnBeneath, 0);
  EXPECT_EQ(shotsLeftAtItsEnd, 0);
  EXPECT_EQ(log.Count("射撃訓練終了\n"), 1);
  EXPECT_STREQ(windowLines[0], "three");
  EXPECT_FALSE(scriptWait);
  std::filesystem::remove(Dir().File("save/save00.dat"));
}

// Each timed effect that holds the story, replayed by the resume. Where the
// route goes on past it, the story waited for it in play: it is over at the
// resume, with what the lines after it set in force, and a later effect
// plays in full. Where the player left the story during it (the record at
// its own line), it plays again after the resume and holds the story.
TEST_F(StoryWaitTest, AReplayedEffectEndsBeforeTheLinesAfterIt) {
  struct Later {
    const char* line;
    std::function<bool()> running;
  };
  const Later shooting{"@@shoot,1", [] { return overlayEffect == kEffectShooting; }};
  const Later blood{"@@blood", [] { return overlayEffect == kEffectBlood; }};
  const BattleState& b = battleState;
  struct Case {
    const char* name;
    std::vector<std::string> effect;   // its last line starts the effect
    std::vector<std::string> after;    // lines between it and the message "one"
    std::function<bool()> running;     // the effect still plays
    std::function<bool()> over;        // its end, and what the lines after it set
    Later later;
  };
  const Case cases[] = {
      {"cockpit start-up", {"@@armerOn"}, {"@@usaMode,standBy,off"},
       [&] { return armourHudOn && !b.standbyDone; },
       [&] { return b.standbyDone && overlayEffect == kEffectNone && b.standbyShown == b.standbyOffImage; },
       shooting},
      {"region zoom", {"@@armerOn", "@@zoomWin,10,20,300,200"}, {},
       [&] { return b.zoomWinOn && b.zoomOpen < 258; }, [&] { return b.standbyDone && b.zoomOpen == 275; },
       shooting},
      {"time passing", {"@@timePassed,./back/sky.png"}, {"@@back,./back/room.png"}, [] { return timePassedOn; },
       [] { return !timePassedOn && std::strcmp(shownBackgroundFile, "./back/room.png") == 0; }, shooting},
      {"blink with wait", {"@@blink,3,60,true"}, {}, [] { return spriteSlots[0].state == kSpriteBlink; },
       [] { return spriteSlots[0].state == kSpriteShown; }, shooting},
      {"fall", {"@@chara,0,0,5,5,./chara/a.png", "@@fall,5"}, {},
       [] { return spriteSlots[4].state == kSpriteFall || spriteSlots[0].state == kSpriteQuake; },
       [] { return FindSpriteSlot(5) == nullptr && FindCharaImage(5) == nullptr; }, shooting},
      {"blood", {"@@blood"}, {}, [] { return overlayEffect == kEffectBlood; },
       [] { return overlayEffect != kEffectBlood; }, shooting},
      {"shooting", {"@@shoot,2"}, {}, [] { return overlayEffect == kEffectShooting; },
       [] { return overlayEffect != kEffectShooting && shotsLeft == 0; }, blood},
  };
  for (const Case& c : cases) {
    std::vector<std::string> route = {"@@back,./back/room.png"};
    route.insert(route.end(), c.effect.begin(), c.effect.end());
    const int effectLine = static_cast<int>(route.size()) - 1;
    route.insert(route.end(), c.after.begin(), c.after.end());
    const int oneLine = static_cast<int>(route.size());
    route.push_back("@@message,one$emp$emp");
    route.push_back(c.later.line);
    route.push_back("@@message,three$emp$emp");
    for (const bool leftDuringIt : {false, true}) {
      const std::string name = std::string(c.name) + (leftDuringIt ? ", left during it" : ", left after it");
      ResetEffects();
      ResumeRouteAt(route, leftDuringIt ? effectLine : oneLine);
      if (leftDuringIt) {
        EXPECT_TRUE(c.running()) << name;
      } else {
        EXPECT_FALSE(c.running()) << name;
        EXPECT_TRUE(c.over()) << name;
        EXPECT_FALSE(scriptWait) << name;
      }
      // Frames in which an effect played while the story was not held by
      // it, or had already gone on past it.
      int effectFrames = 0, laterFrames = 0, goneOnBeneath = 0;
      PlayStory(3000, [&] {
        if (c.running()) {
          ++effectFrames;
          goneOnBeneath += !scriptWait || std::strcmp(windowLines[0], "one") == 0;
        }
        if (c.later.running()) {
          ++laterFrames;
          goneOnBeneath += !scriptWait || std::strcmp(windowLines[0], "three") == 0;
        }
      });
      EXPECT_EQ(goneOnBeneath, 0) << name;
      EXPECT_EQ(effectFrames > 0, leftDuringIt) << name;
      EXPECT_GT(laterFrames, 0) << name;
      EXPECT_STREQ(windowLines[0], "three") << name;
      EXPECT_FALSE(c.later.running()) << name;
      EXPECT_TRUE(c.over()) << name;
      EXPECT_FALSE(scriptWait) << name;
    }
  }
  std::filesystem::remove(Dir().File("save/save00.dat"));
}

// Two effects at once: one that runs without holding the story (or, for the
// cockpit, one the story is held by), and one a command starts while it
// plays. Each end step ends only its own effect and its own wait: the story
// is held for as long as an effect that holds it plays, and goes on after.
TEST_F(StoryWaitTest, AnEffectsEndLeavesOtherEffectsAndTheirWaitsAlone) {
  struct Case {
    const char* name;
    std::function<void()> first;
    int secondFrame;   // the frame before which the second line runs
    const char* second;
    std::function<bool()> held;   // an effect that holds the story plays
    std::function<bool(const PrintLog&)> secondEnded;   // by its own end step
  };
  const auto bloodEnded = [](const PrintLog&) { return bloodImageAlpha <= 0; };
  const auto shootingEnded = [](const PrintLog& log) { return log.Count("射撃訓練終了\n") == 1; };
  const auto timePassingEnded = [](const PrintLog&) { return !timePassedOn && timePassedStart == 99; };
  const Case cases[] = {
      {"a quake, then blood", [] { RunLine("@@quake,l"); }, 1, "@@blood",
       [] { return overlayEffect == kEffectBlood; }, bloodEnded},
      {"a blink without a wait, then a shooting", [] { RunLine("@@blink,3,60"); }, 1, "@@shoot,1",
       [] { return overlayEffect == kEffectShooting; }, shootingEnded},
      {"a communication window, then blood",
       [] {
         CockpitUp(true);
         RunLine("@@comWindow,./back/sky.png");
       },
       1, "@@blood", [] { return overlayEffect == kEffectBlood; }, bloodEnded},
      {"a zoom window on a picture, then time passing",
       [] {
         CockpitUp(true);
         RunLine("@@zoomWin,./back/sky.png");
       },
       1, "@@timePassed", [] { return timePassedOn; }, timePassingEnded},
      {"the cockpit start-up, then a shooting", [] { RunLine("@@armerOn"); }, 200, "@@shoot,1",
       [] { return (armourHudOn && !battleState.standbyDone) || overlayEffect == kEffectShooting; },
       shootingEnded},
  };
  for (const Case& c : cases) {
    ResetEffects();
    ShowBackground();
    PrintLog log;
    c.first();
    int heldFrames = 0;
    for (int frame = 0; frame < 1000; ++frame) {
      if (frame == c.secondFrame) RunLine(c.second);
      DrawGameScreen();
      kit::test::AdvanceClock(30);
      if (!c.held()) {
        if (frame >= c.secondFrame) break;
        continue;
      }
      ++heldFrames;
      if (!scriptWait) {
        ADD_FAILURE() << c.name << ": the story went on in frame " << frame;
        break;
      }
    }
    EXPECT_GT(heldFrames, 0) << c.name;
    EXPECT_FALSE(c.held()) << c.name;
    EXPECT_TRUE(c.secondEnded(log)) << c.name;
    EXPECT_FALSE(scriptWait) << c.name;
  }
}

}  // namespace
}  // namespace script_test
