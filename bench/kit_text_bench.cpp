// Text: the cost of one message line of 28-pixel Japanese text once its
// glyphs are cached (layout into coverage masks), and of drawing it on a
// 1280 x 720 back screen at the window's text scale.
#include <benchmark/benchmark.h>

#include <string>

#include "core/codepage.h"
#include "font_render.h"
#include "kit/kit.h"
#include "lifecycle.h"

namespace {

// 26 full-width characters: a full line of the message window.
const char* kLineUtf8 = "夕暮れの格納庫に警報が鳴り響き、整備班は機体の最終点検を急いだ。";

struct TextBench {
  std::string line = core::Utf8ToSjis(kLineUtf8);
  int plain = CreateFontHandle(core::Utf8ToSjis("IPAGothic").c_str(), 28, -1, kFontTypeAntialiased, -1, -1, 0, -1);
  int edged = CreateFontHandle(core::Utf8ToSjis("IPAGothic").c_str(), 28, -1, kFontTypeAntialiasedEdge, -1, -1, 0, -1);
};

void BM_TextLayoutCachedLine(benchmark::State& state) {
  TextBench bench;
  auto font = kit::GetFont(state.range(0) ? bench.edged : bench.plain);
  if (font == nullptr) {
    state.SkipWithError("no font");
    return;
  }
  kit::TextRun run;
  kit::RenderTextRun(*font, bench.line.c_str(), 1.0, 1.0, run);  // fills the cache
  for (auto _ : state) {
    kit::RenderTextRun(*font, bench.line.c_str(), 1.0, 1.0, run);
    benchmark::DoNotOptimize(run.glyphs.data());
  }
  state.SetLabel(state.range(0) ? "edge" : "plain");
  kit::EndFonts();
}
BENCHMARK(BM_TextLayoutCachedLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextDrawCachedLine(benchmark::State& state) {
  kit::StartGraphics(1280, 720);
  TextBench bench;
  const int font = state.range(0) ? bench.edged : bench.plain;
  if (kit::GetFont(font) == nullptr) {
    kit::EndFonts();
    kit::EndGraphics();
    return state.SkipWithError("no font");
  }
  DrawScaledStringWithFont(206, 580, 1.0, 1.0, bench.line.c_str(), 0xFFFFFF, font, 0, 0);
  for (auto _ : state) {
    DrawScaledStringWithFont(206, 580, 1.0, 1.0, bench.line.c_str(), 0xFFFFFF, font, 0, 0);
  }
  state.SetLabel(state.range(0) ? "edge" : "plain");
  kit::EndFonts();
  kit::EndGraphics();
}
BENCHMARK(BM_TextDrawCachedLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextMeasureCachedLine(benchmark::State& state) {
  TextBench bench;
  if (GetFormatStringWidthWithFont(bench.plain, "%s", bench.line.c_str()) <= 0) {
    kit::EndFonts();
    return state.SkipWithError("no font");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetFormatStringWidthWithFont(bench.plain, "%s", bench.line.c_str()));
  }
  kit::EndFonts();
}
BENCHMARK(BM_TextMeasureCachedLine)->Unit(benchmark::kMicrosecond);

}  // namespace
