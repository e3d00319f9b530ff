// Loading a full-size route script: 30000 lines of long Shift-JIS lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/codepage.h"
#include "game_fixture.h"
#include "script.h"

namespace {

void BM_LoadScriptFullSize(benchmark::State& state) {
  game_fixture::Setup setup;
  setup.description.scenarios = {{"./script/maf.rvk5", 100}};
  game_fixture::GameDir dir("bench-script", setup);
  const std::string text = core::Utf8ToSjis("機械の声が院内に響いた、ァ");
  std::vector<std::string> lines;
  lines.reserve(kScriptMaxLines);
  for (int i = 0; i < kScriptMaxLines; ++i) {
    // Each line starts with its own index, then takes whole copies of the Shift-JIS text while one
    // more still keeps it under 1900 bytes, so every line ends within one copy's length below that
    // bound.
    std::string line = "@@message,mess," + std::to_string(i) + ",";
    while (line.size() + text.size() < 1900) line += text;
    lines.push_back(line);
  }
  if (!dir.WriteScript("script/maf.rvk5", lines)) {
    state.SkipWithError("cannot write the script");
    return;
  }
  int result = 0;
  // The script is loaded through a relative path, so the timed loop runs inside the game
  // directory.
  game_fixture::InDirectory(dir, [&] {
    for (auto _ : state) {
      result = LoadScript("./script/maf.rvk5", &scriptState);
      // Touching the last line's first byte keeps the full load from being optimised away.
      benchmark::DoNotOptimize(scriptState.lines[kScriptMaxLines - 1][0]);
    }
  });
  if (result != 0 || scriptState.lineCount != kScriptMaxLines) state.SkipWithError("load failed");
  // Counts every line as long as the first to give the loaded size.
  state.counters["MB"] = static_cast<double>(lines.size()) * lines[0].size() / 1e6;
}
BENCHMARK(BM_LoadScriptFullSize)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
