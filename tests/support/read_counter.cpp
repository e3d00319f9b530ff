/*
 * Wraps the read entry of the content layer's live file table so that every read still goes
 * through the saved function and also adds to one shared byte counter; the constructor installs
 * the wrapper and the destructor puts the saved table back.
 */
#include "read_counter.h"

#include <atomic>

namespace testsupport {
namespace {

std::uint32_t (*g_read)(void*, std::uint32_t, std::uint32_t, FileHandle) = nullptr;
std::atomic<std::uint64_t> g_bytes{0};

std::uint32_t CountingRead(void* buffer, std::uint32_t itemSize, std::uint32_t count, FileHandle file) {
  const std::uint32_t items = g_read(buffer, itemSize, count, file);
  // Counts the items the read actually returned, times their size: a short read giving 3 items of
  // 4 bytes adds 12.
  g_bytes += static_cast<std::uint64_t>(items) * itemSize;
  return items;
}

}  // namespace

CountedReads::CountedReads() : saved_(*GetFileAccessFunctions()) {
  g_read = saved_.read;
  g_bytes = 0;
  FileAccessFunctions counting = saved_;
  counting.read = CountingRead;
  SetFileAccessFunctions(&counting);
}

CountedReads::~CountedReads() { SetFileAccessFunctions(&saved_); }

std::uint64_t CountedReads::bytes() const { return g_bytes; }

}  // namespace testsupport
