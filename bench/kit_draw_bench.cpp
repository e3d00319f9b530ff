// A typical story frame composed on the back screen: a 1920 x 1080
// background scaled to the screen, three alpha-blended 600 x 1000 sprites,
// the 1920 x 320 message window at alpha 122, twenty 186 x 40 buttons and
// three lines of 28-point Japanese text with edge, at 1280 x 720 and
// 1920 x 1080, on one thread and on all cores; beside it the memory floor
// of the same frame (a memcpy, split over the same threads, moving as many
// bytes as the frame reads and writes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "draw_engine.h"
#include "kit/kit.h"
#include "lifecycle.h"
#include "surface.h"

namespace {

std::uint32_t Premultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  auto m = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (m(r) << 16) | (m(g) << 8) | m(b);
}

int MakePicture(int w, int h, bool alpha, std::uint32_t seed) {
  auto graph = std::make_shared<kit::Graph>();
  graph->surface.Resize(w, h);
  graph->hasAlpha = alpha;
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = graph->surface.Row(y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t a = 255;
      if (alpha) {
        // An ellipse with a soft rim, clear outside.
        const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
        const double d = std::sqrt(dx * dx + dy * dy);
        a = d < 0.9 ? 255 : d < 1 ? static_cast<std::uint32_t>((1 - d) * 2550) : 0;
      }
      const std::uint32_t r = (x * 7 + seed) & 255, g = (y * 3 + seed * 5) & 255, b = ((x ^ y) + seed) & 255;
      row[x] = Premultiply(a, r, g, b);
    }
  }
  return kit::AddGraph(graph);
}

struct Scene {
  int background = -1, sprite[3] = {-1, -1, -1}, window = -1, button = -1, font = -1;
  std::string lines[3];
};

Scene& Pictures() {
  static Scene scene;
  if (scene.background < 0) {
    scene.background = MakePicture(1920, 1080, false, 1);
    for (int i = 0; i < 3; ++i) scene.sprite[i] = MakePicture(600, 1000, true, 40 + i);
    scene.window = MakePicture(1920, 320, true, 9);
    scene.button = MakePicture(186, 40, true, 77);
    scene.font = CreateFontHandle("IPAGothic", 28, -1, kFontTypeAntialiasedEdge, -1, 2, 0, -1);
    scene.lines[0] = core::Utf8ToSjis("「こんばんは。今夜は月がとても綺麗ですね」");
    scene.lines[1] = core::Utf8ToSjis("彼女はそう言って、窓の外の空を見上げた。");
    scene.lines[2] = core::Utf8ToSjis("遠くで汽笛が鳴り、風がカーテンを揺らしている。");
  }
  return scene;
}

int T(double v) { return static_cast<int>(v); }

void ComposeFrame(const Scene& s, int w, int h) {
  const double sx = w / 1920.0, sy = h / 1080.0;
  SetDrawBrightness(255, 255, 255);
  SetBlendMode(1, 255);
  DrawGraphStretched(0, 0, w, h, s.background, 1);
  for (int i = 0; i < 3; ++i) {
    const int x = 100 + 560 * i, y = 80;
    DrawGraphStretched(T(x * sx), T(y * sx), T((x + 600) * sx), T((y + 1000) * sx), s.sprite[i], 1);
  }
  SetBlendMode(1, 122);
  DrawGraphStretched(0, T(770 * sy), T(1920 * sx), T(1090 * sy), s.window, 1);
  SetBlendMode(0, 255);
  for (int i = 0; i < 20; ++i) {
    const int x = 40 + (i % 10) * 186, y = 20 + (i / 10) * 50;
    DrawGraphStretched(T(x * sx), T(y * sy), T((x + 186) * sx), T((y + 40) * sy), s.button, 1);
  }
  for (int i = 0; i < 3; ++i)
    DrawScaledStringWithFont(T(200 * sx), T((820 + 60 * i) * sy), w / 1280.0, h / 720.0, s.lines[i].c_str(),
                             GetColorValue(255, 255, 255), s.font, GetColorValue(0, 0, 0), 0);
}

// Bytes the frame reads and writes: every source picture once, every covered
// destination pixel read and written (the opaque background only written).
double FrameBytes(int w, int h) {
  const double sx = w / 1920.0, sy = h / 1080.0;
  double bytes = 1920.0 * 1080 * 4 + static_cast<double>(w) * h * 4;
  bytes += 3 * (600.0 * 1000 * 4 + 2 * (600 * sx) * std::min(1000 * sx, h - 80 * sx) * 4);
  bytes += 1920.0 * 320 * 4 + 2 * w * (h - 770 * sy) * 4;
  bytes += 20 * (186.0 * 40 * 4 + 2 * (186 * sx) * (40 * sy) * 4);
  return bytes;
}

void BM_StoryFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
  kit::draw::SetThreadCount(static_cast<int>(state.range(1)));
  kit::StartGraphics(w, h);
  const Scene& s = Pictures();
  if (s.font <= 0) {
    kit::draw::SetThreadCount(0);
    return state.SkipWithError("no font: the frame would have no text");
  }
  kit::CurrentDrawState().samplingMode = 1;
  ComposeFrame(s, w, h);  // warm the glyph cache
  for (auto _ : state) {
    ComposeFrame(s, w, h);
    benchmark::DoNotOptimize(kit::BackScreen().pixels.data());
  }
  state.counters["threads"] = kit::draw::ThreadCount();
  kit::draw::SetThreadCount(0);
}
BENCHMARK(BM_StoryFrame)
    ->ArgNames({"width", "threads"})
    ->Args({1280, 1})
    ->Args({1280, 0})
    ->Args({1920, 1})
    ->Args({1920, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_StoryFrameMemoryFloor(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
  kit::draw::SetThreadCount(static_cast<int>(state.range(1)));
  const int parts = kit::draw::ThreadCount();
  const std::size_t n = static_cast<std::size_t>(FrameBytes(w, h) / 2);  // memcpy reads n and writes n
  std::vector<unsigned char> from(n, 1), to(n, 2);
  for (auto _ : state) {
    kit::draw::RunParallel(parts, [&](int i) {
      const std::size_t a = n * i / parts, b = n * (i + 1) / parts;
      std::memcpy(to.data() + a, from.data() + a, b - a);
    });
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["MB_moved"] = 2.0 * n / 1e6;
  state.counters["threads"] = parts;
  kit::draw::SetThreadCount(0);
}
BENCHMARK(BM_StoryFrameMemoryFloor)
    ->ArgNames({"width", "threads"})
    ->Args({1280, 1})
    ->Args({1280, 0})
    ->Args({1920, 1})
    ->Args({1920, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
