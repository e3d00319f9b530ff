// The stage: character image registry and sprite slots.
#include "stage.h"

#include <cstring>

#include "cockpit.h"
#include "effects.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "settings.h"
#include "sjis_text.h"
#include "text.h"

CharaImageEntry charaImages[kStageSlots] = {};
SpriteSlot spriteSlots[kStageSlots] = {};
int spriteOrgX[kStageSlots] = {};
int spriteOrgY[kStageSlots] = {};
int spriteCount = 0;
bool allLeave = false;
int quakeSwings = 2;
int quakeStep = 50;
int quakeCount = 0;
int fallFrame = 0;
double fallSpeed = 0.0;
int blinkCount = 0;
double blinkStep = 0.0;
int blinkOffset = 0;
int zoomFactor = 1;
int bobStep = 30;
bool stageImagesPending = true;
GraphHandle shownBackgroundImage = 0;
char shownBackgroundFile[200] = "";

namespace {
// The splash sound of the last fall (one handle at a time).
SoundHandle fallSplashSound = 0;
}  // namespace

// The values of the definitions above.
void ResetStageState() {
  std::memset(charaImages, 0, sizeof charaImages);
  std::memset(spriteSlots, 0, sizeof spriteSlots);
  std::memset(spriteOrgX, 0, sizeof spriteOrgX);
  std::memset(spriteOrgY, 0, sizeof spriteOrgY);
  spriteCount = 0;
  ResetStageEffects();
  stageImagesPending = true;
  shownBackgroundImage = 0;
  shownBackgroundFile[0] = '\0';
  fallSplashSound = 0;
}

void ResetStageEffects() {
  allLeave = false;
  quakeSwings = 2;
  quakeStep = 50;
  quakeCount = 0;
  fallFrame = 0;
  fallSpeed = 0.0;
  blinkCount = 0;
  blinkStep = 0.0;
  blinkOffset = 0;
  zoomFactor = 1;
  bobStep = 30;
}

namespace {

// A bound for playing a blink to its end at once.
constexpr long kBlinkFinishFrames = 1000000;

// Whether a slot holds the picture, shown or on its way out.
bool SlotHoldsImage(GraphHandle image) {
  for (const SpriteSlot& s : spriteSlots)
    if (s.slot != 0 && s.image == image) return true;
  return false;
}

// Releases a picture once no slot shows it and no registry entry holds it:
// a picture dropped by the registry while a slot still shows it goes when
// that slot lets it go.
void ReleaseIfUnheld(GraphHandle image) {
  if (image <= 0 || SlotHoldsImage(image)) return;
  for (const CharaImageEntry& e : charaImages)
    if (e.image == image) return;
  DeleteKitHandle(image, 0);
}

void ClearSlot(SpriteSlot& s) {
  const GraphHandle image = s.image;
  s.imageId = 0;
  s.image = 0;
  s.slot = 0;
  s.x = 0;
  s.y = 0;
  s.width = 0;
  s.height = 0;
  s.state = kSpriteShown;
  ReleaseIfUnheld(image);
}

void FreeEntry(CharaImageEntry& e) {
  e.id = 0;
  e.image = 0;
  std::memset(e.file, 0, sizeof e.file);
}

// Whether a slot other than `except` still shows `image` and is not on its
// way out.
bool ImageShownElsewhere(GraphHandle image, int except) {
  if (image <= 0) return false;
  for (int i = 0; i < kStageSlots; ++i) {
    if (i == except) continue;
    const SpriteSlot& s = spriteSlots[i];
    if (s.slot != 0 && s.image == image && s.state != kSpriteLeave && s.state != kSpriteFaceChangeOut)
      return true;
  }
  return false;
}

// "@@alldel": the sprite in entry i (i >= 2) goes at once, and its picture
// with it unless another slot still shows it.
void LeaveAtOnce(int i) {
  SpriteSlot& s = spriteSlots[i];
  const GraphHandle image = s.image;
  spriteCount = 0;
  for (int k = 2; k < kStageSlots; ++k) {
    CharaImageEntry& e = charaImages[k];
    if (e.image != image) continue;
    FreeEntry(e);
    break;
  }
  s.alpha = 0;
  s.width = 0;
  s.height = 0;
  s.image = 0;
  s.slot = 0;
  s.x = 0;
  s.y = 0;
  s.state = kSpriteShown;
  ReleaseIfUnheld(image);
}

void AppearStep(SpriteSlot& s) {
  s.alpha += 10;
  if (s.alpha > 255) {
    s.alpha = 255;
    s.state = kSpriteShown;
  }
}

bool IsAppearing(int state) {
  return state == kSpriteAppear || state == kSpriteFaceAppear || state == kSpriteFocusOut;
}

bool IsLeaving(int state) { return state == kSpriteLeave || state == kSpriteFaceChangeOut; }

// "@@alldel": every sprite but the first two goes at once.
void LeaveAll() {
  for (int i = 2; i < kStageSlots; ++i)
    if (spriteSlots[i].slot != 0) LeaveAtOnce(i);
  allLeave = false;
  GamePrint("全消し解除！・・・どう、かな？\n");
}

// The end of a fall: the sprite leaves, a splash sounds (unless the fall
// is over before it is seen) and the background quakes.
void EndFall(SpriteSlot& s, bool splash) {
  quakeSwings = 3;
  UnregisterShownImage(s);
  s.state = kSpriteLeave;
  if (splash) {
    // One splash handle at a time: the last fall's is released, not left
    // behind at every fall.
    if (fallSplashSound > 0) DeleteKitHandle(fallSplashSound, 0);
    fallSplashSound = LoadSoundFile(kSjisFallSoundPath, 3, -1);
    PlaySoundHandle(fallSplashSound, 1, 1);
  }
  SpriteSlot& background = spriteSlots[0];
  if (background.slot != 0) SetSpriteState(background, kSpriteQuake);
  // The background's quake ends the wait the fall holds; without a
  // background that quakes, the fall ends it itself.
  if (background.slot == 0 || background.state != kSpriteQuake) ReleaseStory(kHoldFall);
  GamePrint("%f\n", fallSpeed);
  fallFrame = 0;
}

// The end of a quake: the sprite back home. A quake that follows a fall
// ends the fall's wait.
void EndQuake(SpriteSlot& s, int orgX) {
  s.x = orgX;
  s.state = kSpriteShown;
  quakeCount = 0;
  ReleaseStory(kHoldFall);
}

// Advances the effect of entry i by one step. Returns false when the entry
// is not drawn this frame.
bool StepSprite(int i) {
  SpriteSlot& s = spriteSlots[i];
  const double sX = scaleX;
  switch (s.state) {
    case kSpriteFocusOut:
      FilterGraphToGraph(s.image, s.image, 1, 16, 1000);
      s.state = kSpriteAppear;
      AppearStep(s);
      return true;
    case kSpriteAppear:
      AppearStep(s);
      return true;
    case kSpriteFaceAppear:
      s.alpha += 60;
      if (s.alpha > 255) {
        s.alpha = 255;
        s.state = kSpriteShown;
      }
      return true;
    case kSpriteLeave:
      s.alpha -= 10;
      if (i == 0) s.alpha = 0;
      if (s.alpha > 0) return false;
      GamePrint("id %d は退場しました\n", s.slot);
      ClearSlot(s);
      return false;
    case kSpriteFaceChangeOut:
      s.alpha -= 10;
      if (s.alpha > 0) return true;
      GamePrint("id %d は退場しました\n", s.slot);
      UnregisterShownImage(s);
      ClearSlot(s);
      return false;
    case kSpriteMove:
      s.alpha = 255;
      if (s.x > 500) {
        s.x -= 20;
      } else if (s.x < 140) {
        s.x += 20;
      } else {
        s.state = kSpriteShown;
      }
      return true;
    case kSpriteQuake: {
      s.alpha = 255;
      // Home positions restored from a save are held like shown ones.
      const int orgX = ClampStagePosition(spriteOrgX[i]);
      if (quakeCount < quakeSwings) {
        const int b = static_cast<int>(80 * sX);
        if (s.x > orgX + b) {
          ++quakeCount;
          quakeStep = -quakeStep;
          GamePrint("今%d回目+だよ\n", quakeCount);
        } else if (s.x < orgX - b) {
          ++quakeCount;
          quakeStep = -quakeStep;
          GamePrint("今%d回目-だよ\n", quakeCount);
        }
        s.x += quakeStep;
        GamePrint("今%d回目の振動で座標は%dだよ\n", quakeCount, s.x);
      } else {
        EndQuake(s, orgX);
      }
      return true;
    }
    case kSpriteFall: {
      // Not while replaying (a region zoom draws the stage then): the lines
      // after the fall's line end it before they run.
      if (!replaying) HoldStory(kHoldFall);
      const int q = frameSleepMs != 0 ? 150 / frameSleepMs : 15;
      fallSpeed = static_cast<double>(screenHeight) / q;
      ++fallFrame;
      s.alpha = 255;
      if (static_cast<double>(s.height + screenHeight) >= fallFrame * fallSpeed) {
        s.y = static_cast<int>(fallFrame * fallSpeed);
        return true;
      }
      EndFall(s, true);
      return false;   // its picture is gone
    }
    case kSpriteBob: {
      s.alpha = 255;
      const double f = frameSleepMs != 0 ? static_cast<double>((2 * frameSleepMs) / 30) : 0.8;
      const int b = static_cast<int>(100 * sX);
      const int orgY = ClampStagePosition(spriteOrgY[i]);
      if (s.y > orgY + b || s.y < orgY - b) bobStep = -bobStep;
      s.y += static_cast<int>(bobStep * sX * f);
      return true;
    }
    default:
      return true;
  }
}

// One step of the lids. Returns true at either end, where they turn.
bool MoveLids() {
  blinkOffset = static_cast<int>(blinkOffset + blinkStep);
  if (blinkOffset <= 1) {
    blinkOffset = 0;
  } else if (blinkOffset >= 539) {
    blinkOffset = 540;
  } else {
    return false;
  }
  blinkStep = -blinkStep;
  return true;
}

void EndBlink(SpriteSlot& s) {
  s.state = kSpriteShown;
  GamePrint("瞬き終わり！\n");
  ReleaseStory(kHoldBlink);
}

// Slot 1's blink: moves the lids and clips the rest of the stage to the gap.
void StepBlink(SpriteSlot& s) {
  const double sX = scaleX, sY = scaleY;
  if (MoveLids()) {
    if (blinkCount > 0) {
      --blinkCount;
      GamePrint("残り瞬き回数は%d回だよ\n", blinkCount);
    } else {
      SetDrawClipArea(0, 0, static_cast<int>(1920 * sX), static_cast<int>(1080 * sY));
      EndBlink(s);
    }
  }
  if (s.state == kSpriteBlink) {
    const int v = static_cast<int>(blinkOffset * sY);
    SetDrawClipArea(0, v, screenWidth, screenHeight - v);
  }
}

void DrawBackground(SpriteSlot& s) {
  const double sX = scaleX, sY = scaleY;
  switch (s.state) {
    case kSpriteBob:
      DrawGraphStretched(s.x - static_cast<int>(100 * sX), s.y - static_cast<int>(100 * sX),
                         s.x + static_cast<int>(2020 * sX), s.y + static_cast<int>(1180 * sY), s.image, 1);
      return;
    case kSpriteZoom: {
      const double z = zoomFactor >= 1 ? zoomFactor : 1.0;
      DrawGraphStretched(s.x - static_cast<int>(s.width / z * sX), s.y - static_cast<int>(s.height / z * sX),
                         s.x + static_cast<int>((1920 / z + 1920) * sX),
                         s.y + static_cast<int>((1080 / z + 1080) * sY), s.image, 1);
      return;
    }
    case kSpriteBlink:
      StepBlink(s);
      break;
    default:
      break;
  }
  DrawGraphStretched(s.x, s.y, s.x + static_cast<int>(1920 * sX), s.y + static_cast<int>(1080 * sY), s.image, 1);
}

}  // namespace

void LoadStageImages() {
  if (!stageImagesPending) return;
  stageImagesPending = false;
  LoadHudImages();
  std::memset(charaImages, 0, sizeof charaImages);
  pastFilterImage = LoadGraphFile("./back/past.jpg", 0);
  runLinesImages[0] = LoadGraphFile("./back/lines_center.png", 0);
  runLinesImages[1] = LoadGraphFile("./back/lines_center2.png", 0);
  bloodImage = LoadGraphFile("./back/blood.png", 0);
  blueFilterImage = LoadGraphFile("./back/blue.png", 0);
}

int RegisterCharaImage(int imageId, const char* file) {
  if (imageId < 1 || imageId > kStageSlots) return -1;
  if (file == nullptr) file = "";
  CharaImageEntry& e = charaImages[imageId - 1];
  const GraphHandle previous = e.image;
  e.image = LoadGraphFile(file, 0);
  CopyBounded(e.file, file);
  GamePrint("id は%d、ファイル名は%sでいいかな？\n", imageId, SjisForPrint(e.file));
  int result = 0;
  if (e.image == -1) {
    GamePrint("ごめんね、画像読み込みに失敗したみたいだ(id %d)\n", imageId);
    e.id = 0;
    e.image = 0;
    result = -1;
  } else {
    e.id = imageId;
    GamePrint("セットしたIDは %d だよ\n", e.id);
  }
  ReleaseIfUnheld(previous);   // a slot may still show it (a face fading out)
  return result;
}

void UnregisterCharaImage(int imageId) {
  if (imageId >= 1 && imageId <= kStageSlots) {
    for (CharaImageEntry& e : charaImages) {
      if (e.id != imageId) continue;
      GamePrint("ID %d のキャラ %s は控え室からも退場したよ\n", imageId, SjisForPrint(e.file));
      const GraphHandle image = e.image;
      FreeEntry(e);
      ReleaseIfUnheld(image);
      return;
    }
  }
  GamePrint("もしかすると控室からの完全退場に失敗したかもしれない\n");
}

int ShowCharaImage(int imageId, int slot, int x, int y, int appearMode) {
  const CharaImageEntry* e = FindCharaImage(imageId);
  if (e == nullptr || e->image == -1) {
    GamePrint("ID: %d の画像は登録されていないみたいだ\n", imageId);
    return -1;
  }
  if (slot < 1 || slot > kStageSlots) return -1;
  SpriteSlot& s = spriteSlots[slot - 1];
  x = ClampStagePosition(x);
  y = ClampStagePosition(y);
  const GraphHandle previous = s.image;
  s.x = x;
  s.y = y;
  s.image = e->image;
  s.slot = slot;
  s.imageId = imageId;
  int width = 0, height = 0;
  GetGraphDimensions(s.image, &width, &height);
  s.width = width;
  s.height = height;
  s.alpha = 0;
  switch (appearMode) {
    case 1: s.state = kSpriteAppear; break;
    case 2: s.state = kSpriteFaceAppear; break;
    case 3: s.state = kSpriteFocusOut; break;
    default: break;
  }
  spriteOrgX[slot - 1] = x;
  if (slot == 1) {
    shownBackgroundImage = s.image;
    CopyBounded(shownBackgroundFile, e->file);
  }
  GamePrint("%d に登録した画像のVIDは%d, サイズは%d %dだよ\n", slot - 1, slot, s.width, s.height);
  ReleaseIfUnheld(previous);
  return 0;
}

void UnregisterShownImage(const SpriteSlot& sprite) {
  const int index = static_cast<int>(&sprite - spriteSlots);
  for (const CharaImageEntry& e : charaImages) {
    if (e.id != sprite.imageId || sprite.imageId == 0) continue;
    // The id carries another picture by now (a face change registered it
    // again), or a slot that stays up shows this one: it stays registered.
    if (e.image != sprite.image || ImageShownElsewhere(sprite.image, index)) return;
    break;
  }
  UnregisterCharaImage(sprite.imageId);
}

void SetSpriteState(SpriteSlot& s, int state) {
  if (IsLeaving(s.state)) return;
  if (IsAppearing(s.state) && !IsAppearing(state) && !IsLeaving(state)) {
    if (s.state == kSpriteFocusOut) FilterGraphToGraph(s.image, s.image, 1, 16, 1000);
    s.alpha = 255;
  }
  // A quake that begins counts its swings from none: one cut short by a
  // later line leaves its count behind.
  if (state == kSpriteQuake && s.state != kSpriteQuake) quakeCount = 0;
  s.state = state;
}

void DrawStage() {
  const double sX = scaleX, sY = scaleY;
  for (int i = 0; i < kStageSlots; ++i) {
    SpriteSlot& s = spriteSlots[i];
    if (s.slot == 0) continue;
    if (allLeave && i >= 2) {
      LeaveAtOnce(i);
      continue;
    }
    if (!StepSprite(i) || s.slot == 0) continue;

    const int a = currentScene == kSceneBacklog ? s.alpha / 2 : s.alpha;
    SetDrawBrightness(a, a, a);
    SetBlendMode(1, s.alpha);
    if (i > 0) {
      DrawGraphStretched(static_cast<int>(s.x * sX), static_cast<int>(s.y * sX),
                         static_cast<int>((s.x + s.width) * sX), static_cast<int>((s.y + s.height) * sX), s.image,
                         1);
    } else {
      DrawBackground(s);
    }
  }
  SetDrawBrightness(255, 255, 255);
  SetBlendMode(0, 255);
  if (spriteSlots[0].state == kSpriteBlink)
    SetDrawClipArea(0, 0, static_cast<int>(1920 * sX), static_cast<int>(1080 * sY));
  if (allLeave) {
    allLeave = false;
    GamePrint("全消し解除！・・・どう、かな？\n");
  }
}

void FinishStageEffects() {
  if (allLeave) LeaveAll();
  for (int i = 0; i < kStageSlots; ++i) {
    SpriteSlot& s = spriteSlots[i];
    if (s.slot == 0 || s.state != kSpriteFall) continue;
    EndFall(s, false);
    ClearSlot(s);
    SpriteSlot& background = spriteSlots[0];
    if (background.slot != 0 && background.state == kSpriteQuake)
      EndQuake(background, ClampStagePosition(spriteOrgX[0]));
  }
  if (IsStoryHeldBy(kHoldBlink)) {
    SpriteSlot& background = spriteSlots[0];
    if (background.slot != 0 && background.state == kSpriteBlink) {
      // The lids as the blink leaves them, within a bound for a count the
      // script made very large.
      for (long frames = 0; frames < kBlinkFinishFrames; ++frames) {
        if (!MoveLids()) continue;
        if (blinkCount <= 0) break;
        --blinkCount;
      }
      EndBlink(background);
    }
    ReleaseStory(kHoldBlink);
  }
}

void ClearSpriteSlots() {
  GraphHandle shown[kStageSlots];
  for (int i = 0; i < kStageSlots; ++i) shown[i] = spriteSlots[i].slot != 0 ? spriteSlots[i].image : 0;
  std::memset(spriteSlots, 0, sizeof spriteSlots);
  for (int i = 0; i < kStageSlots; ++i) {
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j) seen = shown[j] == shown[i];
    if (!seen) ReleaseIfUnheld(shown[i]);
  }
}

SpriteSlot* FindSpriteSlot(int slot) {
  if (slot < 1 || slot > kStageSlots) return nullptr;
  if (spriteSlots[slot - 1].slot == slot) return &spriteSlots[slot - 1];
  for (SpriteSlot& s : spriteSlots)
    if (s.slot == slot) return &s;
  return nullptr;
}

CharaImageEntry* FindCharaImage(int imageId) {
  if (imageId < 1 || imageId > kStageSlots) return nullptr;
  if (charaImages[imageId - 1].id == imageId) return &charaImages[imageId - 1];
  for (CharaImageEntry& e : charaImages)
    if (e.id == imageId) return &e;
  return nullptr;
}
