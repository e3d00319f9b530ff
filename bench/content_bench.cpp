// Content layer throughput: unscrambling, LZ decoding, reading stored files
// from an archive against plain files, and the last-hit open path.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "content/archive.h"
#include "content/file_access.h"
#include "core/codepage.h"
#include "lz_encoder.h"

namespace {

// Deterministic test bytes from a linear congruential generator seeded with 99. Most bytes follow
// a pattern: each 1024-byte row climbs in steps of 3 every 16 bytes, shifted by (i / 4096) % 7.
// When the top four bits of x are zero, the byte is noise instead. For example, i = 4096 + 40
// gives (40 / 16) * 3 + 1 = 7.
std::vector<std::uint8_t> PictureRows(std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t x = 99;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run.
    x = x * 1103515245u + 12345u;
    std::uint8_t base = static_cast<std::uint8_t>(((i % 1024) / 16) * 3 + (i / 4096) % 7);
    out[i] = (x >> 28) == 0 ? static_cast<std::uint8_t>(x >> 16) : base;
  }
  return out;
}

// A folder with a 50 MB plain file and a version-5 archive holding the same
// bytes stored, made once per run.
struct ReadFixture {
  std::filesystem::path dir;
  // 50 << 20 = 52428800 bytes, the expected total for both read benchmarks.
  std::size_t size = 50u << 20;
  ReadFixture() {
    // The process id in the name keeps runs that happen at the same time in separate folders.
    dir = std::filesystem::temp_directory_path() / ("content_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "plain");
    std::vector<std::uint8_t> data = PictureRows(size);
    {
      // The stream sits in its own block so the file is flushed and closed before anything reads
      // it.
      std::ofstream out(dir / "plain" / "big.bin", std::ios::binary);
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
    }
    testsupport::ArchiveWriterOptions options;
    options.version = 5;
    options.keyString = "benchkey";
    testsupport::ArchiveWriter w(options);
    // The data is moved into the writer, so later code takes the length from `size`, not from
    // `data`.
    w.AddFile("BIG.BIN", std::move(data));
    w.AddFile("SMALL.PNG", std::vector<std::uint8_t>(1000, 7));
    w.WriteFile((dir / "arc.rvk5").string());
    // A second archive with the same contents whose name differs in case. The alternating
    // benchmark asks for it as the lower-case folder "second".
    w.WriteFile((dir / "Second.RVK5").string());
    // These settings are global to the content layer. After them, requests for paths under dir/arc
    // are served from arc.rvk5.
    SetArchiveExtension("rvk5");
    SetArchiveKeyString("benchkey");
  }
  ~ReadFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Built on the first call from a benchmark that needs it. The static's destructor removes the
// folder at exit.
ReadFixture& Fixture() {
  static ReadFixture fixture;
  return fixture;
}

// Reads the file in 64 KB chunks until read returns 0. It flags an error on a failed open or when
// the total differs from `expect`.
void ReadWhole(const FileAccessFunctions* table, const std::u16string& path, std::size_t expect,
               benchmark::State& state) {
  std::vector<std::uint8_t> buffer(64 << 10);
  FileHandle f = table->open(path.c_str(), 0, 1, 0);
  if (!f) {
    state.SkipWithError("open failed");
    return;
  }
  std::size_t total = 0;
  while (std::uint32_t got = table->read(buffer.data(), 1, static_cast<std::uint32_t>(buffer.size()), f))
    total += got;
  table->close(f);
  // Keeps the copies into the buffer from being optimised away.
  benchmark::DoNotOptimize(buffer.data());
  if (total != expect) state.SkipWithError("short read");
}

// A plain 64 MB copy, giving a memory-bandwidth reference for the other figures.
void BM_Memcpy64MB(benchmark::State& state) {
  std::vector<std::uint8_t> a(64u << 20, 1), b(64u << 20);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  // Iterations times bytes per iteration lets the library report throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(a.size()));
}
BENCHMARK(BM_Memcpy64MB)->Unit(benchmark::kMillisecond);

void BM_ApplyArchiveKey64MB(benchmark::State& state) {
  std::vector<std::uint8_t> a(64u << 20, 1);
  ArchiveKey key;
  MakeArchiveKey("benchkey", &key);
  for (auto _ : state) {
    // Version 5 matches the version the archive fixture writes. The buffer is processed in place
    // on every iteration.
    ApplyArchiveKey(a.data(), a.size(), 5, &key);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(a.size()));
}
BENCHMARK(BM_ApplyArchiveKey64MB)->Unit(benchmark::kMillisecond);

void BM_DecodeLzPicture16MB(benchmark::State& state) {
  std::vector<std::uint8_t> picture = PictureRows(16u << 20);
  // Encoding happens once, outside the loop, so only decoding is timed.
  std::vector<std::uint8_t> block = testsupport::EncodeLzBlock(picture.data(), picture.size());
  std::vector<std::uint8_t> out(picture.size());
  for (auto _ : state) {
    DecodeLzBlock(block.data(), out.data());
    benchmark::ClobberMemory();
  }
  // A decode that does not reproduce the input is reported as an error. "ratio" is the encoded
  // size over the original size.
  if (out != picture) state.SkipWithError("decode mismatch");
  state.counters["ratio"] = static_cast<double>(block.size()) / static_cast<double>(picture.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_DecodeLzPicture16MB)->Unit(benchmark::kMillisecond);

void BM_ReadPlain50MB(benchmark::State& state) {
  ReadFixture& fx = Fixture();
  std::u16string path = core::Utf8ToUtf16((fx.dir / "plain" / "big.bin").string());
  for (auto _ : state) ReadWhole(GetPlainFileAccessFunctions(), path, fx.size, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fx.size));
}
BENCHMARK(BM_ReadPlain50MB)->Unit(benchmark::kMillisecond);

void BM_ReadArchiveStoredV5_50MB(benchmark::State& state) {
  ReadFixture& fx = Fixture();
  std::u16string path = core::Utf8ToUtf16((fx.dir / "arc" / "big.bin").string());
  for (auto _ : state) ReadWhole(GetArchiveFileAccessFunctions(), path, fx.size, state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fx.size));
}
BENCHMARK(BM_ReadArchiveStoredV5_50MB)->Unit(benchmark::kMillisecond);

void BM_OpenCloseLastHit(benchmark::State& state) {
  ReadFixture& fx = Fixture();
  std::u16string path = core::Utf8ToUtf16((fx.dir / "arc" / "small.png").string());
  const FileAccessFunctions* set = GetArchiveFileAccessFunctions();
  // One untimed open first, so the loop measures only the repeated open of the same file.
  FileHandle warm = set->open(path.c_str(), 0, 1, 0);
  if (!warm) {
    state.SkipWithError("open failed");
    return;
  }
  set->close(warm);
  for (auto _ : state) {
    FileHandle f = set->open(path.c_str(), 0, 1, 0);
    set->close(f);
  }
}
BENCHMARK(BM_OpenCloseLastHit)->Unit(benchmark::kMicrosecond);

// Files of two folders in turn: every open walks the folders of its path.
// The second archive's name differs in case from its folder in the request.
void BM_OpenCloseAlternatingFolders(benchmark::State& state) {
  ReadFixture& fx = Fixture();
  std::u16string paths[2] = {core::Utf8ToUtf16((fx.dir / "arc" / "small.png").string()),
                             core::Utf8ToUtf16((fx.dir / "second" / "small.png").string())};
  const FileAccessFunctions* set = GetArchiveFileAccessFunctions();
  int turn = 0;
  for (auto _ : state) {
    FileHandle f = set->open(paths[turn].c_str(), 0, 1, 0);
    if (!f) {
      state.SkipWithError("open failed");
      return;
    }
    set->close(f);
    // Toggles between 0 and 1, so each open goes to the other archive's folder.
    turn ^= 1;
  }
}
BENCHMARK(BM_OpenCloseAlternatingFolders)->Unit(benchmark::kMicrosecond);

// A request a hundred folders deep under a folder that does not exist (a
// damaged script's path): the walk for archives stops at the missing
// folder, so the cost grows with the depth, not with its square.
void BM_OpenMissingDeepPath(benchmark::State& state) {
  ReadFixture& fx = Fixture();
  std::string deep = (fx.dir / "missing").string();
  // Appends 100 "/d" components below the missing folder.
  for (int i = 0; i < 100; ++i) deep += "/d";
  std::u16string path = core::Utf8ToUtf16(deep + "/small.png");
  const FileAccessFunctions* set = GetArchiveFileAccessFunctions();
  for (auto _ : state) {
    // Every open here must fail. Getting a handle means the lookup found something it should not.
    if (set->open(path.c_str(), 0, 1, 0) != 0) {
      state.SkipWithError("a missing file opened");
      return;
    }
  }
}
BENCHMARK(BM_OpenMissingDeepPath)->Unit(benchmark::kMicrosecond);

}  // namespace
