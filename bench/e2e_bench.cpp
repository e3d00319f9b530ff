// The whole game on the archived demo content: start-up to the first title
// frame, and one minute (virtual clock) of story skipped with Ctrl. Wall time
// per run and the process's peak resident memory during the run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "choices.h"
#include "content_builder.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "media_fixtures.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ArchivedDemo() {
  static std::unique_ptr<media_fixtures::ScratchDir> dir;
  static fs::path path;
  if (!dir) {
    dir = std::make_unique<media_fixtures::ScratchDir>("bench_demo");
    std::string error;
    if (make_content::BuildContent(dir->path(), {}, &error)) path = dir->path();
  }
  return path;
}

// Peak resident set since the last reset, in MB (Linux).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

template <typename Hook>
void RunOnDemo(benchmark::State& state, Hook hook) {
  const fs::path& content = ArchivedDemo();
  if (content.empty()) {
    state.SkipWithError("the demo content could not be built");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<game_fixture::GameDir>("bench_run");
    std::error_code ec;
    fs::copy(content, dir->path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    game_fixture::RunOptions run;
    run.messageBoxAnswer = IDNO;
    run.maxFrames = 200000;
    run.hook = hook();
    ResetPeakMemory();
    state.ResumeTiming();
    game_fixture::RunGame(*dir, run);
    state.PauseTiming();
    peak = std::max(peak, PeakMemoryMb());
    dir.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak;
}

void BM_StartupToFirstTitleFrame(benchmark::State& state) {
  RunOnDemo(state, [] {
    return [](kit::test::Frame& f) {
      if (currentScene == 0 && kit::test::FlipCount() > 0) f.CloseWindow();
    };
  });
}
BENCHMARK(BM_StartupToFirstTitleFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_OneMinuteOfSkippedStory(benchmark::State& state) {
  RunOnDemo(state, [] {
    auto storyStart = std::make_shared<int>(-1);
    return [storyStart](kit::test::Frame& f) {
      f.SetMouse(700, 450);
      const int scene = currentScene;
      if (scene == 1 && *storyStart < 0) *storyStart = f.nowMs;
      if (*storyStart >= 0 && f.nowMs - *storyStart >= 60000) {
        f.CloseWindow();
        return;
      }
      f.SetKey(kit::kKeyLeftCtrl, scene == 1);
      if (f.index % 30 != 0) return;
      if (scene == 0) {
        f.SetMouse(1498 * 2 / 3, 527 * 2 / 3);
        f.Click(1498 * 2 / 3, 527 * 2 / 3);
      } else if (scene == 1 && choicePending) {
        f.SetMouse(900, 250);
        f.Click(900, 250);
      } else if (scene != 1) {
        f.Click(700, 450);
      }
    };
  });
}
BENCHMARK(BM_OneMinuteOfSkippedStory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
