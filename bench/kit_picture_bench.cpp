// A page of slot thumbnails, loaded as the save and load screens load them
// (LoadGraphFileWithin with the 1920 x 1080 bound): ten of the game's own
// 1920 x 1080 pictures; ten 1920 x 1080 progressive JPEGs of as many scans as
// the kit decodes (the dearest pictures the bounds let through, in files of a
// few kilobytes); and ten pictures the bounds refuse before they are decoded,
// 8192 x 8192 progressive JPEGs with their last scan repeated 1,000 times
// (half a megabyte each) and PNGs stating 8192 x 8192.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/test_hook.h"
#include "media_fixtures.h"

namespace {

enum Page { kOwn = 0, kMostScans = 1, kRefused = 2 };

// A 1920 x 1080 screen as the game saves it (SaveScreenRectToPng): cells of
// varied colours.
bool WriteScreenPicture(const std::string& path) {
  SetScreenMode(1920, 1080, 32, 60);
  SetDrawTarget(kBackScreen);
  SetBlendMode(0, 0);
  for (int y = 0; y < 1080; y += 6)
    for (int x = 0; x < 1920; x += 8)
      DrawFilledRectangle(x, y, x + 8, y + 6, GetColorValue(x / 8, (y * 3 + x) & 255, (x ^ y) & 255));
  return SaveScreenRectToPng(0, 0, 1920, 1080, path.c_str(), -1) == 0;
}

// The ten files of a page, made once per kind.
const std::vector<std::string>& PageFiles(Page page) {
  static std::unique_ptr<media_fixtures::ScratchDir> dir;
  static std::vector<std::string> files[3];
  if (!dir) dir = std::make_unique<media_fixtures::ScratchDir>("bench_thumbnails");
  std::vector<std::string>& out = files[page];
  if (!out.empty()) return out;
  const std::string stem = (dir->path() / ("page" + std::to_string(page) + "_")).string();
  for (int i = 0; i < 10; ++i) {
    const std::string file = stem + std::to_string(i);
    bool written = false;
    if (page == kOwn) {
      written = WriteScreenPicture(file);
    } else if (page == kMostScans) {
      written = media_fixtures::WriteBytes(file, media_fixtures::MakeProgressiveJpeg(1920, 1080, 0x2878C8,
                                                                                     kMaxJpegScans));
    } else {
      static const media_fixtures::Bytes repeated = media_fixtures::MakeProgressiveJpeg(8192, 8192, 0x2878C8, 1010);
      written = media_fixtures::WriteBytes(
          file, i % 2 == 0 ? repeated : media_fixtures::MakePngStatingSize(8192, 8192));
    }
    if (!written) {
      out.clear();
      break;
    }
    out.push_back(file);
  }
  return out;
}

void BM_ThumbnailPage(benchmark::State& state) {
  const auto page = static_cast<Page>(state.range(0));
  kit::test::EnableTestMode();
  if (InitLibrary() != 0) {
    kit::test::DisableTestMode();
    return state.SkipWithError("the kit did not start");
  }
  const std::vector<std::string>& files = PageFiles(page);
  std::string error = files.size() == 10 ? "" : "the page's files could not be written";
  for (auto _ : state) {
    if (!error.empty()) break;
    for (const std::string& file : files) {
      const int graph = LoadGraphFileWithin(file.c_str(), 1920, 1080);
      if ((graph > 0) != (page != kRefused)) {
        error = page == kRefused ? "a picture beyond the bounds was loaded" : "a thumbnail did not load";
        break;
      }
      if (graph > 0) DeleteKitHandle(graph, 0);
    }
  }
  EndLibrary();
  kit::test::DisableTestMode();
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ThumbnailPage)
    ->ArgName("page")
    ->Arg(kOwn)
    ->Arg(kMostScans)
    ->Arg(kRefused)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
