// The kit's bridge to the content layer: whole-file reads through the live
// file table, and the file layer's start and end steps.
#include "content_read.h"

#include <new>
#include <string>

#include "content/archive.h"
#include "content/file_access.h"
#include "core/codepage.h"
#include "lifecycle.h"

namespace kit {
namespace {
// The current directory when the kit started (3072 bytes).
char16_t g_startDirectory[1536];
}  // namespace

bool ReadContentFile(const char* path, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!path) return false;
  const std::u16string wide = core::SjisToUtf16(path);
  const bool read = ReadWholeFile(wide.c_str(), [&out](std::uint64_t size) -> void* {
    try {
      out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return out.data();
  });
  if (!read) {
    out.clear();
    out.shrink_to_fit();
  }
  return read;
}

void StartFileLayer() {
  InitializeArchiveLayer();
  SetFileAccessFunctionsChar(nullptr);
  g_startDirectory[0] = 0;
  GetDirectoryThroughTable(g_startDirectory, sizeof(g_startDirectory));
  InitializeFileAccess();
}

void EndFileLayer() {
  if (g_startDirectory[0]) ChangeDirectoryThroughTable(g_startDirectory);
  TerminateArchiveLayer();
  TerminateFileAccess();
}

}  // namespace kit
