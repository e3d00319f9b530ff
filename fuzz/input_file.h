// The input of a fuzz target as a file: one in-memory file rewritten for
// every input (a file in the temporary folder where the host has none), so
// its name is the same for every input of a run.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_input {

// Writes the input into the file and gives its path; false when it cannot.
inline bool WriteInputFile(const char* tag, const std::uint8_t* data, std::size_t size, std::string* path) {
  static int file = -1;
  static std::string filePath;
  if (file < 0) {
    file = memfd_create(tag, MFD_CLOEXEC);
    if (file >= 0) {
      filePath = "/proc/self/fd/" + std::to_string(file);
    } else {
      std::string name = std::string("/tmp/") + tag + "_XXXXXX";
      file = mkstemp(name.data());
      filePath = name;
    }
  }
  *path = filePath;
  if (file < 0 || ftruncate(file, static_cast<off_t>(size)) != 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(file, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace fuzz_input
