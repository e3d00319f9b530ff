// Plain-file reader for pictures, used while no archive-aware reader is
// linked in: the content layer's definition replaces this weak one. Delete
// this file once kit/src/content_read.cpp is in the tree.
#include <cstdio>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "surface.h"

namespace kit {

__attribute__((weak)) bool ReadContentFile(const char* path, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!path) return false;
  const std::string file = core::SjisToUtf8(path);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace kit
