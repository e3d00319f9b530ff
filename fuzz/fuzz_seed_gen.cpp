// Writes seed corpora: archives of every version and LZ blocks.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "lz_encoder.h"

namespace {

void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

std::vector<std::uint8_t> Sample(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> out(n);
  unsigned x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = (x >> 29) == 0 ? static_cast<std::uint8_t>(x >> 16) : static_cast<std::uint8_t>(i / 7);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_seed_gen <folder>  (writes <folder>/<target>/...)\n");
    return 1;
  }
  std::string archiveDir = std::string(argv[1]) + "/archive", lzDir = std::string(argv[1]) + "/lz";
  mkdir(archiveDir.c_str(), 0755);
  mkdir(lzDir.c_str(), 0755);
  int n = 0;
  for (int version = 0; version <= 6; ++version) {
    for (int codePage : {932, 65001}) {
      testsupport::ArchiveWriterOptions options;
      options.version = version;
      options.codePage = codePage;
      options.unscrambled = true;
      testsupport::ArchiveWriter w(options);
      w.AddFile("A.PNG", Sample(200, 1), true);
      w.AddFile("SUB/X.PNG", Sample(120, 2));
      w.AddFile("SUB/DEEP/b.txt", Sample(60, 3), true);
      w.AddFile("\xe8\xa1\xa8.ogg", Sample(30, 4));
      Save(archiveDir + "/seed" + std::to_string(n++), w.Build());
    }
  }
  testsupport::ArchiveWriterOptions scrambled;
  testsupport::ArchiveWriter w(scrambled);
  w.AddFile("a.png", Sample(100, 5), true);
  Save(archiveDir + "/seed" + std::to_string(n++), w.Build());

  unsigned seed = 10;
  for (std::size_t size : {0u, 1u, 40u, 300u, 5000u}) {
    std::vector<std::uint8_t> data = Sample(size, seed++);
    Save(lzDir + "/seed" + std::to_string(size), testsupport::EncodeLzBlock(data.data(), data.size()));
  }
  return 0;
}
