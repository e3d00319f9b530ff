// make-content [--plain] <folder>: writes the demo content into a folder.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "content_builder.h"

// Arguments are read left to right, and a later bare argument replaces an earlier one as the
// folder, so "make-content a b" writes into b.
int main(int argc, char** argv) {
  make_content::Options options;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) {
      options.plain = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      folder = nullptr;
      break;
    } else {
      folder = argv[i];
    }
  }
  // Missing folder exits with 2, while a failed build exits with 1 after printing BuildContent's
  // message.
  if (!folder) {
    std::fprintf(stderr, "usage: make-content [--plain] <folder>\n");
    return 2;
  }
  // The clock starts after parsing, so the printed seconds cover only BuildContent.
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  make_content::Summary summary;
  if (!make_content::BuildContent(folder, options, &error, &summary)) {
    std::fprintf(stderr, "make-content: %s\n", error.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Bytes are divided by 1048576, so 3145728 bytes print as 3.0 MB.
  std::printf("%s: %d pictures, %d sounds, %d movies, %d scripts, %d archives (%.1f MB) in %.1f s\n",
              folder, summary.pictures, summary.sounds, summary.movies, summary.scripts,
              summary.archives, summary.bytes / 1048576.0, seconds);
  return 0;
}
