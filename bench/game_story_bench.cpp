// The whole game running a story, headless on the archived demo content with
// the kit's virtual clock (Sleep does not wait, so the wall time between two
// pumps is one frame's work), at 1280 x 720 and 1920 x 1080:
// - a story frame with a background, three characters, the message window
//   with three lines of text and its buttons, one script line run per frame
//   (Ctrl held); run it beside BM_StoryFrame (kit_draw_bench.cpp), the kit's
//   bare typical frame;
// - the cockpit start-up frames, and CG cross-fade frames over the past filter;
// each with the frame's parts timed alone: clearing the back screen, drawing
// every layer (DrawGameScreen) and the flip.
// Also the live kit handles and the peak resident memory over the demo route
// played again and again with Ctrl.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "choices.h"
#include "cockpit.h"
#include "content_builder.h"
#include "effects.h"
#include "game_fixture.h"
#include "handles.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "script.h"
#include "script_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& ArchivedDemo() {
  static std::unique_ptr<media_fixtures::ScratchDir> dir;
  static fs::path path;
  if (!dir) {
    dir = std::make_unique<media_fixtures::ScratchDir>("bench_story_demo");
    std::string error;
    if (make_content::BuildContent(dir->path(), {}, &error)) path = dir->path();
  }
  return path;
}

double ResidentMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  return 0;
}

// A short sound file, made once, that the handle count loads as its probe.
const fs::path& ProbeSound() {
  static std::unique_ptr<media_fixtures::ScratchDir> dir;
  static fs::path path;
  if (!dir) {
    dir = std::make_unique<media_fixtures::ScratchDir>("bench_probe");
    path = dir->path() / "probe.wav";
    media_fixtures::WriteBytes(path, media_fixtures::MakeWav(media_fixtures::TonePcm(100, 1, 22050, 440), 1, 22050));
  }
  return path;
}

// Live kit handles of each kind, found by asking about every serial handed
// out so far (serials are never reused, and they count on across the runs of
// the process): a probe handle of each kind, made and deleted again, gives
// the last serial. `counted` is false when a probe could not be made.
struct LiveHandles {
  int graphs = 0, sounds = 0, fonts = 0;
  bool counted = true;
};
LiveHandles CountLiveHandles() {
  LiveHandles live;
  auto lastSerial = [&live](int probe) {
    live.counted = live.counted && probe > 0;
    if (probe > 0) DeleteKitHandle(probe, 0);
    return probe > 0 ? (probe & kit::kHandleSerialMask) : 0;
  };
  const int lastGraph = lastSerial(CreateDrawTargetGraph(1, 1, 0));
  const int lastSound = lastSerial(LoadSoundFile(ProbeSound().string().c_str(), 1, -1));
  const int font = CreateFontHandle(nullptr, 8, -1, kFontTypeAntialiased, -1, -1, 0, -1);
  const int lastFont = font > 0 ? (font & kit::kHandleSerialMask) : 0;
  live.counted = live.counted && font > 0;
  if (font > 0) DeleteFontHandle(font);
  int w = 0, h = 0;
  for (int s = 1; s < lastGraph; ++s)
    if (GetGraphDimensions(kit::MakeHandle(kit::HandleType::Graph, s), &w, &h) == 0) ++live.graphs;
  for (int s = 1; s < lastSound; ++s)
    if (GetSoundHandlePlayState(kit::MakeHandle(kit::HandleType::Sound, s)) >= 0) ++live.sounds;
  for (int s = 1; s < lastFont; ++s)
    if (GetFormatStringWidthWithFont(kit::MakeHandle(kit::HandleType::Font, s), "") >= 0) ++live.fonts;
  return live;
}

std::unique_ptr<game_fixture::GameDir> CopyDemo(const char* tag) {
  auto dir = std::make_unique<game_fixture::GameDir>(tag);
  std::error_code ec;
  fs::copy(ArchivedDemo(), dir->path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return dir;
}

template <typename Fn>
double AverageMs(Fn fn) {
  constexpr int kRuns = 10;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kRuns; ++i) fn();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRuns;
}

// Story scenes written over the demo's first route: each sets its stage up
// and then loops, so the frames measured all look alike.
enum SceneKind { kStory = 0, kCockpitBoot = 1, kCgCrossFade = 2 };

std::vector<std::string> SceneScript(SceneKind kind) {
  std::vector<std::string> lines = {
      "@@back,./back/hangar.jpg",
      "@@chara,100,80,2,2,./08/mina_normal.png",
      "@@chara,660,80,3,3,./08/kai_normal.png",
      "@@chara,1220,80,4,4,./08/mina_smile.png",
  };
  if (kind == kCockpitBoot) {
    lines = {"@@back,./back/cockpit.jpg", "@@chView,1", "@@armerOn"};
  } else if (kind == kCgCrossFade) {
    lines.push_back("@@filter,past");
    lines.push_back("@@cg,hangar,1");
    // One line a frame with Ctrl: the first picture is fully in before the
    // second one starts to cross-fade over it.
    for (int i = 0; i < 60; ++i) lines.push_back("@@name,mess");
    lines.push_back("@@cg,sortie,1");
  }
  lines.push_back("@@name,ミナ");
  lines.push_back("@@label loop");
  lines.push_back("@@message,星屑基地、午前六時。格納庫に朝の光が差し込んでいる。$"
                  "整備員たちが機体の周りを忙しく行き来し、$"
                  "遠くで滑走路の誘導灯がゆっくりと消えていった。");
  lines.push_back("@@goto,loop");
  return lines;
}

// Whether the frames of the kind run a script line each (Ctrl held). The
// cockpit's start-up holds the script until it is done, so its frames run none.
bool RunsLines(SceneKind kind) { return kind != kCockpitBoot; }

// Whether the frame now starting is one of the kind measured (the first
// `warmUp` story frames of the plain story are left out).
bool Measured(SceneKind kind, int storyFrames) {
  if (currentScene != kSceneStory) return false;
  switch (kind) {
    case kStory:
      return storyFrames > 100;
    case kCockpitBoot:
      return overlayEffect == kEffectCockpitBoot;
    case kCgCrossFade: {
      const CgLayer& in = cgLayers[cgCurrentLayer];
      const CgLayer& out = cgLayers[(cgCurrentLayer + 1) % 2];
      return pastFlag && in.mode == 1 && in.alpha < 255 && out.picture > 0 && out.alpha > 0;
    }
  }
  return false;
}

// One run of the game per iteration; the iteration's time is the median
// wall time of the measured frames (pump to pump: input, the script line,
// every layer, the flip). Frames of a kind that runs script lines but ran
// none (a story standing still) are an error, not a figure.
void BM_GameFrame(benchmark::State& state) {
  const auto kind = static_cast<SceneKind>(state.range(0));
  const bool full = state.range(1) == 1080;
  if (ArchivedDemo().empty()) return state.SkipWithError("the demo content could not be built");
  std::size_t measured = 0;
  double lineFrames = 0;
  double parts[3] = {};
  int partRuns = 0;
  for (auto _ : state) {
    auto dir = CopyDemo("bench_story_frame");
    if (!script_writer::WriteScriptUtf8(dir->File("script/maf.rvk5"), SceneScript(kind), make_content::kElem,
                                        make_content::kKey))
      return state.SkipWithError("cannot write the script");
    std::vector<double> times;
    Clock::time_point last{};
    bool lastMeasured = false;
    int storyFrames = 0, linesRun = 0, lastLine = -1;
    game_fixture::RunOptions run;
    run.messageBoxAnswer = full ? IDYES : IDNO;   // full screen 1920 x 1080, or the 1280 x 720 window
    run.maxFrames = 20000;
    run.hook = [&](kit::test::Frame& f) {
      const Clock::time_point now = Clock::now();
      if (lastMeasured) {
        times.push_back(std::chrono::duration<double>(now - last).count());
        if (scriptState.currentLine != lastLine) ++linesRun;
      }
      lastLine = scriptState.currentLine;
      last = now;
      const double s = full ? 1.0 : 2.0 / 3;
      f.SetMouse(static_cast<int>(1050 * s), static_cast<int>(675 * s));
      if (currentScene == kSceneStory) ++storyFrames;
      f.SetKey(kit::kKeyLeftCtrl, currentScene == kSceneStory && kind != kCockpitBoot);
      if (currentScene == kSceneTitle && f.index % 30 == 0)
        f.Click(static_cast<int>(1498 * s), static_cast<int>(527 * s));
      lastMeasured = Measured(kind, storyFrames);
      if (lastMeasured && times.size() == 20) {
        // The parts of this frame alone (drawn on the back screen the frame
        // clears next).
        parts[0] += AverageMs([] { ClearDrawTarget(0); });
        parts[1] += AverageMs([] { DrawGameScreen(); });
        parts[2] += AverageMs([] { CallFlipScreen(); });
        ++partRuns;
      }
      if (times.size() >= 400 || (!lastMeasured && !times.empty() && kind != kStory) || storyFrames > 3000)
        f.CloseWindow();
    };
    game_fixture::RunGame(*dir, run);
    if (times.empty()) return state.SkipWithError("no frame of the kind was seen");
    if (RunsLines(kind) && linesRun == 0) return state.SkipWithError("the measured frames ran no script line");
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.SetIterationTime(times[times.size() / 2]);
    measured = times.size();
    lineFrames = static_cast<double>(linesRun) / times.size();
  }
  state.counters["frames"] = static_cast<double>(measured);
  state.counters["line_frames"] = lineFrames;   // share of frames that ran a script line
  if (partRuns > 0) {
    state.counters["clear_ms"] = parts[0] / partRuns;
    state.counters["layers_ms"] = parts[1] / partRuns;
    state.counters["flip_ms"] = parts[2] / partRuns;
  }
  state.SetLabel(full ? "1920x1080" : "1280x720");
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"scene", "height"})
    ->ArgsProduct({{kStory, kCockpitBoot, kCgCrossFade}, {720, 1080}})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The demo route played with Ctrl held, again and again (the title's Start,
// the choice and the ending movie clicked through). Counters: live kit
// handles at the first and the last return to the title, and the peak
// resident memory of the run (the heap left free by the content build is
// handed back first).
void BM_RepeatedRoute(benchmark::State& state) {
  if (ArchivedDemo().empty()) return state.SkipWithError("the demo content could not be built");
  ProbeSound();   // written before the runs are timed
  const bool full = state.range(0) == 1080;
  constexpr std::size_t kRounds = 5;
  std::vector<LiveHandles> atTitle;
  double peak = 0;
  bool cockpitSeen = false, wipeSeen = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = CopyDemo("bench_story_loop");
    game_fixture::RunOptions run;
    run.messageBoxAnswer = full ? IDYES : IDNO;
    run.maxFrames = 400000;
    atTitle.clear();
    int lastScene = -1;
    run.hook = [&](kit::test::Frame& f) {
      const int scene = currentScene;
      const double s = full ? 1.0 : 2.0 / 3;
      cockpitSeen |= armourHudOn;
      wipeSeen |= timePassedOn;
      if (scene == kSceneTitle && lastScene != kSceneTitle && lastScene != -1) {
        atTitle.push_back(CountLiveHandles());
        if (atTitle.size() == kRounds) f.CloseWindow();
      }
      lastScene = scene;
      f.SetMouse(static_cast<int>(1050 * s), static_cast<int>(675 * s));
      f.SetKey(kit::kKeyLeftCtrl, scene == kSceneStory);
      if (f.index % 30 != 0) return;
      if (scene == kSceneTitle) {
        f.Click(static_cast<int>(1498 * s), static_cast<int>(527 * s));
      } else if (scene == kSceneStory && choicePending) {
        f.Click(900, 250);   // the first row (choice rows are placed in window pixels)
      } else if (scene != kSceneStory) {
        f.Click(static_cast<int>(1050 * s), static_cast<int>(675 * s));
      }
    };
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    state.ResumeTiming();
    game_fixture::RunGame(*dir, run);
    state.PauseTiming();
    peak = std::max(peak, ResidentMb("VmHWM"));
    dir.reset();
    state.ResumeTiming();
  }
  if (atTitle.size() < kRounds) return state.SkipWithError("the route did not come round every time");
  for (const LiveHandles& live : atTitle)
    if (!live.counted) return state.SkipWithError("the live handles could not be counted");
  if (!cockpitSeen || !wipeSeen) return state.SkipWithError("the route did not pass the cockpit and the wipe");
  state.counters["rounds"] = static_cast<double>(atTitle.size());
  state.counters["graphs_first"] = atTitle.front().graphs;
  state.counters["graphs_last"] = atTitle.back().graphs;
  state.counters["sounds_first"] = atTitle.front().sounds;
  state.counters["sounds_last"] = atTitle.back().sounds;
  state.counters["fonts_first"] = atTitle.front().fonts;
  state.counters["fonts_last"] = atTitle.back().fonts;
  state.counters["peak_MB"] = peak;
  state.SetLabel(full ? "1920x1080" : "1280x720");
}
BENCHMARK(BM_RepeatedRoute)->ArgName("height")->Arg(720)->Arg(1080)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
