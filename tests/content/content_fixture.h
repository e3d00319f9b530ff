// Shared helpers for the content layer tests: a private temporary folder,
// file writers and reads through the live file table.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/archive.h"
#include "content/file_access.h"
#include "core/alloc.h"
#include "core/codepage.h"

namespace contenttest {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> serial{0};
    path_ = std::filesystem::temp_directory_path() /
            ("content_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Str() const { return path_.string(); }
  std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

 private:
  std::filesystem::path path_;
};

// Changes into a directory for the scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Deterministic bytes that look like picture rows (smooth runs and noise).
inline std::vector<std::uint8_t> PictureLike(std::size_t size, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t x = seed * 2654435761u + 12345;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    std::size_t column = i % 1024;
    std::uint8_t base = static_cast<std::uint8_t>((column / 16) * 3 + (i / 4096) % 7);
    out[i] = (x >> 28) == 0 ? static_cast<std::uint8_t>(x >> 16) : base;
  }
  return out;
}

inline std::u16string U16(const std::string& utf8) { return core::Utf8ToUtf16(utf8); }

// Reads a whole file through the live table; false when it cannot be opened.
inline bool ReadThroughTable(const std::string& utf8Path, std::vector<std::uint8_t>& out) {
  std::size_t size = 0;
  std::u16string p = U16(utf8Path);
  void* block = LoadFileToMemory(p.c_str(), &size);
  if (!block) return false;
  auto* b = static_cast<std::uint8_t*>(block);
  out.assign(b, b + size);
  KitFree(block);
  return true;
}

}  // namespace contenttest
