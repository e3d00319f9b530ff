// The cockpit overlay and the shooting sequence.
#include "cockpit.h"

#include <cstdio>
#include <cstring>

#include "effects.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "settings.h"
#include "stage.h"
#include "text.h"

BattleState battleState = {};
bool armourHudOn = false;
int alertStep = 5;
bool hudImagesPending = true;
GraphHandle blackFilterImage = 0;
GraphHandle cutInAltImage = 0;
int shotsLeft = 0;
bool shotPaused = false;
int shotPauseStart = 0;
int shotWaits[10] = {};
SoundHandle shotSound = -1;
ColourValue flashColour = 0;
bool zoomPicturePending = false;
CockpitSteps cockpitSteps = {};

// The values of the definitions above.
void ResetCockpitState() {
  battleState = {};
  armourHudOn = false;
  alertStep = 5;
  hudImagesPending = true;
  blackFilterImage = 0;
  cutInAltImage = 0;
  shotsLeft = 0;
  shotPaused = false;
  shotPauseStart = 0;
  std::memset(shotWaits, 0, sizeof shotWaits);
  shotSound = -1;
  flashColour = 0;
  zoomPicturePending = false;
  cockpitSteps = {};
}

namespace {

constexpr double kHalfTurn = 3.1415;

void ReleaseGraph(GraphHandle& handle) {
  if (handle > 0) DeleteKitHandle(handle, 0);
  handle = 0;
}

int Px(double baseX) { return static_cast<int>(baseX * scaleX); }
int Py(double baseY) { return static_cast<int>(baseY * scaleY); }

// The steps of the counters that count window pixels, at the size in force.
CockpitSteps StepsOfScreen() {
  return {screenWidth, screenHeight, screenWidth / 10, screenHeight / 10, screenWidth / 15,
          static_cast<int>(16 * scaleY), Px(20)};
}

// A counter of whole steps of one size as the same number of steps of another.
int Restep(int value, int from, int to) { return from > 0 ? value / from * to : value; }

// After a size change the cockpit goes on as if it had run at the new size
// from the start: each pixel counter keeps its number of steps, and the
// cut-in's target is made again at the window's size.
void FitCockpitToScreen() {
  const CockpitSteps was = cockpitSteps;
  const CockpitSteps now = StepsOfScreen();
  BattleState& b = battleState;
  b.cutHoleX = Restep(b.cutHoleX, was.holeX, now.holeX);
  b.cutHoleY = Restep(b.cutHoleY, was.holeY, now.holeY);
  b.frameReveal = Restep(b.frameReveal, was.frame, now.frame);
  b.panelReveal = Restep(b.panelReveal, was.panel, now.panel);
  b.modeReveal = Restep(b.modeReveal, was.mode, now.mode);
  if (!hudImagesPending) {
    ReleaseGraph(b.cockpitTarget);
    b.cockpitTarget = CreateDrawTargetGraph(screenWidth, screenHeight, 1);
  }
  cockpitSteps = now;
}

bool FitsScreen() { return cockpitSteps.width == screenWidth && cockpitSteps.height == screenHeight; }

// A picture over a rectangle of the 1920 x 1080 layout.
void DrawLaidOut(double x1, double y1, double x2, double y2, GraphHandle picture) {
  DrawGraphStretched(Px(x1), Py(y1), Px(x2), Py(y2), picture, 1);
}

void DrawBattleFrame() {
  const BattleState& b = battleState;
  const int W = screenWidth, H = screenHeight;
  SetBlendMode(1, 200);
  SetDrawClipArea(W / 2 - b.frameReveal, 0, W / 2 + b.frameReveal, H);
  DrawGraphStretched(0, 0, W, H, b.battleFrameImage, 1);
  ResetDrawClipArea();
}

// The start-up animation: black filter, turning circle, centre message, the
// cut-in with its growing hole, and the battle frame opening.
void StepBoot() {
  BattleState& b = battleState;
  const int W = screenWidth, H = screenHeight;

  SetBlendMode(1, b.cutAlpha);
  DrawGraphStretched(0, 0, W, H, blackFilterImage, 1);

  b.bootAngle += kHalfTurn / 18;
  if (b.bootAngle > kHalfTurn) {
    b.bootAngle = 0;
    if (b.bootTurns < 3) {
      ++b.bootTurns;
      GamePrint("OSロード中……第%d段階クリア\n", b.bootTurns);
    }
  }
  DrawGraphRotated(W / 2, H / 2, 250, 250, scaleX, b.bootAngle, b.bootCircleImage, 1, 0, 0);

  if (b.bootTurns >= 3) {
    if (b.centerReveal < 1920) {
      b.centerReveal += 120;
      if (b.centerReveal >= 1920) {
        b.centerReveal = 1920;
        GamePrint("……OS起動準備完了\n");
      }
    }
    SetDrawClipArea(0, 0, Px(b.centerReveal), H);
    DrawGraphStretched(0, 0, W, H, b.centerMessageImage, 1);
    ResetDrawClipArea();
  }

  if (b.centerReveal == 1920) {
    if (b.cutHoleX < 10 * W) {
      b.cutHoleX += cockpitSteps.holeX;
      b.cutHoleY += cockpitSteps.holeY;
    } else if (b.cutAlpha > 0) {
      b.cutAlpha -= 10;
    } else {
      b.cutAlpha = 0;
      SetDrawBrightness(255, 255, 255);
    }
    if (b.cutAlpha <= 100) {
      if (b.frameReveal > W) {
        b.bootDone = true;
        b.panelShown = true;
        GamePrint("Uniteral Sapression Armer Operation System 起動を確認\n");
        GamePrint("起動フェーズに移行\n");
      } else {
        b.frameReveal += cockpitSteps.frame;
      }
    }
    if (SetDrawTarget(b.cockpitTarget) == 0) {
      DrawGraphStretched(0, 0, W, H, b.cutInImage, 1);
      SetBlendMode(3, 255);
      DrawGraphStretched(-b.cutHoleX, -b.cutHoleY, W + b.cutHoleX, H + b.cutHoleY, b.blendImage, 1);
      SetBlendMode(2, 200);
      DrawGraphStretched(0, 0, W, H, b.additiveImage, 1);
      SetDrawTarget(kBackScreen);
      SetBlendMode(1, b.cutAlpha);
      DrawGraphStretched(0, 0, W, H, b.cockpitTarget, 1);
    }
  }

  DrawBattleFrame();
}

// The start-up's last step: stand-by reached, the story goes on.
void EndStartUp() {
  BattleState& b = battleState;
  b.standbyDone = true;
  GamePrint("……各部駆動系及び、伝送系異常なし\n");
  GamePrint("スタンバイモード起動確認......これでいけるね\n");
  b.standbyShown = b.standbyOnImage;
  ReleaseStory(kHoldCockpitStartUp);
  // Only its own effect code: a command may have started another since.
  if (overlayEffect == kEffectCockpitBoot) overlayEffect = kEffectNone;
}

void EndShooting() {
  if (overlayEffect == kEffectShooting) overlayEffect = kEffectNone;
  ReleaseStory(kHoldShooting);
  GamePrint("射撃訓練終了\n");
}

// The parts that open one after another once the start-up is done.
void StepPanels() {
  BattleState& b = battleState;
  const int W = screenWidth, H = screenHeight;

  if (b.panelShown) {
    if (320 * scaleY >= b.panelReveal) {
      b.panelReveal += cockpitSteps.panel;
    } else if (!b.mainMonitorReady) {
      b.mainMonitorReady = true;
      GamePrint("メインモニター正常起動\n");
    }
    SetBlendMode(1, windowAlpha);
    SetDrawClipArea(0, Py(770), W, static_cast<int>(770 * scaleY + b.panelReveal));
    if (!windowHidden) DrawGraphStretched(0, Py(770), W, Py(1090), b.messagePanelImage, 1);
  }

  if (b.mainMonitorReady) {
    SetBlendMode(1, 255);
    if (b.modeReveal <= Px(406)) {
      if (b.modeReveal >= Px(140) && !b.modesDone) {
        b.modesDone = true;
        GamePrint("……各種モード設定確認\n");
      }
      b.modeReveal += cockpitSteps.mode;
    }
    SetDrawClipArea(Px(757), Py(59), static_cast<int>(757 * scaleX + b.modeReveal), Py(87));
    DrawLaidOut(757, 59, 879, 87, b.standbyShown);
    DrawLaidOut(899, 59, 1021, 87, b.suppressionShown);
    DrawLaidOut(1041, 59, 1163, 87, b.highFShown);
  }

  if (b.modesDone) {
    if (b.radarReveal <= 402) {
      if (b.radarReveal >= 182 && !b.radarDone) {
        b.radarDone = true;
        GamePrint("……全方位電探起動\n");
      }
      b.radarReveal += 26;
    }
    SetDrawClipArea(Px(28), Py(212), Px(28 + b.radarReveal), Py(776));
    DrawLaidOut(190, 212, 358, 369, b.ecmShown);
    DrawLaidOut(28, 282, 430, 564, b.radarShown);
  }

  if (b.radarDone) {
    if (b.batteryReveal < 331) {
      if (b.batteryReveal > 111 && !b.batteryDone) {
        b.batteryDone = true;
        GamePrint("……本体電源チェック\n");
      }
      b.batteryReveal += 16;
    }
    SetDrawClipArea(Px(60), Py(80), Px(60 + b.batteryReveal), Py(136));
    DrawLaidOut(60, 80, 390, 136, b.armourBatteryImage);
  }

  if (b.batteryDone) {
    if (b.cartridgeReveal < 331) {
      b.cartridgeReveal += 16;
      if (b.cartridgeReveal > 329 && !b.cartridgeDone) {
        b.cartridgeDone = true;
        GamePrint("……武装電源チェック\n");
      }
    }
    SetDrawClipArea(Px(60), Py(136), Px(60 + b.cartridgeReveal), Py(192));
    DrawLaidOut(60, 136, 390, 192, b.cartridgeBatteryImage);
  }

  ResetDrawClipArea();

  if (b.zoomWinOn) {
    SetBlendMode(1, 180);
    if (b.zoomOpen < 258) {
      b.zoomOpen += 25;
    } else {
      ReleaseStory(kHoldZoomWindow);
    }
    const int o = b.zoomOpen;
    DrawLaidOut(1631 - o, 245, 1631 + o, 722, b.zoomImage);
    DrawLaidOut(1667 - o, 245, 1595 + o, 722, b.zoomFrameImage);
  }

  if (b.comWinOn) {
    if (b.zoomWinOn) SetBlendMode(1, 180);
    if (b.commOpen < 169) {
      b.commOpen += 16;
    } else {
      b.commOpen = 169;
      ReleaseStory(kHoldCommWindow);
    }
    const int c = b.commOpen;
    DrawLaidOut(1693 - c, 183, 1693 + c, 497, b.commImage);
    DrawLaidOut(1693 - c, 183, 1693 + c, 497, b.commFrameImage);
  }

  if (b.alertOn) {
    b.alertAlpha += alertStep;
    if (b.alertAlpha >= 255 || b.alertAlpha <= 0) alertStep = -alertStep;
    SetBlendMode(1, b.alertAlpha);
    DrawGraphStretched(0, 0, W, H, b.alertImage, 1);
  }
}

}  // namespace

void LoadHudImages() {
  if (!hudImagesPending) return;
  hudImagesPending = false;
  BattleState& b = battleState;
  b.cutInImage = LoadGraphFile("./06/cutIn_boot.png", 0);
  if (cutInAltImage > 0) DeleteKitHandle(cutInAltImage, 0);
  cutInAltImage = LoadGraphFile("./06/cutIn_boot_alt.png", 0);
  b.centerMessageImage = LoadGraphFile("./06/centerMess.png", 0);
  b.bootCircleImage = LoadGraphFile("./06/circleGraph.png", 0);
  b.battleFrameImage = LoadGraphFile("./06/battleUI_normalMode.png", 0);
  b.messagePanelImage = LoadGraphFile("06/messageWindow3.png", 0);
  b.armourBatteryImage = LoadGraphFile("./06/armorBattery_100per.png", 0);
  b.cartridgeBatteryImage = LoadGraphFile("./06/CartridgeBattery_100per.png", 0);
  b.standbyOffImage = LoadGraphFile("./06/stndbyMode_off.png", 0);
  b.standbyOnImage = LoadGraphFile("./06/stndbyMode_on.png", 0);
  b.suppressionOffImage = LoadGraphFile("./06/suppressionMode_off.png", 0);
  b.suppressionOnImage = LoadGraphFile("./06/suppressionMode_on.png", 0);
  b.highFOffImage = LoadGraphFile("./06/highFmode_off.png", 0);
  b.highFOnImage = LoadGraphFile("./06/highFmode_on.png", 0);
  b.radarOffImage = LoadGraphFile("./06/raderEoff.png", 0);
  b.radarOnImage = LoadGraphFile("./06/raderEon.png", 0);
  b.ecmOffImage = LoadGraphFile("./06/ECM_off.png", 0);
  b.ecmOnImage = LoadGraphFile("./06/ECM_on.png", 0);
  b.commFrameImage = LoadGraphFile("./06/comWin.png", 0);
  b.zoomFrameImage = LoadGraphFile("./06/zoomWindow.png", 0);
  b.alertImage = LoadGraphFile("./06/alert_danger.png", 0);
  if (blackFilterImage > 0) DeleteKitHandle(blackFilterImage, 0);
  blackFilterImage = LoadGraphFile("./back/blasckFilter.png", 0);
  b.blendImage = LoadBlendGraphFile("./back/whiteCircle2.png");
  b.standbyShown = b.standbyOffImage;
  b.suppressionShown = b.suppressionOffImage;
  b.highFShown = b.highFOffImage;
  b.radarShown = b.radarOffImage;
  b.ecmShown = b.ecmOffImage;
  b.cockpitTarget = CreateDrawTargetGraph(screenWidth, screenHeight, 1);
  // The counters stand at 0 here, whatever their size.
  cockpitSteps = StepsOfScreen();
}

void SetArmourHud(int on) {
  armourHudOn = on != 0;
  if (on) {
    HoldStory(kHoldCockpitStartUp);
  } else {
    ReleaseStory(kHoldCockpitStartUp | kHoldZoomWindow);
  }
  battleState.cutHoleX = 0;
  battleState.cutHoleY = 0;
  if (on) {
    // The start-up's end releases the wait: it runs again also for a cockpit
    // that is already up (started before, or restored by a load), which then
    // shows the finished cockpit at once, as after "@@armerOff".
    battleState.standbyDone = false;
    LoadMessageWindowImages();
    LoadHudImages();
    overlayEffect = kEffectCockpitBoot;
    CopyBounded(windowName, "mess");
  }
}

void ResetHudState() {
  BattleState& b = battleState;
  b.cutAlpha = 255;
  b.cutHoleX = b.cutHoleY = 0;
  b.panelReveal = 0;
  b.batteryReveal = b.cartridgeReveal = 0;
  b.radarReveal = 0;
  b.modeReveal = 0;
  b.alertAlpha = 0;
  b.commOpen = 0;
  b.zoomOpen = 0;
  b.frameReveal = 0;
  b.centerReveal = 0;
  b.bootTurns = 0;
  b.bootAngle = 0;
  alertStep = 5;
  hudImagesPending = true;
  for (GraphHandle* h :
       {&b.blendImage, &b.cockpitTarget, &b.cutInImage, &b.battleFrameImage, &b.messagePanelImage,
        &b.armourBatteryImage, &b.cartridgeBatteryImage, &b.standbyOffImage, &b.standbyOnImage,
        &b.suppressionOffImage, &b.suppressionOnImage, &b.highFOffImage, &b.highFOnImage, &b.radarOffImage,
        &b.radarOnImage, &b.ecmOffImage, &b.ecmOnImage, &b.commFrameImage, &b.commImage, &b.zoomFrameImage,
        &b.zoomImage, &b.alertImage, &b.bootCircleImage, &b.centerMessageImage, &b.additiveImage})
    ReleaseGraph(*h);
  // The shown indicators are copies of the handles released above.
  b.standbyShown = b.suppressionShown = b.highFShown = b.radarShown = b.ecmShown = 0;
  b.bootDone = b.panelShown = b.mainMonitorReady = b.batteryDone = b.cartridgeDone = b.radarDone = b.modesDone =
      b.standbyDone = false;
  b.ecmOn = b.suppressionOn = b.highFOn = b.comWinOn = b.zoomWinOn = b.alertOn = false;
  zoomPicturePending = false;
  armourHudOn = false;
  scriptWait = false;
}

void InitHudLayout() {
  if (!FitsScreen()) FitCockpitToScreen();
  BattleState& b = battleState;
  b.bootDone = b.panelShown = b.mainMonitorReady = b.batteryDone = b.cartridgeDone = b.radarDone = b.modesDone =
      b.standbyDone = true;
  b.cutAlpha = 0;
  b.bootTurns = 0;
  b.centerReveal = 384;
  b.panelReveal = 320;
  b.radarReveal = 402;
  b.batteryReveal = 330;
  b.cartridgeReveal = 330;
  b.cutHoleX = Px(1920);
  b.cutHoleY = Py(1080);
  b.frameReveal = screenWidth;
  b.modeReveal = Px(406);
  b.bootAngle = 0;
}

void OpenCommWindow(const char* file) {
  if (file == nullptr) file = "";
  BattleState& b = battleState;
  if (!b.comWinOn) {
    b.comWinOn = true;
    GamePrint("通信が入ったね\n\t回線を開くよ......無駄話だったら承知しないよ？\n");
    b.commOpen = 0;
  }
  CopyBounded(b.commName, file);
  ReleaseGraph(b.commImage);
  b.commImage = LoadGraphFile(file, 0);
  if (b.commImage == -1) {
    GamePrint("知らない人からの通信だね、少し用心したほうがいいかもしれない\n");
    b.commImage = LoadGraphFile("./back/NoData.jpg", 0);
  }
}

namespace {

// The region of the stage the zoom window shows, as OpenZoomWindow and
// ReopenZoomWindow take it; the picture is taken by the caller.
void SetZoomRegion(int x, int y, int width, int height) {
  BattleState& b = battleState;
  // A rectangle of the 1920 x 1080 base, held as sprite positions are.
  x = ClampStagePosition(x);
  y = ClampStagePosition(y);
  width = ClampStagePosition(width);
  height = ClampStagePosition(height);
  if (!b.zoomWinOn) {
    b.zoomWinOn = true;
    GamePrint("遠くを見たいのかい\n");
    GamePrint("仕方ないね、ズームするよ\n");
  }
  std::snprintf(b.zoomName, sizeof b.zoomName, "pointed,%d,%d,%d,%d", x, y, width, height);
  b.zoomRect[0] = x;
  b.zoomRect[1] = y;
  b.zoomRect[2] = width;
  b.zoomRect[3] = height;
}

// The zoom picture: the stage drawn into a target of window size, clipped
// to the region (advancing the stage's effects by one step), cut out.
void CaptureZoomPicture() {
  BattleState& b = battleState;
  const int x = b.zoomRect[0], y = b.zoomRect[1], width = b.zoomRect[2], height = b.zoomRect[3];
  const GraphHandle target = CreateDrawTargetGraph(screenWidth, screenHeight, 1);
  ReleaseGraph(b.zoomImage);
  if (target > 0 && SetDrawTarget(target) == 0) {
    SetDrawClipArea(Px(x), Py(y), Px(static_cast<double>(x) + width), Py(static_cast<double>(y) + height));
    DrawStage();
    b.zoomImage = CreateDerivedGraph(Px(x), Py(y), Px(width), Py(height), target);
  }
  if (target > 0) DeleteKitHandle(target, 0);
  SetDrawTarget(kBackScreen);
  ResetDrawClipArea();
}

// The picture is taken once the stage has been drawn and has come to rest.
void CaptureZoomPictureLater() {
  ReleaseGraph(battleState.zoomImage);
  zoomPicturePending = true;
}

// Whether no sprite is in an effect that ends by itself.
bool StageAtRest() {
  for (const SpriteSlot& s : spriteSlots) {
    if (s.slot == 0) continue;
    switch (s.state) {
      case kSpriteAppear:
      case kSpriteLeave:
      case kSpriteQuake:
      case kSpriteMove:
      case kSpriteFaceAppear:
      case kSpriteFocusOut:
      case kSpriteFall:
      case kSpriteFaceChangeOut:
      case kSpriteBlink:
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

void OpenZoomWindow(int x, int y, int width, int height) {
  SetZoomRegion(x, y, width, height);
  // The replay runs its lines with no frame between them: the stage they
  // build has not been shown yet.
  if (replaying) {
    CaptureZoomPictureLater();
  } else {
    CaptureZoomPicture();
  }
  // Only the cockpit's zoom step ends the wait: the story waits for the
  // window to open only while that step runs.
  if (armourHudOn && viewpoint == 3 && battleState.bootDone) HoldStory(kHoldZoomWindow);
}

void ReopenZoomWindow(int x, int y, int width, int height) {
  SetZoomRegion(x, y, width, height);
  CaptureZoomPictureLater();
}

void ShowZoomPicture(const char* file) {
  if (file == nullptr) file = "";
  BattleState& b = battleState;
  if (!b.zoomWinOn) {
    GamePrint("遠くを見たいのかい\n");
    GamePrint("仕方ないね、ズームするよ\n");
    b.zoomWinOn = true;
    b.zoomOpen = 0;
  }
  CopyBounded(b.zoomName, file);
  // The window shows no region of the stage now: none is kept for a save.
  for (int& v : b.zoomRect) v = 0;
  zoomPicturePending = false;
  ReleaseGraph(b.zoomImage);
  b.zoomImage = LoadGraphFile(file, 0);
}

void TakePendingZoomPicture() {
  if (!zoomPicturePending || currentScene != kSceneStory || !StageAtRest()) return;
  zoomPicturePending = false;
  CaptureZoomPicture();
}

void StartShootingSequence(int count, const int* waits, const char* sound) {
  flashAlpha = 0;
  flashStep = 10;
  shotPauseStart = 0;
  // shotWaits holds ten waits; a count outside 0..10 has no wait to take.
  if (count < 0) count = 0;
  if (count > 10) count = 10;
  shotsLeft = count;
  flashColour = GetColorValue(255, 255, 255);
  shotPaused = false;
  for (int i = 0; i < count && waits != nullptr; ++i) shotWaits[i] = waits[i];
  if (shotSound > 0) DeleteKitHandle(shotSound, 0);
  shotSound = -1;
  const bool withSound = sound != nullptr && std::strcmp(sound, "null") != 0;
  if (withSound) shotSound = LoadSoundFile(sound, 3, -1);
  HoldStory(kHoldShooting);
  if (withSound) {
    const int volume = static_cast<int>(masterLevel * 0.1 * seVolume);
    SetSoundHandleVolume(volume, shotSound);
    GamePrint("SE音量を%dに合わせたよ\n", volume);
    PlaySoundHandle(shotSound, 1, 1);
  }
  overlayEffect = kEffectShooting;
}

void DrawCockpit() {
  if (!armourHudOn || viewpoint != 3) return;
  if (!FitsScreen()) FitCockpitToScreen();
  BattleState& b = battleState;
  if (!b.bootDone) StepBoot();
  if (b.frameReveal != 0) DrawBattleFrame();
  if (b.bootDone) StepPanels();
  if (b.cartridgeDone && !b.standbyDone) EndStartUp();
}

void FinishCockpitEffects() {
  BattleState& b = battleState;
  if (IsStoryHeldBy(kHoldCockpitStartUp)) {
    if (!b.bootDone) InitHudLayout();
    EndStartUp();
  }
  if (IsStoryHeldBy(kHoldZoomWindow)) {
    while (b.zoomOpen < 258) b.zoomOpen += 25;
    ReleaseStory(kHoldZoomWindow);
  }
  if (IsStoryHeldBy(kHoldShooting)) {
    // The shots are over: the first one, played when the sequence started,
    // is not heard after them.
    if (shotSound != -1) StopSoundHandle(shotSound);
    shotsLeft = 0;
    shotPaused = false;
    flashAlpha = 0;
    EndShooting();
  }
}

void DrawShootingFlash() {
  if (!shotPaused) {
    flashAlpha += flashStep;
    if (flashAlpha >= 255) {
      flashStep = -flashStep;
      flashAlpha = 255;
    } else if (flashAlpha <= 0) {
      if (shotsLeft == 0) {
        EndShooting();
      } else if (flashStep < 0) {
        flashStep = -flashStep;
        flashAlpha = 0;
        --shotsLeft;
        shotPauseStart = GetMillisecondCounter();
        shotPaused = true;
      }
    }
    if (flashAlpha > 0) {
      SetBlendMode(1, flashAlpha);
      DrawRectangle(0, 0, screenWidth, screenHeight, flashColour, 1);
    }
    SetBlendMode(0, flashAlpha);
  }
  if (shotPaused) {
    const int wait = shotsLeft >= 0 && shotsLeft < 10 ? shotWaits[shotsLeft] : 0;
    if (GetMillisecondCounter() - shotPauseStart >= wait) {
      if (shotSound != -1) PlaySoundHandle(shotSound, 1, 1);
      shotPaused = false;
    }
  }
}
