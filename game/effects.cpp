// Background transition, screen effects and the CG overlay.
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cockpit.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "settings.h"
#include "stage.h"
#include "text.h"

int overlayEffect = 0;
bool pastFlag = false;
bool blueFlag = false;
bool runFlag = false;
int transitionMode = 1;
GraphHandle transitionPicture = 0;
GraphHandle transitionCover = -1;
char transitionName[52] = "";
double transitionFrames = 0.0;
int transitionFrame = 0;
double transitionOffsetX = 0.0, transitionOffsetY = 0.0;
int transitionStartTime = 0;
bool transitionDone = false;
bool timePassedOn = false;
char timePassedName[200] = "";
int timePassedPhase = 0;
double timePassedSweep = 0.0;
double timePassedStart = 0.0;
GraphHandle timePassedCircle = 0;
int flashAlpha = 0;
int flashStep = 10;
int bloodImageAlpha = 255;
ColourValue bloodColour = GetColorValue(136, 0, 0);
int runFrame = 0;
int runSwitchTime = 0;
GraphHandle pastFilterImage = 0;
GraphHandle runLinesImages[2] = {};
GraphHandle bloodImage = 0;
GraphHandle blueFilterImage = 0;
CgLayer cgLayers[2] = {};
int cgCurrentLayer = 0;
bool cgOverlayOn = false;

namespace {

// What timePassedCircle was made for: the window's size and the disc's
// radius (the diagonal of the window at the wipe's start).
struct TimePassedDisc {
  int width = 0, height = 0, radius = 0;
  bool operator==(const TimePassedDisc&) const = default;
};
TimePassedDisc timePassedDisc;
int timePassedRadius = 0;   // of the wipe running

}  // namespace

// The values of the definitions above.
void ResetEffectsState() {
  overlayEffect = 0;
  pastFlag = blueFlag = runFlag = false;
  transitionMode = 1;
  transitionPicture = 0;
  transitionCover = -1;
  std::memset(transitionName, 0, sizeof transitionName);
  transitionFrames = 0.0;
  transitionFrame = 0;
  transitionOffsetX = transitionOffsetY = 0.0;
  transitionStartTime = 0;
  transitionDone = false;
  timePassedOn = false;
  std::memset(timePassedName, 0, sizeof timePassedName);
  timePassedPhase = 0;
  timePassedSweep = 0.0;
  timePassedStart = 0.0;
  timePassedCircle = 0;
  timePassedDisc = {};
  timePassedRadius = 0;
  flashAlpha = 0;
  flashStep = 10;
  bloodImageAlpha = 255;
  // bloodColour is made once at static initialisation and never changed.
  runFrame = 0;
  runSwitchTime = 0;
  pastFilterImage = 0;
  std::memset(runLinesImages, 0, sizeof runLinesImages);
  bloodImage = 0;
  blueFilterImage = 0;
  std::memset(cgLayers, 0, sizeof cgLayers);
  cgCurrentLayer = 0;
  cgOverlayOn = false;
}

namespace {

constexpr char kNullName[] = "null";

void ReleaseGraph(GraphHandle handle) {
  if (handle > 0) DeleteKitHandle(handle, 0);
}

// A pixel coordinate from a double, kept inside the int range (a cover that
// slides on past the screen edge keeps growing its offset).
int ToPixel(double v) {
  constexpr double kLimit = 1e9;
  if (!(v > -kLimit)) return static_cast<int>(-kLimit);
  if (v > kLimit) return static_cast<int>(kLimit);
  return static_cast<int>(v);
}

int FullWidth() { return static_cast<int>(1920 * scaleX); }
int FullHeight() { return static_cast<int>(1080 * scaleY); }

void DrawOverScreen(GraphHandle picture) { DrawGraphStretched(0, 0, FullWidth(), FullHeight(), picture, 1); }

void ClearLayer(CgLayer& layer) {
  layer.alpha = 0;
  layer.mode = 0;
  ReleaseGraph(layer.picture);
  layer.picture = 0;
  std::memset(layer.name, 0, sizeof layer.name);
}

void EndBlood() {
  // Only its own effect code: a command may have started another since.
  if (overlayEffect == kEffectBlood) overlayEffect = kEffectNone;
  ReleaseStory(kHoldBlood);
}

void StepBlood() {
  flashAlpha += flashStep;
  if (flashAlpha >= 255) {
    flashStep = -flashStep;
    flashAlpha = 255;
  }
  if (flashAlpha > 0) {
    SetBlendMode(1, flashAlpha);
    DrawRectangle(0, 0, screenWidth, screenHeight, bloodColour, 1);
  }
  SetBlendMode(0, flashAlpha);
  if (flashStep < 0) {
    bloodImageAlpha -= 3;
    if (bloodImageAlpha > 0) {
      SetBlendMode(1, bloodImageAlpha);
      DrawOverScreen(bloodImage);
    }
    SetBlendMode(0, bloodImageAlpha);
  }
  if (bloodImageAlpha <= 0) EndBlood();
}

// The wipe has covered the window: the background changes under the disc.
void PassTimePassedHalfway() {
  timePassedSweep = 100;
  timePassedPhase = 1;
  if (std::strcmp(timePassedName, kNullName) != 0) {
    RegisterCharaImage(1, timePassedName);
    ShowCharaImage(1, 1, 0, 0, 1);
  }
}

void EndTimePassed() {
  timePassedStart = 99;
  timePassedOn = false;
  ReleaseStory(kHoldTimePassed);
}

// Once a wipe is over in play its disc is not kept until the next one.
void ReleaseTimePassedCircle() {
  ReleaseGraph(timePassedCircle);
  timePassedCircle = 0;
}

// The wipe's dark disc, of the wipe's radius, centred in a draw target that
// the gauge centres on the window. Only the part inside the window is ever
// seen, so the target is cut to the window (a square around the whole disc
// is several times its size); on a side where the window is the larger (it
// grew during the wipe) the target keeps the square's side, 10 pixels past
// the disc. A disc made for this window and radius is kept as it is. Either
// way the draw target goes back to the back screen, with the blend mode and
// brightness the disc is drawn with.
void MakeTimePassedDisc() {
  const TimePassedDisc want{screenWidth, screenHeight, timePassedRadius};
  int w = 0, h = 0;
  const bool kept = want == timePassedDisc && GetGraphDimensions(timePassedCircle, &w, &h) == 0;
  if (!kept) {
    const long long square = 2LL * (want.radius + 10);
    w = static_cast<int>(std::min<long long>(want.width, square));
    h = static_cast<int>(std::min<long long>(want.height, square));
    ReleaseTimePassedCircle();
    timePassedCircle = CreateDrawTargetGraph(w, h, 1);
    timePassedDisc = want;
  }
  if (timePassedCircle > 0 && SetDrawTarget(timePassedCircle) == 0) {
    SetBlendMode(0, 255);
    SetDrawBrightness(255, 255, 255);
    if (!kept) DrawCircleShape(w / 2, h / 2, want.radius, GetColorValue(10, 10, 10), 1, 1);
  }
  SetDrawTarget(kBackScreen);
}

void StepTimePassed() {
  if (timePassedPhase == 0) {
    timePassedSweep += 1;
    if (timePassedSweep >= 100) PassTimePassedHalfway();
  } else {
    timePassedStart += 1;
    if (timePassedStart >= 100) EndTimePassed();
  }
  // The gauge places the disc's centre at the window's centre.
  DrawGraphCircleGauge(screenWidth / 2, screenHeight / 2, timePassedSweep, timePassedCircle, timePassedStart);
  if (!timePassedOn) ReleaseTimePassedCircle();
}

}  // namespace

void StartAttackEffect(const char* file, int mode, int duration) {
  if (file == nullptr) file = "";
  transitionFrame = 0;
  transitionDone = false;
  transitionStartTime = GetMillisecondCounter();
  ReleaseGraph(transitionCover);
  transitionCover = LoadGraphFile("./back/black.jpg", 0);
  CopyBounded(transitionName, "black");
  ReleaseGraph(transitionPicture);
  if (mode != 1) {
    const long long tenths = static_cast<long long>(duration) * 100;
    transitionFrames = static_cast<double>(frameSleepMs != 0 ? tenths / frameSleepMs : tenths);
  }
  transitionPicture = LoadGraphFile(file, 0);
  CopyBounded(transitionName, file);
  transitionMode = mode;
  // Every transition starts from its own place: a slide with the cover over
  // the whole screen, one without motion with the cover already gone.
  const bool slide = mode >= 2 && mode <= 5;
  transitionOffsetX = slide ? 0.0 : 1920 * scaleX;
  transitionOffsetY = 0.0;
}

void ResetBackgroundTransition() { StartAttackEffect("", 1, 0); }

void DrawBackgroundTransition() {
  const double L = 1920 * scaleX, V = 1080 * scaleY;
  const double n = transitionFrames;
  const int k = transitionFrame;
  // A slide shorter than one frame is over before it is drawn.
  const bool atOnce = n < 1;
  switch (transitionMode) {
    case 2:
      if (transitionOffsetX < L) transitionOffsetX = atOnce ? -L : -(L / n) * k;
      break;
    case 3:
      if (transitionOffsetX < L) transitionOffsetX = atOnce ? L : (L / n) * k;
      break;
    case 4:
      if (transitionOffsetY < V) transitionOffsetY = atOnce ? -V : -(V / n) * k;
      break;
    case 5:
      if (transitionOffsetY < V) transitionOffsetY = atOnce ? V : (V / n) * k;
      break;
    default:
      // No motion: the cover stays just past the right edge of the window as
      // it is now, so a window that grows meanwhile shows none of it.
      transitionOffsetX = L;
      transitionOffsetY = 0.0;
      break;
  }
  SetBlendMode(0, 255);
  DrawGraphStretched(0, 0, FullWidth(), FullHeight(), transitionPicture, 0);
  const double offX = transitionOffsetX, offY = transitionOffsetY;
  DrawGraphStretched(ToPixel(offX), ToPixel(offY), ToPixel(1920 * scaleX + offX), ToPixel(1080 * scaleY + offY),
                     transitionCover, 0);
  ++transitionFrame;
  if (!transitionDone && 1920 * scaleX - transitionOffsetX <= 0) {
    transitionDone = true;
    GamePrint("wait time: %d finish time: %d\n", frameSleepMs, GetMillisecondCounter() - transitionStartTime);
  }
}

void StartTimePassedEffect(const char* file) {
  if (file == nullptr) file = "";
  timePassedOn = true;
  if (std::strncmp(file, kNullName, std::strlen(file)) == 0) {
    CopyBounded(timePassedName, kNullName);
  } else {
    CopyBounded(timePassedName, file);
  }
  timePassedSweep = 0;
  timePassedStart = 0;
  timePassedPhase = 0;
  timePassedRadius = static_cast<int>(
      std::sqrt(static_cast<double>(screenWidth) * screenWidth + static_cast<double>(screenHeight) * screenHeight));
  MakeTimePassedDisc();
  HoldStory(kHoldTimePassed);
  if (overlayEffect == kEffectNone) overlayEffect = kEffectTimePassed;
}

void FinishHeldEffects() {
  FinishCockpitEffects();
  if (IsStoryHeldBy(kHoldBlood)) {
    bloodImageAlpha = 0;
    EndBlood();
  }
  if (IsStoryHeldBy(kHoldTimePassed)) {
    // The background changes as under the disc. The wipe's effect code goes
    // as after a wipe in play: in the next frame that draws the effects.
    if (timePassedOn && timePassedPhase == 0) PassTimePassedHalfway();
    EndTimePassed();
    // The disc is kept: the window does not change between replayed lines,
    // so the next wipe of the replay draws none. The frame that clears the
    // wipe's effect code lets it go.
  }
  FinishStageEffects();
  // Whatever else held the story ends with it: no replayed line waits.
  ReleaseStory(storyHolds);
}

bool IsScreenFilterActive() { return blueFlag || armourHudOn || pastFlag || runFlag; }

void DrawOverlayEffects() {
  // A wipe goes on in a window that changed size since it started (the
  // settings screen): its disc is made again for the window. The effects
  // begin with the blend mode and brightness the stage leaves, the ones the
  // disc is drawn with, and the whole window as the clip.
  if (timePassedOn && (timePassedDisc.width != screenWidth || timePassedDisc.height != screenHeight))
    MakeTimePassedDisc();
  if (overlayEffect == kEffectPast || pastFlag) {
    SetBlendMode(1, 85);
    DrawOverScreen(pastFilterImage);
    CopyBounded(transitionName, kNullName);
  }
  if (overlayEffect == kEffectBlue || blueFlag) {
    SetBlendMode(1, 180);
    DrawOverScreen(blueFilterImage);
    CopyBounded(transitionName, kNullName);
  }
  if (overlayEffect == kEffectRunLines || runFlag) {
    const int now = GetMillisecondCounter();
    if (now - runSwitchTime > 200) {
      runFrame = (runFrame + 1) % 2;
      runSwitchTime = now;
    }
    DrawOverScreen(runLinesImages[runFrame == 1 ? 1 : 0]);
  }
  if (overlayEffect == kEffectShooting) {
    DrawShootingFlash();
  } else if (overlayEffect == kEffectBlood) {
    StepBlood();
  }
  if (overlayEffect == kEffectTimePassed && !timePassedOn) {
    overlayEffect = kEffectNone;
    ReleaseTimePassedCircle();   // left by the replay's wipes
  } else if (timePassedOn) {
    StepTimePassed();
  }
  DrawCockpit();
}

void ControlCgOverlay(const char* arg) {
  if (arg == nullptr) arg = "";
  if (std::strncmp(arg, "stop", 200) == 0) {
    cgLayers[cgCurrentLayer].mode = 2;
    return;
  }
  if (std::strncmp(arg, "del", 200) == 0) {
    ClearLayer(cgLayers[cgCurrentLayer]);
    return;
  }
  cgCurrentLayer = (cgCurrentLayer + 1) % 2;
  CgLayer& layer = cgLayers[cgCurrentLayer];
  CgLayer& other = cgLayers[(cgCurrentLayer + 1) % 2];
  layer.alpha = 0;
  layer.mode = 1;
  // The last CG goes out under the new one. One that has not been drawn yet
  // (two "@@cg" lines with no frame between them, as in the quick return's
  // replay) goes out too, before it is ever seen: left in, it would fade in
  // over the new one.
  if (other.alpha != 0 || other.mode == 1) other.mode = 2;
  // The picture this layer held two CGs ago is no longer drawn.
  ReleaseGraph(layer.picture);
  layer.picture = LoadGraphFile(arg, 0);
  CopyBounded(layer.name, arg);
  if (layer.picture < 0) ClearLayer(layer);
}

void DrawCgOverlay() {
  if (cgLayers[0].mode == 0 && cgLayers[1].mode == 0) {
    cgOverlayOn = false;
    return;
  }
  SetBlendMode(0, 0);
  DrawRectangle(0, 0, screenWidth, screenHeight, GetColorValue(0, 0, 0), 1);
  for (int i = 0; i < 2; ++i) {
    CgLayer& layer = cgLayers[(cgCurrentLayer + i) % 2];
    if (layer.mode == 0 && layer.alpha == 0) continue;
    if (layer.mode == 1 && layer.alpha < 255) {
      layer.alpha += 5;
      if (layer.alpha > 255) layer.alpha = 255;
    } else if (layer.mode == 2 && layer.alpha > 0) {
      layer.alpha -= 5;
      if (layer.alpha < 0) layer.alpha = 0;
    }
    if (layer.alpha != 0) {
      SetBlendMode(1, layer.alpha);
      SetDrawBrightness(layer.alpha, layer.alpha, layer.alpha);
      DrawGraphStretched(0, 0, screenWidth, screenHeight, layer.picture, 1);
    }
  }
}

void ClearCgLayers() {
  ClearLayer(cgLayers[0]);
  ClearLayer(cgLayers[1]);
  cgOverlayOn = false;
}
