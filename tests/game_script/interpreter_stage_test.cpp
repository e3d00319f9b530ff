// Stage, sound and cockpit commands against the state they set.
#include <cstring>
#include <string>

#include "cockpit.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"
#include "script_env.h"

namespace script_test {
namespace {

using StageCommandTest = ScriptTest;

// Returns -1 for an empty slot, so a missing sprite can be compared with the sprite states.
int SlotState(int slot) {
  const SpriteSlot* sprite = FindSpriteSlot(slot);
  return sprite != nullptr ? sprite->state : -1;
}

// The background always goes into slot 1, which the background-effect tests then inspect.
void ShowBackground() {
  RunLine("@@back,./back/room.png");
  ASSERT_NE(FindSpriteSlot(1), nullptr);
}

// The fields are x, y, picture id, slot and file. The picture is registered at index id - 1, so id
// 3 goes in charaImages[2].
TEST_F(StageCommandTest, CharaShowsAndCounts) {
  EXPECT_EQ(RunLine("@@chara,100,200,3,4,./chara/a.png"), 1);
  const SpriteSlot* sprite = FindSpriteSlot(4);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->imageId, 3);
  EXPECT_EQ(sprite->x, 100);
  EXPECT_EQ(sprite->y, 200);
  EXPECT_EQ(sprite->state, kSpriteAppear);
  EXPECT_STREQ(charaImages[2].file, "./chara/a.png");
  EXPECT_EQ(spriteCount, 1);

  // charaload takes id, slot, x and y, and reuses a picture already registered.
  RunLine("@@charaload,3,6,10,20");
  ASSERT_NE(FindSpriteSlot(6), nullptr);
  EXPECT_EQ(FindSpriteSlot(6)->x, 10);
  EXPECT_EQ(spriteCount, 2);

  RunLine("@@chara,0,0,5,5,./chara/missing.png");   // counted even when the picture fails
  EXPECT_EQ(spriteCount, 3);
  EXPECT_EQ(FindSpriteSlot(5), nullptr);
}

// Words after the file combine. "past" and "blue" set their flag and overlay, but blue does not
// replace a blood overlay. "now" clears a past overlay, and "pout" shows the background in
// focus-out.
TEST_F(StageCommandTest, BackPictureWordsAndFilters) {
  struct Case {
    const char* line;
    int overlayBefore;
    int overlayAfter;
    bool past, blue;
    int slot1State;
  };
  const Case cases[] = {
      {"@@back,./back/room.png", 0, 0, false, false, kSpriteAppear},
      {"@@back,./back/room.png,past", 0, kEffectPast, true, false, kSpriteAppear},
      {"@@back,./back/room.png,blue", 0, kEffectBlue, false, true, kSpriteAppear},
      {"@@back,./back/room.png,blue", kEffectBlood, kEffectBlood, false, true, kSpriteAppear},
      {"@@back,./back/room.png,now", kEffectPast, 0, false, false, kSpriteAppear},
      {"@@back,./back/room.png,pout", 0, 0, false, false, kSpriteFocusOut},
      {"@@back,./back/room.png,pout,bstop,past", 0, kEffectPast, true, false, kSpriteFocusOut},
  };
  for (const Case& c : cases) {
    ResetStory();
    overlayEffect = c.overlayBefore;
    EXPECT_EQ(RunLine(c.line), 1) << c.line;
    EXPECT_EQ(overlayEffect, c.overlayAfter) << c.line;
    EXPECT_EQ(pastFlag, c.past) << c.line;
    EXPECT_EQ(blueFlag, c.blue) << c.line;
    EXPECT_EQ(SlotState(1), c.slot1State) << c.line;
    EXPECT_STREQ(charaImages[0].file, "./back/room.png");
  }
}

// Each of these words stands for no picture. Without "now" the whole stage, characters included,
// is cleared, the sprite count returns to 0 and any stored background name is dropped.
TEST_F(StageCommandTest, BackWithoutPictureLetsTheBackgroundLeave) {
  for (const std::string& word : {std::string("null"), std::string("NULL"), Sjis("黒")}) {
    ResetStory();
    ShowBackground();
    RunLine("@@chara,0,0,3,3,./chara/a.png");
    CopyBounded(savedBackgroundName, "./back/sky.png");
    RunLine("@@back," + word);
    EXPECT_EQ(SlotState(1), -1) << word;   // the stage is cleared with the characters
    EXPECT_EQ(spriteCount, 0);
    EXPECT_STREQ(savedBackgroundName, "") << word;

    ResetStory();
    ShowBackground();
    // The background is marked as shown so that the change to the leaving state can be seen.
    FindSpriteSlot(1)->state = kSpriteShown;
    RunLine("@@back," + word + ",now");   // characters stay; the background leaves
    EXPECT_EQ(SlotState(1), kSpriteLeave) << word;
  }
}

TEST_F(StageCommandTest, BackStopsMusicAndTheLastSoundEffect) {
  bgmHandle = LoadSoundFile("./se/a.wav", 3, -1);
  PlaySoundHandle(bgmHandle, 3, 1);
  CopyBounded(bgmName, "./se/a.wav");
  // The ring holds ten effects, so the eleventh load wraps to index 0. seHandles[0] is therefore
  // the last one loaded, while seHandles[1] is an earlier effect.
  for (int i = 0; i < 11; ++i) RunLine("@@seload,./se/a.wav");
  const SoundHandle eleventh = seHandles[0];
  ASSERT_EQ(GetSoundHandlePlayState(eleventh), 1);
  const SoundHandle second = seHandles[1];

  // "bstop" stops and deletes the music and the last effect loaded, but leaves earlier ring
  // entries playing.
  RunLine("@@back,./back/room.png,bstop");
  EXPECT_EQ(GetSoundHandlePlayState(eleventh), -1);   // stopped and deleted
  EXPECT_EQ(GetSoundHandlePlayState(second), 1);
  EXPECT_EQ(GetSoundHandlePlayState(bgmHandle), -1);
  EXPECT_STREQ(bgmName, "NULL");
}

TEST_F(StageCommandTest, SoundEffectRingWrapsAndObeysSkipAndReplay) {
  RunLine("@@seload,./se/a.wav");
  const SoundHandle first = seHandles[0];
  // Ten more loads wrap around the ring: the eleventh lands on index 0, deletes the first handle,
  // and leaves the next index at 1.
  for (int i = 0; i < 10; ++i) RunLine("@@seload,./se/a.wav");
  EXPECT_EQ(GetSoundHandlePlayState(first), -1);   // the eleventh load deleted it
  EXPECT_NE(seHandles[0], first);
  EXPECT_EQ(seNextIndex, 1);

  struct Case {
    const char* line;
    bool skip, replay;
    int playState;
  };
  // seload plays unless skipping. The attack effect plays only when neither skipping nor
  // replaying.
  const Case cases[] = {
      {"@@seload,./se/a.wav", false, false, 1},
      {"@@seload,./se/a.wav", true, false, 0},
      {"@@seload,./se/a.wav", false, true, 1},
      {"@@attack,./back/room.png,1,5,./se/a.wav", false, false, 1},
      {"@@attack,./back/room.png,1,5,./se/a.wav", true, false, 0},
      {"@@attack,./back/room.png,1,5,./se/a.wav", false, true, 0},
  };
  for (const Case& c : cases) {
    ResetStory();
    skipping = c.skip;
    replaying = c.replay;
    RunLine(c.line);
    EXPECT_EQ(seNextIndex, 1) << c.line;
    EXPECT_EQ(GetSoundHandlePlayState(seHandles[0]), c.playState)
        << c.line << " skip " << c.skip << " replay " << c.replay;
  }
}

TEST_F(StageCommandTest, SeplayAndSestop) {
  skipping = true;
  RunLine("@@seload,./se/a.wav");
  RunLine("@@seload,./se/a.wav");
  skipping = false;
  RunLine("@@seplay,1");
  EXPECT_EQ(GetSoundHandlePlayState(seHandles[1]), 1);
  EXPECT_EQ(GetSoundHandlePlayState(seHandles[0]), 0);
  replaying = true;
  RunLine("@@seplay,0");
  EXPECT_EQ(GetSoundHandlePlayState(seHandles[0]), 0);
  replaying = false;
  // Index 10 is past the end of the ten-entry ring, so nothing plays.
  RunLine("@@seplay,10");   // outside the ring: nothing
  // sestop deletes every loaded effect but leaves the next index at 2.
  RunLine("@@sestop");
  EXPECT_EQ(GetSoundHandlePlayState(seHandles[0]), -1);
  EXPECT_EQ(GetSoundHandlePlayState(seHandles[1]), -1);
  EXPECT_EQ(seNextIndex, 2);
}

TEST_F(StageCommandTest, BgmStartsAndFadesOut) {
  RunLine("@@bgm,./se/a.wav");
  const SoundHandle first = bgmHandle;
  EXPECT_STREQ(bgmName, "./se/a.wav");
  EXPECT_EQ(GetSoundHandlePlayState(first), 1);

  // "NULL" starts a fade instead of stopping. At master level 8 the fade starts from 101.6.
  masterLevel = 8;
  RunLine("@@bgm,NULL");
  EXPECT_STREQ(bgmName, "NULL");
  EXPECT_TRUE(bgmFading);
  EXPECT_FLOAT_EQ(fadeVolume, 101.6f);
  EXPECT_EQ(GetSoundHandlePlayState(first), 1);   // the fade, not a stop

  // A new file cancels the fade, sets the fade volume to 0 and deletes the old handle before the
  // new music plays.
  RunLine("@@bgm,./se/a.wav,noLoop");   // a new file ends the fade and the old music
  EXPECT_FALSE(bgmFading);
  EXPECT_EQ(fadeVolume, 0.0f);
  EXPECT_EQ(GetSoundHandlePlayState(first), -1);
  EXPECT_EQ(GetSoundHandlePlayState(bgmHandle), 1);
}

// The old slot moves to the face-change-out state. The new slot takes the new id at the old x and
// y, and the new file is registered at index id - 1.
TEST_F(StageCommandTest, FaceChangeReusesRegisteredPictures) {
  RunLine("@@chara,300,40,3,3,./chara/a.png");
  RunLine("@@changeface,3,5,./chara/b.png");
  EXPECT_EQ(SlotState(3), kSpriteFaceChangeOut);
  ASSERT_NE(FindSpriteSlot(5), nullptr);
  EXPECT_EQ(FindSpriteSlot(5)->imageId, 5);
  EXPECT_EQ(FindSpriteSlot(5)->x, 300);
  EXPECT_EQ(FindSpriteSlot(5)->y, 40);
  EXPECT_EQ(SlotState(5), kSpriteFaceAppear);
  EXPECT_STREQ(charaImages[4].file, "./chara/b.png");

  PrintLog log;
  // A file that is already registered is not registered again. The slot reuses id 3, and
  // charaImages[5] for id 6 stays empty.
  RunLine("@@changeface,5,6,./chara/a.png");   // a picture already registered as id 3
  EXPECT_TRUE(log.Contains("既に登録済みの画像みたいだね"));
  ASSERT_NE(FindSpriteSlot(6), nullptr);
  EXPECT_EQ(FindSpriteSlot(6)->imageId, 3);
  EXPECT_EQ(charaImages[5].id, 0);
}

// hide sends the sprite out but keeps its picture registered. delchara also unregisters the
// picture, and the sprite count falls by one for each sprite that leaves.
TEST_F(StageCommandTest, LeavingCharacters) {
  RunLine("@@chara,0,0,3,3,./chara/a.png");
  RunLine("@@chara,0,0,4,4,./chara/b.png");
  RunLine("@@hide,3");
  EXPECT_EQ(SlotState(3), kSpriteLeave);
  EXPECT_EQ(charaImages[2].id, 3);   // hidden, still registered
  RunLine("@@delchara,4");
  EXPECT_EQ(SlotState(4), kSpriteLeave);
  EXPECT_EQ(charaImages[3].id, 0);
  EXPECT_EQ(spriteCount, 0);

  PrintLog log;
  RunLine("@@delchara,9", 41);
  EXPECT_TRUE(log.Contains("42行目　もしかすると9の完全削除に失敗しているかもしれない"));
  EXPECT_EQ(spriteCount, -1);
  RunLine("@@alldel");
  EXPECT_TRUE(allLeave);
}

// Each effect sets the background slot's state. A first zoom value of 2 leaves the slot shown.
// "fall" with a value returns 0, and with none returns -1 and leaves the slot as it was.
TEST_F(StageCommandTest, BackgroundEffects) {
  struct Case {
    const char* line;
    int result;
    int slot1State;
  };
  const Case cases[] = {
      {"@@quake,s", 1, kSpriteQuake},
      {"@@pintout", 1, kSpriteFocusOut},
      {"@@zoom,11,3", 1, kSpriteZoom},
      {"@@zoom,2,3", 1, kSpriteShown},
      {"@@blink,2,60", 1, kSpriteBlink},
      {"@@move,1", 1, kSpriteMove},
      {"@@fall,1", 0, kSpriteFall},
      {"@@fall", -1, kSpriteAppear},
  };
  for (const Case& c : cases) {
    ResetStory();
    ShowBackground();
    EXPECT_EQ(RunLine(c.line), c.result) << c.line;
    EXPECT_EQ(SlotState(1), c.slot1State) << c.line;
  }

  // A bare quake swings 6 times and "s" swings 2 times. A zoom factor of 0 is taken as 1.
  ResetStory();
  RunLine("@@quake");
  EXPECT_EQ(quakeSwings, 6);
  RunLine("@@quake,s");
  EXPECT_EQ(quakeSwings, 2);
  RunLine("@@zoom,11,0");
  EXPECT_EQ(zoomFactor, 1);
  RunLine("@@zoom,11,4");
  EXPECT_EQ(zoomFactor, 4);
  // Blink step = (540 / period) * 100 / frame sleep. With period 7 and 15 ms: 540 / 7 = 77, 7700 /
  // 15 = 513.
  frameSleepMs = 15;
  RunLine("@@blink,3,7,true");   // no background to blink: no wait
  EXPECT_FALSE(scriptWait);
  ShowBackground();
  RunLine("@@blink,3,7,true");
  EXPECT_EQ(blinkCount, 3);
  EXPECT_EQ(blinkStep, (540 / 7) * 100 / 15);
  EXPECT_TRUE(scriptWait);
  frameSleepMs = 0;
  // With period 0 taken as 1 and frame time 0 taken as 1, the step is 540 * 100 = 54000.
  RunLine("@@blink,1,0");   // period below 1 taken as 1, no division by a zero frame time
  EXPECT_EQ(blinkStep, 54000);
  RunLine("@@fall,2");
  EXPECT_EQ(waitForClick, 1);
  PrintLog log;
  RunLine("@@move,21");
  EXPECT_TRUE(log.Contains("ごめん、見つけられなかったみたいだ・・・"));
}

// Known filter words return 0. An unknown or missing word returns -1 and leaves the blood overlay
// in place.
TEST_F(StageCommandTest, Filters) {
  struct Case {
    const char* line;
    bool blueBefore;
    int result;
    int overlay;
    bool past, blue;
  };
  // UnBlue clears the overlay only when blueFlag was set, and otherwise leaves blood.
  const Case cases[] = {
      {"@@filter,past", false, 0, kEffectPast, true, false},
      {"@@filter,blue", false, 0, kEffectBlue, false, true},
      {"@@filter,UnBlue", true, 0, kEffectNone, false, false},
      {"@@filter,UnBlue", false, 0, kEffectBlood, false, false},
      {"@@filter,normal", false, 0, kEffectNone, false, false},
      {"@@filter,sepia", false, -1, kEffectBlood, false, false},
      {"@@filter", false, -1, kEffectBlood, false, false},
  };
  for (const Case& c : cases) {
    ResetStory();
    overlayEffect = kEffectBlood;
    blueFlag = c.blueBefore;
    EXPECT_EQ(RunLine(c.line), c.result) << c.line;
    EXPECT_EQ(overlayEffect, c.overlay) << c.line;
    EXPECT_EQ(pastFlag, c.past) << c.line;
    EXPECT_EQ(blueFlag, c.blue) << c.line;
  }
}

// attack stores its mode and picture. A new background or a bare attack puts the mode back to 1.
TEST_F(StageCommandTest, ScreenEffectCommands) {
  RunLine("@@attack,./back/sky.png,3,5");
  EXPECT_EQ(transitionMode, 3);
  EXPECT_STREQ(transitionName, "./back/sky.png");
  RunLine("@@back,./back/room.png");   // any transition is reset by a new background
  EXPECT_EQ(transitionMode, 1);
  RunLine("@@attack,./back/sky.png,2,5");
  RunLine("@@attack");
  EXPECT_EQ(transitionMode, 1);

  // blood holds the story and starts the flash at step 10 with the picture fully opaque.
  RunLine("@@blood");
  EXPECT_EQ(overlayEffect, kEffectBlood);
  EXPECT_TRUE(scriptWait);
  EXPECT_EQ(flashStep, 10);
  EXPECT_EQ(bloodImageAlpha, 255);

  RunLine("@@run");
  EXPECT_EQ(overlayEffect, kEffectRunLines);
  EXPECT_TRUE(runFlag);
  RunLine("@@run,stop");
  EXPECT_EQ(overlayEffect, kEffectNone);
  EXPECT_FALSE(runFlag);

  RunLine("@@timePassed,./back/sky.png");
  EXPECT_TRUE(timePassedOn);
  EXPECT_STREQ(timePassedName, "./back/sky.png");
}

// At most ten shots are kept. The '$' waits fill from the last shot down: with 3 shots, waits[2]
// is 500, waits[1] is 800, and waits[0] keeps 0.
TEST_F(StageCommandTest, ShootFillsTheWaitsFromTheLast) {
  RunLine("@@shoot,3,500$800");
  EXPECT_EQ(overlayEffect, kEffectShooting);
  EXPECT_EQ(shotsLeft, 3);
  EXPECT_EQ(shotWaits[2], 500);
  EXPECT_EQ(shotWaits[1], 800);
  EXPECT_EQ(shotWaits[0], 0);
  EXPECT_TRUE(scriptWait);

  // With 14 shots asked for, the count is held at 10. Waits 1 to 9 fill indexes 9 down to 1, and
  // waits 10 to 12 are dropped.
  RunLine("@@shoot,14,1$2$3$4$5$6$7$8$9$10$11$12");
  EXPECT_EQ(shotsLeft, 10);
  EXPECT_EQ(shotWaits[9], 1);
  EXPECT_EQ(shotWaits[1], 9);
  EXPECT_EQ(shotWaits[0], 0);
}

// The name is matched only as a value, so quotes and SQL-like text just find no row. The number
// picks the flag column, and 11 has no column.
TEST_F(StageCommandTest, CgUnlocksItsFlagThroughABoundName) {
  Dir().Exec("UPDATE T_CG SET flg1 = 0, flg2 = 0, flg3 = 0, flg10 = 0");
  struct Case {
    std::string name;
    int number;
    const char* column;
    long long rowsSet;
  };
  const Case cases[] = {
      {"cg00", 1, "flg1", 1},
      {Sjis("夕焼け"), 2, "flg2", 1},
      {"it's", 10, "flg10", 1},
      {"x' OR '1'='1", 3, "flg3", 0},   // only a name, never SQL
      {"cg03", 11, "flg1", 1},          // no such column: nothing changes
  };
  for (const Case& c : cases) {
    ResetStory();
    EXPECT_EQ(RunLine("@@cg," + c.name + "," + std::to_string(c.number)), 1) << c.name;
    EXPECT_TRUE(cgOverlayOn);
    EXPECT_EQ(Dir().QueryInt(std::string("SELECT COUNT(*) FROM T_CG WHERE ") + c.column + " = 1"),
              c.rowsSet)
        << c.name;
  }
  EXPECT_EQ(Dir().QueryInt("SELECT flg1 FROM T_CG WHERE name = 'cg03'"), 0);
  ResetStory();
  RunLine("@@cg,cg00,1");
  // Name cg00 with number 1 gives layer picture "./08/cg001.png".
  EXPECT_STREQ(cgLayers[cgCurrentLayer].name, "./08/cg001.png");

  PrintLog log;
  EXPECT_EQ(RunLine("@@cg,cg00", 6), -1);
  EXPECT_TRUE(log.Contains("7行目 CGの指定にしては指定部が少なくないかい？"));
}

// chView with no value switches between 0 and 1. A value n sets viewpoint n - 1.
TEST_F(StageCommandTest, CockpitSwitchesAndViewpoints) {
  RunLine("@@chView");
  EXPECT_EQ(viewpoint, 1);
  RunLine("@@chView");
  EXPECT_EQ(viewpoint, 0);
  RunLine("@@chView,3");
  EXPECT_EQ(viewpoint, 2);
  RunLine("@@chView,9");   // outside 0..3: ignored
  EXPECT_EQ(viewpoint, 2);

  // armerOn turns the HUD on with viewpoint 3 and the cockpit-boot overlay. armerOff clears the
  // battle fields and the viewpoint but leaves that overlay.
  RunLine("@@armerOn");
  EXPECT_TRUE(armourHudOn);
  EXPECT_EQ(viewpoint, 3);
  EXPECT_EQ(overlayEffect, kEffectCockpitBoot);
  battleState.standbyDone = true;
  battleState.cutHoleX = 5;
  RunLine("@@armerOff");
  EXPECT_FALSE(armourHudOn);
  EXPECT_FALSE(scriptWait);
  EXPECT_FALSE(battleState.standbyDone);
  EXPECT_EQ(battleState.cutHoleX, 0);
  EXPECT_EQ(viewpoint, 0);
  EXPECT_EQ(overlayEffect, kEffectCockpitBoot);

  // ecm returns 1 for "on" and for no value, which turns it off, and returns 0 for any other word.
  // The other cockpit commands return 0 when they act and -1 when their field is missing.
  BattleState& b = battleState;
  EXPECT_EQ(RunLine("@@ecm,on"), 1);
  EXPECT_TRUE(b.ecmOn);
  EXPECT_EQ(b.ecmShown, b.ecmOnImage);
  EXPECT_EQ(b.radarShown, b.radarOnImage);
  EXPECT_EQ(RunLine("@@ecm"), 1);
  EXPECT_FALSE(b.ecmOn);
  EXPECT_EQ(b.ecmShown, b.ecmOffImage);
  EXPECT_EQ(RunLine("@@ecm,maybe"), 0);

  EXPECT_EQ(RunLine("@@usaAlart,on"), 0);
  EXPECT_TRUE(b.alertOn);
  EXPECT_EQ(RunLine("@@usaAlart,off"), 0);
  EXPECT_FALSE(b.alertOn);
  EXPECT_EQ(RunLine("@@usaAlart"), -1);

  EXPECT_EQ(RunLine("@@comWindow"), -1);
  b.comWinOn = true;
  EXPECT_EQ(RunLine("@@comWindow,off"), 0);
  EXPECT_FALSE(b.comWinOn);
  EXPECT_EQ(RunLine("@@comWindow,./back/sky.png"), 0);
  EXPECT_TRUE(b.comWinOn);

  EXPECT_EQ(RunLine("@@zoomWin"), -1);
  b.zoomOpen = 100;
  EXPECT_EQ(RunLine("@@zoomWin,./back/sky.png"), 0);
  EXPECT_TRUE(b.zoomWinOn);
  EXPECT_EQ(b.zoomOpen, 0);
  EXPECT_STREQ(b.zoomName, "./back/sky.png");
  EXPECT_GT(b.zoomImage, 0);
  EXPECT_EQ(RunLine("@@zoomWin,off"), 0);
  EXPECT_FALSE(b.zoomWinOn);
  EXPECT_EQ(RunLine("@@zoomWin,10,20,300,200"), 0);
  EXPECT_TRUE(b.zoomWinOn);
  EXPECT_EQ(b.zoomRect[2], 300);
}

TEST_F(StageCommandTest, UsaModePairs) {
  struct Case {
    const char* line;
    int result;
    bool standbyOn, highF, suppression;
  };
  // Fields are read as mode word and value pairs. A word with no value makes the call return 1. A
  // bad value is read again as the next mode word.
  const Case cases[] = {
      {"@@usaMode,highFration,on", 0, false, true, false},
      {"@@usaMode,standBy,on,supression", 1, true, false, false},
      {"@@usaMode,supression,on,highFration,on", 0, false, true, true},
      {"@@usaMode,supression,yes,highFration,on", 0, false, true, false},   // bad value re-read
      {"@@usaMode,warp,on,supression,on", 0, false, false, true},
      {"@@usaMode,highFration,off", 0, false, false, false},
  };
  for (const Case& c : cases) {
    ResetStory();
    BattleState& b = battleState;
    b.standbyShown = b.standbyOffImage;
    b.highFShown = b.highFOffImage;
    b.suppressionShown = b.suppressionOffImage;
    b.suppressionOn = b.highFOn = false;
    // For the "off" case, high F starts on so that clearing it can be seen.
    if (std::strstr(c.line, "highFration,off") != nullptr) b.highFOn = true;
    EXPECT_EQ(RunLine(c.line), c.result) << c.line;
    // Standby counts as on only when the shown image is the on image and that differs from the off
    // image.
    EXPECT_EQ(b.standbyShown == b.standbyOnImage && b.standbyOnImage != b.standbyOffImage,
              c.standbyOn)
        << c.line;
    EXPECT_EQ(b.highFOn, c.highF) << c.line;
    EXPECT_EQ(b.suppressionOn, c.suppression) << c.line;
  }
}


// A quake cut short by a new background leaves no count behind: the next
// quake swings as many times as one on a stage that never quaked.
TEST_F(StageCommandTest, AQuakeCutShortLeavesTheNextOneWhole) {
  // Counts draw frames until slot 1 leaves the quake state, stopping at 200 in case it never does.
  auto framesOfQuake = [] {
    int frames = 0;
    while (SlotState(1) == kSpriteQuake && frames < 200) {
      DrawStage();
      ++frames;
    }
    return frames;
  };
  ResetStory();
  ShowBackground();
  RunLine("@@quake,s");
  const int whole = framesOfQuake();
  // More than six frames are needed so that the six draws below stop the quake part-way.
  ASSERT_GT(whole, 6);

  ResetStory();
  ShowBackground();
  RunLine("@@quake,s");
  for (int i = 0; i < 6; ++i) DrawStage();
  // A nonzero count confirms the quake is still running when the new background arrives.
  ASSERT_GT(quakeCount, 0);
  ShowBackground();   // the new background ends the quake half-way
  RunLine("@@quake,s");
  EXPECT_EQ(framesOfQuake(), whole);
}
}  // namespace
}  // namespace script_test
