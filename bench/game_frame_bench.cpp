// Story frames with the heavier layers, drawn headless by the game's own
// drawers at 1280 x 720 and 1920 x 1080: the stage alone (reference), the
// cockpit start-up frame (black filter, turning circle, centre message, the
// cut-in composed with its hole in the cockpit target, the battle frame
// drawn twice), and a CG cross-fade over the past filter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "cockpit.h"
#include "effects.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "message_window.h"
#include "settings.h"
#include "stage.h"
#include "startup.h"

namespace {

// Pictures at the sizes the game's content uses.
game_fixture::GameDir& Content() {
  static std::unique_ptr<game_fixture::GameDir> dir;
  if (!dir) {
    game_fixture::Setup setup;
    setup.writeDescription = false;
    setup.writeVector = false;
    dir = std::make_unique<game_fixture::GameDir>("framebench", setup);
    dir->WritePicture("01/back.png", 1920, 1080, 0xFF405060, {{0, 700, 1920, 380, 0xFF203040}});
    dir->WritePicture("back/past.jpg", 1920, 1080, 0xFFC0A080);
    dir->WritePicture("back/blasckFilter.png", 1920, 1080, 0xC0000000);
    dir->WritePicture("back/whiteCircle2.png", 1920, 1080, 0xFF000000, {{560, 140, 800, 800, 0xFFFFFFFF}});
    dir->WritePicture("06/cutIn_boot.png", 1920, 1080, 0xFF102030, {{0, 400, 1920, 280, 0xFFE0E0E0}});
    dir->WritePicture("06/circleGraph.png", 500, 500, 0x00000000, {{50, 50, 400, 400, 0xC000C0FF}});
    dir->WritePicture("06/centerMess.png", 1920, 1080, 0x00000000, {{300, 500, 1320, 80, 0xFFFFFFFF}});
    dir->WritePicture("06/battleUI_normalMode.png", 1920, 1080, 0x00000000,
                      {{0, 0, 1920, 60, 0xFF30C0FF}, {0, 1020, 1920, 60, 0xFF30C0FF}});
    dir->WritePicture("08/cgA.png", 1920, 1080, 0xFF804020);
    dir->WritePicture("08/cgB.png", 1920, 1080, 0xFF204080);
  }
  return *dir;
}

// Whether a handle holds a picture of its own (the kit knows its size).
bool IsPicture(GraphHandle handle) {
  int w = 0, h = 0;
  return handle > 0 && GetGraphDimensions(handle, &w, &h) == 0 && w > 0 && h > 0;
}

// The kit started headless at the size, the content directory current, the
// game's globals as a fresh program has them with the screen globals set, and
// the stage pictures loaded with the background shown.
class Frame {
 public:
  Frame(int width, int height) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Content().path());
    ResetGameState();
    kit::test::EnableTestMode();
    SetScreenMode(width, height, 32, 60);
    SetWindowedMode(1);
    ok_ = InitLibrary() == 0;
    screenWidth = width;
    screenHeight = height;
    scaleX = width / 1920.0;
    scaleY = height / 1080.0;
    currentScene = kSceneStory;
    LoadStageImages();
    RegisterCharaImage(1, "01/back.png");
    ShowCharaImage(1, 1, 0, 0, 0);
    spriteSlots[0].alpha = 255;
    spriteSlots[0].state = kSpriteShown;
    ok_ = ok_ && IsPicture(spriteSlots[0].image);
  }
  ~Frame() {
    EndLibrary();
    kit::test::DisableTestMode();
    std::filesystem::current_path(previous_);
  }
  bool ok() const { return ok_; }

  static void Stage() {
    DrawFilledRectangle(0, 0, screenWidth, screenHeight, 0);
    DrawStage();
  }

 private:
  std::filesystem::path previous_;
  bool ok_ = false;
};

std::pair<int, int> Size(const benchmark::State& state) {
  return state.range(0) ? std::pair{1920, 1080} : std::pair{1280, 720};
}

void BM_StageFrame(benchmark::State& state) {
  const auto [w, h] = Size(state);
  Frame frame(w, h);
  if (!frame.ok()) return state.SkipWithError("kit did not start or the background did not load");
  for (auto _ : state) Frame::Stage();
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_StageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CockpitStartUpFrame(benchmark::State& state) {
  const auto [w, h] = Size(state);
  Frame frame(w, h);
  if (!frame.ok()) return state.SkipWithError("kit did not start or the background did not load");
  ResetHudState();
  SetArmourHud(1);
  viewpoint = 3;
  // Frame 190: the hole is fully open, the start-up picture fades and the
  // battle frame opens.
  for (int i = 1; i < 190; ++i) DrawOverlayEffects();
  const BattleState& b = battleState;
  if (!(overlayEffect == kEffectCockpitBoot && b.centerReveal == 1920 && b.cutHoleX >= 10 * w && b.cutAlpha > 0 &&
        b.cutAlpha < 255 && b.frameReveal > 0 && !b.bootDone && IsPicture(blackFilterImage) &&
        IsPicture(b.cutInImage) && IsPicture(b.blendImage) && IsPicture(b.cockpitTarget) &&
        IsPicture(b.battleFrameImage) && IsPicture(b.centerMessageImage))) {
    viewpoint = 0;
    return state.SkipWithError("not the start-up frame with every picture");
  }
  const BattleState snapshot = battleState;
  for (auto _ : state) {
    battleState = snapshot;
    Frame::Stage();
    DrawOverlayEffects();
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
  viewpoint = 0;
}
BENCHMARK(BM_CockpitStartUpFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CgCrossFadeOverFilter(benchmark::State& state) {
  const auto [w, h] = Size(state);
  Frame frame(w, h);
  if (!frame.ok()) return state.SkipWithError("kit did not start or the background did not load");
  pastFlag = true;
  overlayEffect = kEffectPast;
  ControlCgOverlay("08/cgA.png");
  for (int i = 0; i < 51; ++i) DrawCgOverlay();
  ControlCgOverlay("08/cgB.png");
  for (int i = 0; i < 25; ++i) DrawCgOverlay();
  CgLayer snapshot[2] = {cgLayers[0], cgLayers[1]};
  const CgLayer& in = cgLayers[cgCurrentLayer];
  const CgLayer& out = cgLayers[(cgCurrentLayer + 1) % 2];
  if (!(in.mode == 1 && in.alpha > 0 && in.alpha < 255 && out.alpha > 0 && IsPicture(in.picture) &&
        IsPicture(out.picture) && IsPicture(pastFilterImage)))
    return state.SkipWithError("not a cross-fade of two pictures over the past filter");
  cgOverlayOn = true;
  for (auto _ : state) {
    cgLayers[0] = snapshot[0];
    cgLayers[1] = snapshot[1];
    Frame::Stage();
    DrawOverlayEffects();
    DrawCgOverlay();
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_CgCrossFadeOverFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
