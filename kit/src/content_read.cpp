// The kit's bridge to the content layer: whole-file reads through the live
// file table, and the file layer's start and end steps.
#include <cstring>
#include <string>
#include <vector>

#include "content/archive.h"
#include "content/file_access.h"
#include "core/codepage.h"
#include "lifecycle.h"
#include "surface.h"

namespace kit {
namespace {
// The current directory when the kit started (3072 bytes).
char16_t g_startDirectory[1536];
}  // namespace

bool ReadContentFile(const char* path, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!path) return false;
  std::u16string wide = core::SjisToUtf16(path);
  const FileAccessFunctions* table = GetFileAccessFunctions();
  FileHandle file = table->open(wide.c_str(), 0, 1, 0);
  if (!file) return false;
  bool ok = false;
  if (table->seek(file, 0, 2) == 0) {
    std::int64_t size = table->tell(file);
    if (size >= 0 && table->seek(file, 0, 0) == 0) {
      out.resize(static_cast<std::size_t>(size));
      std::uint64_t done = 0;
      while (done < static_cast<std::uint64_t>(size)) {
        std::uint64_t chunk = static_cast<std::uint64_t>(size) - done;
        if (chunk > 0x40000000u) chunk = 0x40000000u;
        std::uint32_t got = table->read(out.data() + done, 1, static_cast<std::uint32_t>(chunk), file);
        if (got == 0) break;
        done += got;
      }
      ok = done == static_cast<std::uint64_t>(size);
    }
  }
  table->close(file);
  if (!ok) out.clear();
  return ok;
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
