// The present: the cost of handing a 1920 x 1080 back screen to the window
// (the upload into the screen texture), and of a whole flip (upload, the
// letterboxed draw and the present), headless through SDL's dummy driver.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "kit/kit.h"
#include "surface.h"
#include "window.h"

namespace {

// The kit started at 1920 x 1080 with a picture on the back screen.
struct PresentKit {
  bool ok = false;
  PresentKit() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetScreenMode(1920, 1080, 32, 60);
    SetWindowedMode(1);
    ok = InitLibrary() == 0;
    if (!ok) return;
    kit::Surface& back = kit::BackScreen();
    for (int y = 0; y < back.height; ++y) {
      std::uint32_t* row = back.Row(y);
      for (int x = 0; x < back.width; ++x) row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13);
    }
  }
  ~PresentKit() {
    if (ok) EndLibrary();
  }
};

void BM_PresentUpload1080p(benchmark::State& state) {
  PresentKit kit;
  if (!kit.ok) {
    state.SkipWithError("the kit did not start");
    return;
  }
  if (!kit::UploadBackScreen()) return state.SkipWithError("the back screen could not be uploaded");
  for (auto _ : state) benchmark::DoNotOptimize(kit::UploadBackScreen());
  state.SetBytesProcessed(state.iterations() * 1920LL * 1080 * 4);
}
BENCHMARK(BM_PresentUpload1080p)->Unit(benchmark::kMicrosecond);

void BM_Flip1080p(benchmark::State& state) {
  PresentKit kit;
  if (!kit.ok) {
    state.SkipWithError("the kit did not start");
    return;
  }
  if (CallFlipScreen() != 0) return state.SkipWithError("the flip failed");
  for (auto _ : state) benchmark::DoNotOptimize(CallFlipScreen());
}
BENCHMARK(BM_Flip1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
