// The whole game on the archived demo content: start-up to the first title
// frame, and one minute (virtual clock) of story skipped with Ctrl. Wall time
// per run and the process's peak resident memory during the run; a run that
// did not get there is an error.
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "choices.h"
#include "content_builder.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "script.h"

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

// A run's frame hook, and whether the run got to what the benchmark names
// (set by the hook when it closes the window there).
struct DemoRun {
  std::function<void(kit::test::Frame&)> hook;
  std::shared_ptr<bool> reached = std::make_shared<bool>(false);
};

template <typename MakeRun>
void RunOnDemo(benchmark::State& state, MakeRun makeRun, const char* notReached) {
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
    const DemoRun demoRun = makeRun();
    run.hook = demoRun.hook;
    ResetPeakMemory();
    state.ResumeTiming();
    game_fixture::RunGame(*dir, run);
    state.PauseTiming();
    peak = std::max(peak, PeakMemoryMb());
    dir.reset();
    state.ResumeTiming();
    if (!*demoRun.reached) return state.SkipWithError(notReached);
  }
  state.counters["peak_MB"] = peak;
}

void BM_StartupToFirstTitleFrame(benchmark::State& state) {
  RunOnDemo(
      state,
      [] {
        DemoRun run;
        run.hook = [reached = run.reached](kit::test::Frame& f) {
          if (currentScene == 0 && kit::test::FlipCount() > 0) {
            *reached = true;
            f.CloseWindow();
          }
        };
        return run;
      },
      "no title frame was shown");
}
BENCHMARK(BM_StartupToFirstTitleFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The minute must be one of story going on: the script runs lines all
// through it (no ten seconds without one).
void BM_OneMinuteOfSkippedStory(benchmark::State& state) {
  RunOnDemo(
      state,
      [] {
        DemoRun run;
        struct Progress {
          int storyStart = -1, lastLine = -1, lastLineMs = 0;
          bool stood = false;
        };
        run.hook = [reached = run.reached, p = std::make_shared<Progress>()](kit::test::Frame& f) {
          f.SetMouse(700, 450);
          const int scene = currentScene;
          if (scene == 1 && p->storyStart < 0) p->storyStart = p->lastLineMs = f.nowMs;
          if (p->storyStart >= 0) {
            if (scriptState.currentLine != p->lastLine) {
              p->lastLine = scriptState.currentLine;
              p->lastLineMs = f.nowMs;
            }
            p->stood |= f.nowMs - p->lastLineMs > 10000;
          }
          if (p->storyStart >= 0 && f.nowMs - p->storyStart >= 60000) {
            *reached = !p->stood;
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
        return run;
      },
      "the story did not go on for a minute");
}
BENCHMARK(BM_OneMinuteOfSkippedStory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
