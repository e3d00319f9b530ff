// Opens arbitrary archive images from memory (in place, copied and
// read-only) and from a file, then looks up, lists and reads their files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/archive.h"
#include "core/codepage.h"

namespace {

void ReadAll(Archive* a, const char* name) {
  ArchiveFile f;
  if (OpenFileInArchive(&f, a, name, 0) != 0) return;
  if (f.entry.size <= (1u << 22)) {
    std::uint8_t buf[4096];
    while (ReadFileInArchive(&f, buf, sizeof(buf)) > 0) {
    }
    SeekFileInArchive(&f, -7, 2);
    ReadFileInArchive(&f, buf, 100);
  }
  CloseFileInArchive(&f);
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
    } else if (info.size <= (1 << 22) && Encode(a, path, encoded, sizeof(encoded))) {
      ReadAll(a, encoded);
    }
  } while (FindNextInArchive(find, &info) == 0);
  CloseArchiveFind(find);
}

void Exercise(Archive* a) {
  int budget = 200;
  Walk(a, "", 0, budget);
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

std::string TempFile() {
  char path[] = "/tmp/fuzz_archive_XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int mode = 0; mode < 3; ++mode) {
    std::vector<std::uint8_t> image(data, data + size);
    Archive a{};
    if (OpenArchiveFromMemory(&a, image.data(), image.size(), mode == 1, mode == 2, nullptr,
                              nullptr) == 0) {
      Exercise(&a);
      CloseArchiveObject(&a);
    }
  }
  static const std::string path = TempFile();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::u16string wide = core::Utf8ToUtf16(path);
    Archive a{};
    if (OpenArchiveFromFile(&a, wide.c_str(), nullptr) == 0) {
      Exercise(&a);
      CloseArchiveObject(&a);
    }
  }
  return 0;
}
