// Story frames with the heavier layers, drawn headless by the game's own
// drawers at 1280 x 720 and 1920 x 1080: the stage alone (reference), the
// cockpit start-up frame (black filter, turning circle, centre message, the
// cut-in composed with its hole in the cockpit target, the battle frame
// drawn twice), and a CG cross-fade over the past filter.
#include <benchmark/benchmark.h>

#include <cstring>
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

// The kit started headless at the size, the content directory current, the
// game's screen globals set and the stage and cockpit pictures loaded.
class Frame {
 public:
  Frame(int width, int height) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Content().path());
    kit::test::EnableTestMode();
    SetScreenMode(width, height, 32, 60);
    SetWindowedMode(1);
    ok_ = InitLibrary() == 0;
    screenWidth = width;
    screenHeight = height;
    scaleX = width / 1920.0;
    scaleY = height / 1080.0;
    frameSleepMs = 30;
    currentScene = kSceneStory;
    stageImagesPending = true;
    hudImagesPending = true;
    ClearSpriteSlots();
    LoadStageImages();
    RegisterCharaImage(1, "01/back.png");
    ShowCharaImage(1, 1, 0, 0, 0);
    spriteSlots[0].alpha = 255;
    spriteSlots[0].state = kSpriteShown;
  }
  ~Frame() {
    ResetHudState();
    ClearCgLayers();
    ClearSpriteSlots();
    std::memset(charaImages, 0, sizeof charaImages);
    pastFlag = false;
    overlayEffect = 0;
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
  if (!frame.ok()) return state.SkipWithError("kit did not start");
  for (auto _ : state) Frame::Stage();
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_StageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CockpitStartUpFrame(benchmark::State& state) {
  const auto [w, h] = Size(state);
  Frame frame(w, h);
  if (!frame.ok()) return state.SkipWithError("kit did not start");
  ResetHudState();
  SetArmourHud(1);
  viewpoint = 3;
  // Frame 190: the hole is fully open, the start-up picture fades and the
  // battle frame opens.
  for (int i = 1; i < 190; ++i) DrawOverlayEffects();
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
  if (!frame.ok()) return state.SkipWithError("kit did not start");
  pastFlag = true;
  overlayEffect = kEffectPast;
  ControlCgOverlay("08/cgA.png");
  for (int i = 0; i < 51; ++i) DrawCgOverlay();
  ControlCgOverlay("08/cgB.png");
  for (int i = 0; i < 25; ++i) DrawCgOverlay();
  CgLayer snapshot[2] = {cgLayers[0], cgLayers[1]};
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
