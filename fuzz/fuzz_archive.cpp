// Opens arbitrary archive images from memory (in place, copied and
// read-only) and from a file (an in-memory file where the host has them),
// then looks up, lists, searches and reads their files. A file is opened
// only when its stated size is at most 64 KB, and each input reads at most
// 512 KB in all, so that no input costs more than a few milliseconds.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input_file.h"
#include "content/archive.h"
#include "core/codepage.h"

namespace {

constexpr std::uint64_t kMaxFileBytes = 1u << 16;
constexpr std::uint64_t kBytesPerInput = 1u << 19;

// Bytes the current input may still open files for.
std::uint64_t budgetBytes = 0;

// Opens and reads a file whose stated size is `size` (unknown: the size is
// looked up by its name first).
void ReadAll(Archive* a, const char* name, std::uint64_t size) {
  if (size > kMaxFileBytes || size > budgetBytes) return;
  ArchiveFile f;
  if (OpenFileInArchive(&f, a, name, 0) != 0) return;
  // The name may lead to another entry than the one listed (damaged names).
  if (f.entry.size > kMaxFileBytes || f.entry.size > budgetBytes) {
    CloseFileInArchive(&f);
    return;
  }
  budgetBytes -= f.entry.size;
  static std::uint8_t buf[16384];
  while (ReadFileInArchive(&f, buf, sizeof(buf)) > 0) {
  }
  SeekFileInArchive(&f, -7, 2);
  ReadFileInArchive(&f, buf, 100);
  CloseFileInArchive(&f);
}

void ReadAll(Archive* a, const char* name) {
  std::uint64_t position = 0, size = 0;
  if (GetArchiveFileLocation(a, static_cast<int>(a->codePage), name, &position, &size) != 0) size = 0;
  ReadAll(a, name, size);
}

// A UTF-8 path in the archive's code page (false when it does not convert).
bool Encode(const Archive* a, const std::string& utf8, char* out, std::size_t bytes) {
  return ConvertArchiveText(65001, utf8.c_str(), static_cast<int>(a->codePage), out, bytes) >= 0;
}

// Lists a directory and reads or descends into what it finds (bounded).
// Paths are kept in UTF-8 and handed to the reader in its code page.
void Walk(Archive* a, const std::string& dir, int depth, int& budget) {
  if (depth > 4) return;
  FileInfo info;
  char encoded[4200];
  if (!Encode(a, dir.empty() ? "*" : dir + "\\*", encoded, sizeof(encoded))) return;
  ArchiveFind* find = FindFirstInArchive(a, encoded, &info);
  if (!find) return;
  do {
    if (--budget < 0) break;
    char name[1100];
    if (ConvertArchiveText(1200, info.name, 65001, name, sizeof(name)) < 0) continue;
    std::string n(name);
    if (n == "." || n == "..") continue;
    std::string path = dir.empty() ? n : dir + "\\" + n;
    if (info.isDirectory) {
      Walk(a, path, depth + 1, budget);
    } else if (Encode(a, path, encoded, sizeof(encoded))) {
      ReadAll(a, encoded, static_cast<std::uint64_t>(info.size));
    }
  } while (FindNextInArchive(find, &info) == 0);
  CloseArchiveFind(find);
}

// Searches whose patterns read names to their end: a listing ("*") reads
// only the first character of each name. A name without its terminator at
// the end of the table block (regressions/archive/wildcard-overflow*.bin)
// must be read no further than the block.
void Search(Archive* a) {
  for (const char* utf8 : {"*.PNG", "A?*.*", "SUB\\*X*"}) {
    char pattern[64];
    if (!Encode(a, utf8, pattern, sizeof(pattern))) continue;
    FileInfo info;
    ArchiveFind* find = FindFirstInArchive(a, pattern, &info);
    if (!find) continue;
    for (int listed = 1; listed < 16 && FindNextInArchive(find, &info) == 0; ++listed) {
    }
    CloseArchiveFind(find);
  }
}

// How much of an open archive an input goes through. The table code is the
// same however the archive was opened; the reading of file data differs.
enum class Depth {
  kOneRead,   // one lookup and read (a copied image reads like the image in place)
  kWalk,      // every listed file read, searches
  kAll,       // and lookups of odd names, directory changes
};

void Exercise(Archive* a, Depth depth) {
  if (depth == Depth::kOneRead) {
    char name[64];
    if (Encode(a, "A.PNG", name, sizeof(name))) ReadAll(a, name);
    return;
  }
  int budget = 64;   // entries listed per pass
  Walk(a, "", 0, budget);
  // Also where the table block is a copy of its own (read-only images,
  // files): there a read past it is seen whatever lies behind the block.
  Search(a);
  if (depth != Depth::kAll) return;
  // Names handed to the reader are in the archive's code page.
  for (const char* utf8 : {"A.PNG", "SUB\\X.PNG", "sub/..\\x", "\\", "..", "*", "SUB\\DEEP"}) {
    char name[64];
    if (!Encode(a, utf8, name, sizeof(name))) continue;
    ReadAll(a, name);
    ChangeArchiveDirectory(a, name, 1, nullptr);
    a->currentDirectory = 0;
  }
  std::uint64_t position, size;
  GetArchiveFileLocation(a, 65001, "a.png", &position, &size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  budgetBytes = kBytesPerInput;
  bool opened = false;
  for (int mode = 0; mode < 3; ++mode) {
    // Exactly the input's bytes, so that a read past them is seen.
    std::vector<std::uint8_t> image(data, data + size);
    Archive a{};
    if (OpenArchiveFromMemory(&a, image.data(), image.size(), mode == 1, mode == 2, nullptr,
                              nullptr) == 0) {
      opened = true;
      Exercise(&a, mode == 0 ? Depth::kAll : mode == 1 ? Depth::kOneRead : Depth::kWalk);
      CloseArchiveObject(&a);
    }
  }
  // Opening from a file costs more than the rest (it is rewritten, opened
  // and read through the file layer): it is opened when its image opened
  // from memory, and for short inputs, which end in the header reads.
  std::string path;
  if ((opened || size <= 64) && fuzz_input::WriteInputFile("fuzz_archive", data, size, &path)) {
    std::u16string wide = core::Utf8ToUtf16(path);
    Archive a{};
    if (OpenArchiveFromFile(&a, wide.c_str(), nullptr) == 0) {
      Exercise(&a, Depth::kWalk);
      CloseArchiveObject(&a);
    }
  }
  return 0;
}
