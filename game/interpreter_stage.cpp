// The script interpreter: stage, sound and cockpit commands.
#include <algorithm>
#include <cstring>
#include <string>

#include "cockpit.h"
#include "database.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "settings.h"
#include "sjis_text.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"

namespace {

// Sets the state of the sprite shown in a slot, and does nothing when FindSpriteSlot finds no
// sprite there.
void SetSlotState(int slot, int spriteState) {
  if (SpriteSlot* sprite = FindSpriteSlot(slot)) SetSpriteState(*sprite, spriteState);
}

// An empty field, "null", "NULL" or kSjisBlackWord means no picture. Any other spelling, such as
// "Null", is taken as a file path.
bool IsNoPictureWord(const char* word) {
  return word[0] == '\0' || std::strcmp(word, "null") == 0 || std::strcmp(word, "NULL") == 0 ||
         std::strcmp(word, kSjisBlackWord) == 0;
}

}  // namespace

// Character images and background.

int RunCharaCommand(ScriptState* state) {
  (void)state;
  const int x = ScriptFieldNumber(1);
  const int y = ScriptFieldNumber(2);
  const int id = ScriptFieldNumber(3);
  const int slot = ScriptFieldNumber(4);
  const char* file = ScriptField(5);
  // A file field of exactly "bstop" stops and deletes the BGM.
  if (std::strcmp(file, "bstop") == 0) StopAndDeleteBgm();
  GamePrint("立ち絵: %s を座標(%d,%d)に表示するよ\n", SjisForPrint(file), x, y);
  RegisterCharaImage(id, file);
  ShowCharaImage(id, slot, x, y, 1);
  // spriteCount counts the commands that showed a sprite. "@@back", "@@hide", "@@delchara" and
  // centre messages lower it or set it to 0.
  ++spriteCount;
  return 1;
}

int RunCharaloadCommand(ScriptState* state) {
  (void)state;
  ShowCharaImage(ScriptFieldNumber(1), ScriptFieldNumber(2), ScriptFieldNumber(3),
                 ScriptFieldNumber(4), 1);
  ++spriteCount;
  return 1;
}

int RunBackCommand(ScriptState* state) {
  (void)state;
  // transitionMode 1 means no transition, so any other mode is reset to the black cover first.
  if (transitionMode != 1) StartAttackEffect("", 1, 0);

  if (HasScriptField(2)) {
    int last = 2;
    // Fields are scanned from 2 up to the first empty one, and only the last of them is read as
    // the filter word. For example, "@@back,room.jpg,pout,bstop,past" reads "past".
    // "@@back,x,pout,,past" stops at the gap and reads "pout", which changes nothing.
    for (int i = 3; i < kTokenCount && HasScriptField(i); ++i) last = i;
    const char* word = ScriptField(last);
    if (std::strcmp(word, "now") == 0) {
      // "now" clears the past filter only while it is the current overlay. "blue" sets the overlay
      // only when no other effect is shown, but it always sets blueFlag.
      if (overlayEffect == kEffectPast) {
        pastFlag = false;
        overlayEffect = kEffectNone;
      }
    } else if (std::strcmp(word, "past") == 0) {
      pastFlag = true;
      overlayEffect = kEffectPast;
    } else if (std::strcmp(word, "blue") == 0) {
      blueFlag = true;
      if (overlayEffect == kEffectNone) overlayEffect = kEffectBlue;
    }
  } else if (spriteCount != 0) {
    GamePrint("%d人･･････誰かいるみたいだね、退場してもらおうか\n", spriteCount);
    ClearSpriteSlots();
    spriteCount = 0;
  }

  const bool picture = !IsNoPictureWord(ScriptField(1));
  if (picture) {
    RegisterCharaImage(1, ScriptField(1));
  } else {
    savedBackgroundName[0] = '\0';
    GamePrint("背景黒くしていいんだよね？\n");
    SetSlotState(1, kSpriteLeave);
  }

  const SoundHandle lastSe = LastSoundEffect();
  // A last sound effect that is still playing (state not 0) is stopped and released.
  if (GetSoundHandlePlayState(lastSe) != 0) {
    StopSoundHandle(lastSe);
    DeleteKitHandle(lastSe, 0);
  }

  // After "pout", the picture is shown with mode 3 and the BGM stop word is read from field 3.
  // Otherwise it is read from field 2 and handled before the picture is shown with mode 1. The BGM
  // is stopped only while it is playing.
  if (ScriptFieldIs(2, "pout")) {
    if (picture) ShowCharaImage(1, 1, 0, 0, 3);
    if (ScriptFieldIs(3, "bstop") && GetSoundHandlePlayState(bgmHandle) != 0) StopAndDeleteBgm();
  } else {
    if (ScriptFieldIs(2, "bstop") && GetSoundHandlePlayState(bgmHandle) != 0) StopAndDeleteBgm();
    if (picture) ShowCharaImage(1, 1, 0, 0, 1);
  }
  return 1;
}

int RunChangefaceCommand(ScriptState* state) {
  (void)state;
  GamePrint("表情変化をしてみようか\n");
  const int oldSlot = ScriptFieldNumber(1);
  const int newId = ScriptFieldNumber(2);
  const char* file = ScriptField(3);

  int x = 0, y = 0;
  // Slots from index 2 up are searched for the sprite in slot oldSlot, and an oldSlot of 0 never
  // matches. If none is found, the new face appears at (0, 0).
  for (int i = 2; i < kStageSlots; ++i) {
    SpriteSlot& sprite = spriteSlots[i];
    if (sprite.slot != oldSlot || oldSlot == 0) continue;
    x = sprite.x;
    y = sprite.y;
    SetSpriteState(sprite, kSpriteFaceChangeOut);
    GamePrint("表情変化前に指定したグラフィック%dが見つかったよ\n", sprite.slot - 1);
    break;
  }

  int id = newId;
  bool registered = false;
  // A file already registered in charaImages from index 2 up reuses that image's id. Otherwise it
  // is registered under newId. Either way it is shown in slot newId with mode 2.
  for (int i = 2; i < kStageSlots; ++i) {
    if (std::strcmp(charaImages[i].file, file) != 0) continue;
    GamePrint("既に登録済みの画像みたいだね\n");
    GamePrint("登録済みの画像だったみたいだね\n");
    id = charaImages[i].id;
    registered = true;
    break;
  }
  if (!registered) {
    GamePrint("未登録の画像だったみたいだね\n");
    RegisterCharaImage(newId, file);
  }
  ShowCharaImage(id, newId, x, y, 2);
  return 1;
}

int RunDelcharaCommand(ScriptState* state) {
  const int slot = ScriptFieldNumber(1);
  SpriteSlot* sprite = FindSpriteSlot(slot);
  if (sprite != nullptr) SetSpriteState(*sprite, kSpriteLeave);
  // The count drops even when no sprite was found in the slot.
  --spriteCount;
  if (sprite == nullptr) {
    GamePrint("%d行目　もしかすると%dの完全削除に失敗しているかもしれない\n",
              state->currentLine + 1, slot);
  }
  // A found sprite has its own image unregistered. Otherwise UnregisterCharaImage is called with
  // -1.
  if (sprite != nullptr) {
    UnregisterShownImage(*sprite);
  } else {
    UnregisterCharaImage(-1);
  }
  return 1;
}

int RunHideCommand(ScriptState* state) {
  (void)state;
  const int slot = ScriptFieldNumber(1);
  GamePrint("ID %d のキャラを退場させるね\n", slot);
  SetSlotState(slot, kSpriteLeave);
  --spriteCount;
  return 1;
}

int RunAlldelCommand(ScriptState* state) {
  (void)state;
  GamePrint("キャラを全員退場させるね\n");
  // Only the flag is raised here; sprites leave when the flag is acted on elsewhere.
  allLeave = true;
  return 1;
}

int RunMoveCommand(ScriptState* state) {
  (void)state;
  const int slot = ScriptFieldNumber(1);
  GamePrint("探すのは%dだね？\n", slot);
  // Slot numbers 1 to kStageSlots are searched, and only the first sprite in that slot starts to
  // move.
  if (slot >= 1 && slot <= kStageSlots) {
    for (SpriteSlot& sprite : spriteSlots) {
      if (sprite.slot != slot) continue;
      SetSpriteState(sprite, kSpriteMove);
      GamePrint("見つけた！\n");
      GamePrint("そっち、いっていいかな？\n");
      return 1;
    }
  }
  GamePrint("ごめん、見つけられなかったみたいだ・・・\n");
  return 1;
}

int RunFallCommand(ScriptState* state) {
  (void)state;
  // The command returns -1 without a slot and 0 after starting the fall, which sets waitForClick.
  if (!HasScriptField(1)) {
    GamePrint("落下指定が失敗したみたいだね\n");
    return -1;
  }
  const int slot = ScriptFieldNumber(1);
  waitForClick = 1;
  SetSlotState(slot, kSpriteFall);
  GamePrint("%d が落下するみたいだね。大丈夫かな...？\n", slot);
  return 0;
}

int RunQuakeCommand(ScriptState* state) {
  (void)state;
  // "s" gives 2 swings. "l", or any other word or none, gives 6.
  if (ScriptFieldIs(1, "s")) {
    quakeSwings = 2;
    GamePrint("揺れは小さくて大丈夫？\n");
  } else if (ScriptFieldIs(1, "l")) {
    quakeSwings = 6;
    GamePrint("揺れは大きくてもいいのかな･･･？\n");
  } else {
    quakeSwings = 6;
    GamePrint("指定されてないみたいだけど大丈夫？\n");
  }
  SetSlotState(1, kSpriteQuake);
  GamePrint("背景を揺らすよ、上手くいくかな\n");
  return 1;
}

int RunPintoutCommand(ScriptState* state) {
  (void)state;
  SetSlotState(1, kSpriteFocusOut);
  return 1;
}

int RunZoomCommand(ScriptState* state) {
  (void)state;
  // Only a first field of 11 zooms, with the factor held at 1 or more; "@@zoom,11,0" zooms by 1.
  // Anything else shows the background normally and resets the factor to 1.
  if (ScriptFieldNumber(1) == 11) {
    const int factor = ScriptFieldNumber(2);
    zoomFactor = factor < 1 ? 1 : factor;
    SetSlotState(1, kSpriteZoom);
  } else {
    SetSlotState(1, kSpriteShown);
    zoomFactor = 1;
  }
  return 1;
}

int RunBlinkCommand(ScriptState* state) {
  (void)state;
  int period = ScriptFieldNumber(2);
  if (period < 1) period = 1;
  SpriteSlot* background = FindSpriteSlot(1);
  // SetSpriteState may leave a sprite in another state, for example one that is leaving, so the
  // state is checked again below.
  if (background != nullptr) SetSpriteState(*background, kSpriteBlink);
  // Only a background that blinks ends the wait; a missing one or one that
  // is leaving would not.
  const bool blinks = background != nullptr && background->state == kSpriteBlink;
  if (blinks) background->alpha = 255;
  blinkCount = ScriptFieldNumber(1);
  // The arithmetic is in integers. For example, period 10 and frameSleepMs 16 give 540 / 10 = 54,
  // then 5400, then 5400 / 16 = 337. A period of 600 gives 540 / 600 = 0, so the step is 0. With
  // frameSleepMs 0 the division is skipped.
  int step = (540 / period) * 100;
  if (frameSleepMs != 0) step /= frameSleepMs;
  // A period longer than the lids can follow would leave them without
  // movement, and a blink begun with them part-way would never reach an end
  // to count: they move as slowly as they can instead, one unit a frame. At
  // an end that still counts a turn in every frame, as no movement did.
  if (step < 1) {
    GamePrint("瞬きの周期%dは長すぎるみたいだ、一番ゆっくり瞬くね\n", period);
    step = 1;
  }
  blinkStep = step;
  // The story is held only when field 3 is "true" and the background really is blinking.
  if (ScriptFieldIs(3, "true") && blinks) HoldStory(kHoldBlink);
  return 1;
}

// Screen effects and the CG overlay.

int RunFilterCommand(ScriptState* state) {
  (void)state;
  // The command returns 0 once a filter word is carried out, and -1 when the word is missing or
  // unknown.
  if (!HasScriptField(1)) {
    GamePrint("フィルター指定間違っていないかな？\n");
    return -1;
  }
  if (ScriptFieldIs(1, "past")) {
    pastFlag = true;
    GamePrint("振り返ってみよう\n");
    overlayEffect = kEffectPast;
  } else if (ScriptFieldIs(1, "blue")) {
    overlayEffect = kEffectBlue;
    blueFlag = true;
    GamePrint("鬱だ、シズメヨウ\n");
  } else if (ScriptFieldIs(1, "UnBlue")) {
    // "UnBlue" clears the overlay only while blueFlag is set, so a past filter shown without blue
    // stays.
    if (blueFlag) {
      blueFlag = false;
      overlayEffect = kEffectNone;
    }
    GamePrint("もう欝々とした雰囲気はごめんだね\n");
  } else if (ScriptFieldIs(1, "normal")) {
    // "normal" clears the overlay and pastFlag but leaves blueFlag as it was.
    overlayEffect = kEffectNone;
    pastFlag = false;
    GamePrint("現在かな\n");
  } else {
    return -1;
  }
  return 0;
}

int RunAttackCommand(ScriptState* state) {
  (void)state;
  GamePrint("攻撃エフェクト上手くいくかな？\n");
  // With no picture, the transition is simply reset to its black cover.
  if (!HasScriptField(1)) {
    StartAttackEffect("", 1, 0);
    return 1;
  }
  StartAttackEffect(ScriptField(1), ScriptFieldNumber(2), ScriptFieldNumber(3));
  // The sound in field 4 plays only when the story is neither skipping nor replaying. Without it,
  // the sound-effect ring index wraps to 0 once it has reached 10.
  if (HasScriptField(4)) {
    LoadSoundEffectIntoRing(ScriptField(4), !skipping && !replaying);
  } else if (seNextIndex >= 10) {
    seNextIndex = 0;
  }
  return 1;
}

int RunBloodCommand(ScriptState* state) {
  (void)state;
  overlayEffect = kEffectBlood;
  // The shared flash values are reset so the blood effect starts from a clear screen. The story is
  // held until the effect ends.
  flashAlpha = 0;
  flashStep = 10;
  bloodImageAlpha = 255;
  HoldStory(kHoldBlood);
  GamePrint("あはは、綺麗だね\n");
  return 1;
}

int RunShootCommand(ScriptState* state) {
  (void)state;
  int count = ScriptFieldNumber(1);
  // The count is held to 0..10 to fit times. The "$" parts of field 2 fill times from the end, and
  // times[0] stays 0. For example, a count of 3 with "100$200" gives times = {0, 200, 100}. A
  // count of 0 or 1 reads no parts.
  if (count < 0) count = 0;
  if (count > 10) count = 10;
  SplitLine(ScriptField(2), partTokens, "$", 10);
  int times[10] = {};
  for (int i = 0; i <= count - 2; ++i) {
    times[count - 1 - i] = TextToInt(TokenPart(partTokens, i));
    GamePrint("StopTemer %d = %d\n", i, times[count - 1 - i]);
  }
  StartShootingSequence(count, times, HasScriptField(3) ? ScriptField(3) : "null");
  GamePrint("あはは、綺麗だね\n");
  return 1;
}

int RunRunCommand(ScriptState* state) {
  (void)state;
  // With no field, running lines start at frame 0 on the current clock. Any field, whatever it
  // says, stops them.
  if (!HasScriptField(1)) {
    overlayEffect = kEffectRunLines;
    runSwitchTime = GetMillisecondCounter();
    runFrame = 0;
    runFlag = true;
  } else {
    runFlag = false;
    overlayEffect = kEffectNone;
  }
  return 1;
}

int RunTimePassedCommand(ScriptState* state) {
  (void)state;
  StartTimePassedEffect(HasScriptField(1) ? ScriptField(1) : "null");
  GamePrint("時間経過エフェクトをやってみよう\n");
  return 1;
}

int RunCgCommand(ScriptState* state) {
  // Both the picture name and its number are required; without them the command returns -1 before
  // the database is opened.
  if (!HasScriptField(1) || !HasScriptField(2)) {
    GamePrint("%d行目 CGの指定にしては指定部が少なくないかい？\n", state->currentLine + 1);
    return -1;
  }
  const char* name = ScriptField(1);
  const int number = ScriptFieldNumber(2);
  sqlite3* db = nullptr;
  OpenGameDatabase(kDescriptionDatabase, &db);
  // For example, name "sea" with number 3 gives "./08/sea3", to which AppendPngExtension adds the
  // extension.
  const std::string path = AppendPngExtension(std::string("./08/") + name + std::to_string(number));
  // The column name comes from the number alone; the picture name is bound.
  const std::string sql = "UPDATE T_CG SET flg" + std::to_string(number) + " = 1 WHERE name = ?";
  sqlite3_stmt* statement = PrepareStatement(db, sql.c_str());
  BindSjisText(statement, 1, name);
  StepStatement(statement);
  FinalizeStatement(statement);
  CloseGameDatabase(db);
  // The new picture cross-fades in on the other CG layer.
  ControlCgOverlay(path.c_str());
  cgOverlayOn = true;
  return 1;
}

// Sound.

int RunSeloadCommand(ScriptState* state) {
  (void)state;
  // Only skipping keeps the sound silent here; replay does not.
  LoadSoundEffectIntoRing(ScriptField(1), !skipping);
  return 1;
}

int RunSeplayCommand(ScriptState* state) {
  (void)state;
  const int index = ScriptFieldNumber(1);
  // The index is checked against the ten handles, and nothing plays while skipping or replaying.
  if (index >= 0 && index < 10 && !skipping && !replaying) PlaySoundHandle(seHandles[index], 1, 1);
  return 1;
}

int RunSestopCommand(ScriptState* state) {
  (void)state;
  StopAllSoundEffects();
  return 1;
}

int RunBgmCommand(ScriptState* state) {
  (void)state;
  // "NULL" starts a fade-out of the BGM rather than stopping it at once, and bgmName is set to
  // "NULL".
  if (ScriptFieldIs(1, "NULL")) {
    GamePrint("BGMを止めるね\n");
    CopyBounded(bgmName, "NULL");
    StartBgmFade();
    return 1;
  }
  StartScriptBgm(ScriptField(1), true);
  // Outside replay the handle is played again: with play type 1 when field 2 is "noLoop", or
  // otherwise with type 3, the type StartScriptBgm used.
  if (!replaying) PlaySoundHandle(bgmHandle, ScriptFieldIs(2, "noLoop") ? 1 : 3, 1);
  return 1;
}

// Cockpit overlay.

int RunChViewCommand(ScriptState* state) {
  (void)state;
  if (!HasScriptField(1)) {
    // With no field, the viewpoint flips between 0 and 1; from 3, (3 + 1) % 2 gives 0.
    SetViewpoint((viewpoint + 1) % 2);
  } else {
    // Held near 1..4 so that n - 1 cannot overflow; n outside stays outside.
    SetViewpoint(std::clamp(ScriptFieldNumber(1), 0, 5) - 1);
  }
  return 1;
}

int RunArmerOnCommand(ScriptState* state) {
  (void)state;
  // The armour HUD always comes up at viewpoint 3.
  SetArmourHud(1);
  SetViewpoint(3);
  GamePrint("ウサちゃん起動するんだね\n");
  return 1;
}

int RunArmerOffCommand(ScriptState* state) {
  (void)state;
  armourHudOn = false;
  // The cockpit start-up and zoom-window holds are released, so the story does not wait on effects
  // that are switched off with the HUD.
  ReleaseStory(kHoldCockpitStartUp | kHoldZoomWindow);
  battleState.cutHoleX = 0;
  battleState.cutHoleY = 0;
  SetViewpoint(0);
  battleState.standbyDone = false;
  return 1;
}

int RunEcmCommand(ScriptState* state) {
  (void)state;
  // A missing field or "off" shows the off images. "on" shows the on images. Any other word is
  // logged and gives 0.
  if (!HasScriptField(1) || ScriptFieldIs(1, "off")) {
    battleState.ecmShown = battleState.ecmOffImage;
    battleState.radarShown = battleState.radarOffImage;
    battleState.ecmOn = false;
    GamePrint("ECMを解除したよ\n");
    return 1;
  }
  if (ScriptFieldIs(1, "on")) {
    battleState.ecmShown = battleState.ecmOnImage;
    battleState.radarShown = battleState.radarOnImage;
    battleState.ecmOn = true;
    GamePrint("us1.ecmを起動\n");
    GamePrint("専用回線を開くよ\n");
    return 1;
  }
  GamePrint("ECMモードの指定がおかしいかもしれないね\n");
  return 0;
}

namespace {

// The values index kBadValue in RunUsaModeCommand, where kModeUnknown maps to its empty entry.
enum UsaMode { kModeUnknown, kModeStandby, kModeHighF, kModeSuppression };

// Mode words are matched case-sensitively and exactly as spelled here.
UsaMode UsaModeOf(const char* word) {
  if (std::strcmp(word, "standBy") == 0) return kModeStandby;
  if (std::strcmp(word, "highFration") == 0) return kModeHighF;
  if (std::strcmp(word, "supression") == 0) return kModeSuppression;
  return kModeUnknown;
}

void SwitchUsaMode(UsaMode mode, bool on) {
  BattleState& b = battleState;
  switch (mode) {
    case kModeStandby:
      // Standby changes only its image; there is no on flag for it.
      b.standbyShown = on ? b.standbyOnImage : b.standbyOffImage;
      break;
    case kModeHighF:
      b.highFShown = on ? b.highFOnImage : b.highFOffImage;
      b.highFOn = on;
      if (on) {
        GamePrint("ハイフレーションモードを起動\n");
        GamePrint("限界時間に注意してね\n");
      } else {
        GamePrint("ハイフレーションモードを終了するよ\n");
        GamePrint("あとでちゃんと整備しなきゃね\n");
      }
      break;
    case kModeSuppression:
      b.suppressionShown = on ? b.suppressionOnImage : b.suppressionOffImage;
      b.suppressionOn = on;
      GamePrint(on ? "サプレッションモードを起動\n" : "サプレッションモードを終了するよ\n");
      break;
    case kModeUnknown:
      break;
  }
}

}  // namespace

int RunUsaModeCommand(ScriptState* state) {
  (void)state;
  static const char* const kBadValue[] = {
      "", "スタンバイモードの指定がおかしいかもしれないね\n",
      "ハイフレーションモードの指定がおかしいかもしれないね\n",
      "サプレッションモードの指定がおかしいかもしれないね\n"};
  // Fields are read as mode word and value pairs, and unknown words are skipped. For example,
  // "@@usaMode,highFration,on,supression" turns high-F on, then finds no value after "supression",
  // turns it off and returns 1. If the fields run out without that, the command returns 0.
  int i = 1;
  while (HasScriptField(i)) {
    const UsaMode mode = UsaModeOf(ScriptField(i));
    if (mode == kModeUnknown) {
      ++i;
      continue;
    }
    const char* value = ScriptField(i + 1);   // "" past the last field, also past field 99
    if (std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0) {
      // The second letter tells "on" apart from "off".
      SwitchUsaMode(mode, value[1] == 'n');
      i += 2;
    } else if (value[0] == '\0') {
      SwitchUsaMode(mode, false);
      return 1;
    } else {
      // After a bad value only one field is consumed, so the value itself is read next as a word
      // and skipped if it is unknown.
      GamePrint("%s", kBadValue[mode]);
      ++i;
    }
  }
  return 0;
}

int RunComWindowCommand(ScriptState* state) {
  (void)state;
  if (!HasScriptField(1)) {
    GamePrint("誰と通信する気なのかわからないね......\n");
    return -1;
  }
  // Any word other than "off" opens the communication window with that word as its argument. The
  // command returns 0 in either case.
  if (ScriptFieldIs(1, "off")) {
    battleState.comWinOn = false;
    GamePrint("以上、通信終わり......回線を閉じるね\n");
  } else {
    OpenCommWindow(ScriptField(1));
  }
  return 0;
}

int RunZoomWinCommand(ScriptState* state) {
  (void)state;
  if (!HasScriptField(1)) {
    GamePrint("一体、君はどこを見たいんだい......？\n");
    return -1;
  }
  BattleState& b = battleState;
  if (ScriptFieldIs(1, "off")) {
    b.zoomWinOn = false;
    GamePrint("ズームおわり！\n");
  } else if (!HasScriptField(2)) {
    ShowZoomPicture(ScriptField(1));
  } else {
    OpenZoomWindow(ScriptFieldNumber(1), ScriptFieldNumber(2), ScriptFieldNumber(3),
                   ScriptFieldNumber(4));
  }
  return 0;
}

int RunUsaAlartCommand(ScriptState* state) {
  (void)state;
  // Only "on" and "off" change the alert, and both return 0; any other word gives -1.
  if (ScriptFieldIs(1, "on")) {
    battleState.alertOn = true;
    GamePrint("損傷甚大……これ以上はまずいね\n");
    return 0;
  }
  if (ScriptFieldIs(1, "off")) {
    battleState.alertOn = false;
    GamePrint("アラート解除、通常状態ってことでいいのかな\n");
    return 0;
  }
  GamePrint("アラート？何が起きたというのかな......？\n");
  return -1;
}
