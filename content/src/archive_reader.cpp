// The archive reader: opening an archive from a file or from memory, looking
// up paths in its tables, reading files inside it and searching its entries.
//
// Every table access is bounds-checked against the table block, so a damaged
// archive is refused or reads as missing entries instead of reading outside
// its buffers.
#include <cstring>
#include <unordered_set>
#include <vector>

#include "archive_text.h"
#include "content/archive.h"
#include "core/alloc.h"
#include "layer_internal.h"

namespace {

using content::CharLength;
using content::CharValue;
using content::IsZeroChar;

constexpr const char* kTag = "KitArchive";
// All bits set marks a stored, unpacked file in packedSize and the root's missing parent in
// DirectoryEntry::parent.
constexpr std::uint64_t kAllBits = ~0ull;
// 8195 bytes out per 3 code bytes, rounded up to a whole number per byte; used to reject
// impossible unpacked sizes in OpenFileInArchive.
constexpr std::uint64_t kMaxLzExpansion = 2732;

// A directory record after parsing. ownEntry, parent and firstEntry are offsets into the tables;
// ReadDirectory clips count so that every entry counted lies inside the table block.
struct DirectoryEntry {
  std::uint64_t ownEntry;
  std::uint64_t parent;
  std::uint64_t count;
  std::uint64_t firstEntry;
};

// Reads a little-endian value of 1 to 8 bytes: the bytes 34 12 give 0x1234.
std::uint64_t Get(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Versions 6 and up use 8-byte fields (64 bytes), versions 2 to 5 add a 4-byte packed size (44),
// and versions 0 and 1 have none (40).
std::uint64_t FileEntrySize(const Archive* a) {
  if (a->header.version >= 6) return 64;
  return a->header.version >= 2 ? 44 : 40;
}
std::uint64_t DirectoryEntrySize(const Archive* a) { return a->header.version >= 6 ? 32 : 16; }

bool InBlock(const Archive* a, std::uint64_t offset, std::uint64_t bytes) {
  // Written so that offset + bytes never overflows: with a block of 100 bytes, offset 96 and 8
  // bytes, 8 > 4 gives false.
  return offset <= a->tableBlockSize && bytes <= a->tableBlockSize - offset;
}

// Reads the file entry at an offset from the start of the file table.
bool ReadFileEntry(const Archive* a, std::uint64_t tableOffset, ArchiveFileEntry* e) {
  std::uint64_t at = a->fileTable + tableOffset;
  // at < fileTable catches a tableOffset so large that the sum wrapped.
  if (at < a->fileTable || !InBlock(a, at, FileEntrySize(a))) return false;
  const std::uint8_t* p = a->tableBlock + at;
  e->offset = at;
  if (a->header.version >= 6) {
    e->nameOffset = Get(p, 8);
    e->attributes = Get(p + 8, 8);
    e->creationTime = Get(p + 16, 8);
    e->lastAccessTime = Get(p + 24, 8);
    e->lastWriteTime = Get(p + 32, 8);
    e->dataOffset = Get(p + 40, 8);
    e->size = Get(p + 48, 8);
    e->packedSize = Get(p + 56, 8);
  } else {
    e->nameOffset = Get(p, 4);
    e->attributes = Get(p + 4, 4);
    e->creationTime = Get(p + 8, 8);
    e->lastAccessTime = Get(p + 16, 8);
    e->lastWriteTime = Get(p + 24, 8);
    e->dataOffset = Get(p + 32, 4);
    e->size = Get(p + 36, 4);
    // Versions before 2 have no packed-size field. 0xFFFFFFFF in the 32-bit field also means
    // stored, and it is widened to kAllBits so IsStored serves both widths.
    std::uint64_t packed = a->header.version >= 2 ? Get(p + 40, 4) : 0xFFFFFFFFu;
    e->packedSize = packed == 0xFFFFFFFFu ? kAllBits : packed;
  }
  return true;
}

// Reads the directory entry at an offset from the start of the directory table.
bool ReadDirectory(const Archive* a, std::uint64_t tableOffset, DirectoryEntry* d) {
  // tableOffset is relative to the directory table, which rootDirectory locates in the block.
  std::uint64_t base = a->rootDirectory;
  std::uint64_t at = base + tableOffset;
  if (at < base || !InBlock(a, at, DirectoryEntrySize(a))) return false;
  const std::uint8_t* p = a->tableBlock + at;
  int w = a->header.version >= 6 ? 8 : 4;
  d->ownEntry = Get(p, w);
  d->parent = Get(p + w, w);
  // The 32-bit no-parent marker is widened so ".." handling checks a single value.
  if (w == 4 && d->parent == 0xFFFFFFFFu) d->parent = kAllBits;
  d->count = Get(p + 2 * w, w);
  d->firstEntry = Get(p + 3 * w, w);
  // Entries that would lie outside the block are not there.
  std::uint64_t start = a->fileTable + d->firstEntry;
  if (start < a->fileTable || start > a->tableBlockSize) {
    d->count = 0;
  } else {
    std::uint64_t fit = (a->tableBlockSize - start) / FileEntrySize(a);
    if (d->count > fit) d->count = fit;
  }
  return true;
}

// index is relative to the directory's first entry; ReadFileEntry checks that the entry fits in
// the block.
bool EntryAt(const Archive* a, const DirectoryEntry& d, std::uint64_t index, ArchiveFileEntry* e) {
  return ReadFileEntry(a, d.firstEntry + index * FileEntrySize(a), e);
}

// The name entry of a file entry: header, search form and own-case name.
bool NameEntry(const Archive* a, std::uint64_t nameOffset, std::uint16_t* length,
               std::uint16_t* parity, const std::uint8_t** searchForm) {
  // A name entry is a 2-byte length in 4-byte units, a 2-byte parity, length * 4 bytes of
  // upper-case search form, and then the own-case name. All search-form bytes are checked against
  // the block before the pointer is handed out.
  std::uint64_t at = a->nameTable + nameOffset;
  if (at < a->nameTable || !InBlock(a, at, 4)) return false;
  const std::uint8_t* p = a->tableBlock + at;
  *length = static_cast<std::uint16_t>(Get(p, 2));
  *parity = static_cast<std::uint16_t>(Get(p + 2, 2));
  if (!InBlock(a, at + 4, static_cast<std::uint64_t>(*length) * 4)) return false;
  *searchForm = p + 4;
  return true;
}

bool Matches(const Archive* a, const ArchiveFileEntry& e, const NameSearchKey* key) {
  // A key of length 0 comes from a component too long for MakeNameSearchKey and matches nothing.
  if (key->length == 0) return false;
  std::uint16_t length, parity;
  const std::uint8_t* form;
  if (!NameEntry(a, e.nameOffset, &length, &parity, &form)) return false;
  // Length and parity are compared first, so most names are rejected without comparing their
  // bytes.
  if (length != key->length || parity != key->parity) return false;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(length) * 4; i += 4) {
    std::uint32_t x, y;
    std::memcpy(&x, form + i, 4);
    std::memcpy(&y, key->name + i, 4);
    if (x != y) return false;
  }
  return true;
}

// The own-case name of an entry converted into UTF-16 (at most 260 units).
void EntryNameToUtf16(const Archive* a, const ArchiveFileEntry& e, char16_t* out) {
  out[0] = 0;
  std::uint16_t length, parity;
  const std::uint8_t* form;
  if (!NameEntry(a, e.nameOffset, &length, &parity, &form)) return;
  // The own-case name starts right after the search form; NameEntry has checked that this offset
  // is inside the block, so avail cannot wrap.
  std::uint64_t at = static_cast<std::uint64_t>(form - a->tableBlock) + length * 4ull;
  std::uint64_t avail = a->tableBlockSize - at;
  std::uint8_t name[1028] = {};
  // At most 1024 bytes are taken into a zero-filled 1028-byte buffer, so a terminator always
  // follows even a cut name.
  std::size_t n = content::TextBytes(a->codePage, a->tableBlock + at,
                                     avail < 1024 ? static_cast<std::size_t>(avail) : 1024);
  std::memcpy(name, a->tableBlock + at, n);
  ConvertArchiveText(static_cast<int>(a->codePage), name, 1200, out, 260 * sizeof(char16_t));
}

bool IsSeparatorAt(const Archive* a, const std::uint8_t* p, std::size_t n) {
  std::uint32_t v = CharValue(a->codePage, p, n);
  return v == '\\' || v == '/';
}

std::size_t PathBytes(const Archive* a, const char* path) {
  return content::TextBytes(a->codePage, reinterpret_cast<const std::uint8_t*>(path), 1u << 20);
}

// Compares the whole path with an ASCII literal encoded in the archive's code page, since a path
// in a multi-byte or UTF-16 code page holds "." differently.
bool WholePathIs(const Archive* a, const char* path, const char* ascii) {
  std::uint8_t encoded[16];
  std::size_t n = content::EncodeAscii(a->codePage, ascii, encoded);
  return PathBytes(a, path) == n && std::memcmp(path, encoded, n) == 0;
}

// Walks the components of a path from the current directory. Returns 0 when
// every component was a directory; -1 otherwise, with *failedAtLast telling
// whether the component that failed was the last one.
int WalkPath(Archive* a, const char* path, int restore, NameSearchKey* keyOut, bool* failedAtLast) {
  NameSearchKey local;
  NameSearchKey* key = keyOut ? keyOut : &local;
  if (failedAtLast) *failedAtLast = false;
  const auto* p = reinterpret_cast<const std::uint8_t*>(path);
  std::size_t total = PathBytes(a, path);
  std::uint64_t start = a->currentDirectory;
  std::size_t i = 0;
  while (i < total) {
    std::size_t n = CharLength(a->codePage, p + i, total - i);
    if (IsSeparatorAt(a, p + i, n)) {
      a->currentDirectory = 0;  // an empty component: the root
      i += n;
      continue;
    }
    std::size_t componentBytes = 0;
    MakeNameSearchKey(a, key, path + i, &componentBytes);
    i += componentBytes;
    if (FindArchiveDirectory(a, key) != 0) {
      // The failing component ended the path, so it may be a file name rather than a missing
      // folder.
      if (failedAtLast) *failedAtLast = i >= total;
      if (restore) a->currentDirectory = start;
      return -1;
    }
    // Steps over the separator after the component, so the next pass starts on the next name.
    if (i < total) i += CharLength(a->codePage, p + i, total - i);  // the separator
  }
  return 0;
}

bool HasSeparator(const Archive* a, const char* path) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(path);
  std::size_t total = PathBytes(a, path);
  for (std::size_t i = 0; i < total;) {
    std::size_t n = CharLength(a->codePage, p + i, total - i);
    if (IsSeparatorAt(a, p + i, n)) return true;
    i += n;
  }
  return false;
}

bool FindFileEntry(Archive* a, const char* path, ArchiveFileEntry* out) {
  if (!a || !a->tableBlock || !path) return false;
  std::uint64_t saved = a->currentDirectory;
  NameSearchKey key;
  bool searchHere = true;
  if (HasSeparator(a, path)) {
    bool failedAtLast = false;
    int r = WalkPath(a, path, 0, &key, &failedAtLast);
    searchHere = r != 0 && failedAtLast;
  } else {
    std::size_t n;
    MakeNameSearchKey(a, &key, path, &n);
  }
  bool found = false;
  DirectoryEntry d;
  if (searchHere && ReadDirectory(a, a->currentDirectory, &d)) {
    for (std::uint64_t k = 0; k < d.count && !found; ++k) {
      ArchiveFileEntry e;
      if (!EntryAt(a, d, k, &e)) break;
      if (!e.IsDirectory() && Matches(a, e, &key)) {
        *out = e;
        found = true;
      }
    }
  }
  a->currentDirectory = saved;
  return found;
}

// Versions before 4 have no code page field and use 932; a stored value with any high 32 bits set,
// or one not in the accepted list, also falls back to 932.
std::uint32_t AcceptCodePage(std::uint16_t version, std::uint64_t stored) {
  if (version < 4) return 932;
  if (stored >> 32) return 932;
  switch (static_cast<std::uint32_t>(stored)) {
    case 932: case 936: case 949: case 950: case 1200: case 1201: case 1252: case 65001:
    case 32764: case 32766: case 32767:
      return static_cast<std::uint32_t>(stored);
    default:
      return 932;
  }
}

std::size_t HeaderSize(std::uint16_t version) {
  // Byte sizes of the header for versions 6 and up, 4 and 5, and below 4.
  return version >= 6 ? 48 : version >= 4 ? 28 : 24;
}

// Fills the header from its unscrambled bytes (at least HeaderSize bytes).
void ParseHeader(Archive* a, const std::uint8_t* h) {
  ArchiveHeader& hd = a->header;
  hd.magic = static_cast<std::uint16_t>(Get(h, 2));
  hd.version = static_cast<std::uint16_t>(Get(h + 2, 2));
  hd.tableBlockSize = static_cast<std::uint32_t>(Get(h + 4, 4));
  if (hd.version >= 6) {
    hd.dataStart = Get(h + 8, 8);
    hd.tableBlockStart = Get(h + 16, 8);
    hd.fileTableOffset = Get(h + 24, 8);
    hd.directoryTableOffset = Get(h + 32, 8);
    hd.codePage = Get(h + 40, 8);
    // formatFlag is 0 for the 8-byte-field layout of version 6 and up, and 1 for the older 4-byte
    // layout.
    a->formatFlag = 0;
  } else {
    hd.dataStart = Get(h + 8, 4);
    hd.tableBlockStart = Get(h + 12, 4);
    hd.fileTableOffset = Get(h + 16, 4);
    hd.directoryTableOffset = Get(h + 20, 4);
    hd.codePage = hd.version >= 4 ? Get(h + 24, 4) : 0;
    a->formatFlag = 1;
  }
  a->codePage = AcceptCodePage(hd.version, hd.codePage);
}

// Points the tables into the block; false when they do not fit in it.
bool SetTables(Archive* a) {
  // The name table starts at the block's start; the file and directory tables are offsets into the
  // block. The root directory's record must fit in the block, or the archive is refused.
  a->tableBlockSize = a->header.tableBlockSize;
  a->nameTable = 0;
  a->fileTable = a->header.fileTableOffset;
  a->rootDirectory = a->header.directoryTableOffset;
  a->currentDirectory = 0;
  return a->fileTable <= a->tableBlockSize && InBlock(a, a->rootDirectory, DirectoryEntrySize(a));
}

std::int64_t TableKeyPosition(const Archive* a) {
  // From version 5 the table block is keyed from 0 on its own; before that, by its position in the
  // archive file.
  return a->header.version >= 5 ? 0 : static_cast<std::int64_t>(a->header.tableBlockStart);
}

// Key position of a file's stored byte at `index` of its stored bytes.
std::int64_t DataKeyPosition(const Archive* a, const ArchiveFileEntry& e, std::uint64_t index) {
  // From version 5 each file's data is keyed from its unpacked size plus the byte index; before
  // that, by the byte's absolute position in the archive.
  if (a->header.version >= 5) return static_cast<std::int64_t>(e.size + index);
  return static_cast<std::int64_t>(a->header.dataStart + e.dataOffset + index);
}

bool IsStored(const Archive* a, const ArchiveFileEntry& e) {
  // Versions 0 and 1 never pack; later ones mark a stored file with kAllBits.
  return a->header.version <= 1 || e.packedSize == kAllBits;
}

std::uint64_t StoredBytes(const Archive* a, const ArchiveFileEntry& e) {
  return IsStored(a, e) ? e.size : e.packedSize;
}

// Unscrambles (or scrambles back) the file data of a version 5 or 6 image in
// place, visiting each directory and each file once.
void ApplyKeyToImageFiles(Archive* a) {
  // Walks the directory tree with a stack, starting at the root record at offset 0. The seen sets
  // keep a cycle in damaged tables from looping forever, and keep a file listed in two directories
  // from being keyed twice, since a second pass would undo the first.
  std::unordered_set<std::uint64_t> seenDirectories, seenFiles;
  std::vector<std::uint64_t> pending{0};
  while (!pending.empty()) {
    std::uint64_t dirOffset = pending.back();
    pending.pop_back();
    if (!seenDirectories.insert(dirOffset).second) continue;
    DirectoryEntry d;
    if (!ReadDirectory(a, dirOffset, &d)) continue;
    for (std::uint64_t k = 0; k < d.count; ++k) {
      ArchiveFileEntry e;
      if (!EntryAt(a, d, k, &e)) break;
      // A directory entry's dataOffset is the offset of its own directory record.
      if (e.IsDirectory()) {
        pending.push_back(e.dataOffset);
        continue;
      }
      if (!seenFiles.insert(e.offset).second) continue;
      std::uint64_t bytes = StoredBytes(a, e);
      // Empty files are skipped, as are files whose data starts outside the image; a file running
      // past the image end is cut at it. The key position e.size matches DataKeyPosition at index
      // 0.
      if (e.size == 0 || bytes == 0) continue;
      std::uint64_t at = a->header.dataStart + e.dataOffset;
      if (at < a->header.dataStart || at >= a->imageSize) continue;
      if (bytes > a->imageSize - at) bytes = a->imageSize - at;
      ApplyArchiveKey(a->image + at, bytes, static_cast<std::int64_t>(e.size), &a->key);
    }
  }
}

// Scrambles an in-place image back the way it was opened.
void RestoreImage(Archive* a) {
  // Only a writable image was unscrambled in place; a read-only one was never changed.
  if (!a->image || a->readOnlyFlag) return;
  if (a->header.version <= 4) {
    ApplyArchiveKey(a->image, a->imageSize, 0, &a->key);
  } else {
    // Files go first because ApplyKeyToImageFiles reads the table block, which must still be
    // unscrambled at that point.
    ApplyKeyToImageFiles(a);
    ApplyArchiveKey(a->tableBlock, a->tableBlockSize, 0, &a->key);
  }
}

// Copies n stored bytes of a file at `index` from the archive into dest.
void CopyStored(ArchiveFile* f, std::uint8_t* dest, std::uint64_t index, std::uint64_t n) {
  // Copies stored bytes at index of the file's data. From an image, bytes past its end read as
  // zeros, and a read-only image is still scrambled, so the copy is unscrambled in dest. From a
  // file, the file's own handle is used and seeks only when its position differs.
  Archive* a = f->archive;
  std::uint64_t at = a->header.dataStart + f->entry.dataOffset + index;
  if (a->image) {
    std::uint64_t have = 0;
    if (at >= a->header.dataStart && at < a->imageSize)
      have = n < a->imageSize - at ? n : a->imageSize - at;
    if (have) std::memcpy(dest, a->image + at, have);
    if (have < n) std::memset(dest + have, 0, n - have);
    if (a->readOnlyFlag) ApplyArchiveKey(dest, have, DataKeyPosition(a, f->entry, index), &a->key);
    return;
  }
  // A start outside the archive file reads as zeros.
  if (at < a->header.dataStart || at > a->archiveFileSize) {
    std::memset(dest, 0, n);
    return;
  }
  if (static_cast<std::int64_t>(at) != content::PlainTell(f->ownFile))
    content::PlainSeek(f->ownFile, static_cast<std::int64_t>(at), 0);
  ReadArchiveBytes(dest, n, f->ownFile, &a->key, DataKeyPosition(a, f->entry, index));
  f->dataPosition = at + n;
}

}  // namespace

// --- Search forms and lookups ------------------------------------------------------

void MakeNameSearchKey(const Archive* archive, NameSearchKey* key, const char* component,
                       std::size_t* componentBytes) {
  // Builds the upper-case search form of one path component, stopping at a terminator or
  // separator. parity is the sum of the stored name units kept to 16 bits, and length counts
  // 4-byte units with at least one zero unit after the name: "ABCD" (4 bytes) gives length 2.
  // componentBytes reports the bytes consumed even for a component too long to store, so WalkPath
  // can still step over it.
  std::memset(key, 0, sizeof(*key));
  const auto* p = reinterpret_cast<const std::uint8_t*>(component);
  std::uint32_t cp = archive->codePage;
  std::size_t i = 0, written = 0;
  bool tooLong = false;
  std::uint32_t parity = 0;
  for (;;) {
    // Character lengths look at most 8 bytes ahead, enough for any single character in the
    // accepted code pages.
    if (IsZeroChar(cp, p + i, 8)) break;
    std::size_t n = CharLength(cp, p + i, 8);
    if (n == 0) break;
    std::uint32_t v = CharValue(cp, p + i, n);
    if (v == '\\' || v == '/') break;
    if (written + n > 1023) {
      tooLong = true;
    } else {
      content::UpperCopy(cp, p + i, n, key->name + written);
      for (std::size_t k = 0; k < n; ++k) parity += key->name[written + k];
      written += n;
    }
    i += n;
  }
  if (componentBytes) *componentBytes = i;
  if (tooLong) {
    std::memset(key->name, 0, sizeof(key->name));
    return;  // length 0 matches no entry
  }
  key->parity = static_cast<std::uint16_t>(parity);
  key->length = static_cast<std::uint16_t>(written / 4 + 1);
}

// Searches the current directory for a directory entry matching the key. Its target record must be
// readable before currentDirectory moves to it, so a damaged entry leaves the current directory
// unchanged.
int FindArchiveDirectory(Archive* archive, const NameSearchKey* key) {
  DirectoryEntry d;
  if (!ReadDirectory(archive, archive->currentDirectory, &d)) return -1;
  for (std::uint64_t k = 0; k < d.count; ++k) {
    ArchiveFileEntry e;
    if (!EntryAt(archive, d, k, &e)) break;
    if (!e.IsDirectory() || !Matches(archive, e, key)) continue;
    DirectoryEntry target;
    if (!ReadDirectory(archive, e.dataOffset, &target)) return -1;
    archive->currentDirectory = e.dataOffset;
    return 0;
  }
  return -1;
}

// Handles ".", a lone separator (the root) and ".." only as the whole path. A single name goes
// through FindArchiveDirectory, anything with separators through WalkPath. ".." fails at the root,
// whose parent is kAllBits.
int ChangeArchiveDirectory(Archive* archive, const char* path, int restore, NameSearchKey* keyOut) {
  if (!archive || !archive->tableBlock || !path) return -1;
  if (WholePathIs(archive, path, ".")) return 0;
  if (WholePathIs(archive, path, "\\") || WholePathIs(archive, path, "/")) {
    archive->currentDirectory = 0;
    return 0;
  }
  if (WholePathIs(archive, path, "..")) {
    DirectoryEntry d;
    if (!ReadDirectory(archive, archive->currentDirectory, &d) || d.parent == kAllBits) return -1;
    DirectoryEntry parent;
    if (!ReadDirectory(archive, d.parent, &parent)) return -1;
    archive->currentDirectory = d.parent;
    return 0;
  }
  if (!HasSeparator(archive, path)) {
    NameSearchKey local;
    NameSearchKey* key = keyOut ? keyOut : &local;
    std::size_t n;
    MakeNameSearchKey(archive, key, path, &n);
    return FindArchiveDirectory(archive, key);
  }
  return WalkPath(archive, path, restore, keyOut, nullptr);
}

bool FindArchiveFileEntryNew(Archive* archive, const char* path, ArchiveFileEntry* entry) {
  return FindFileEntry(archive, path, entry);
}
bool FindArchiveFileEntryOld(Archive* archive, const char* path, ArchiveFileEntry* entry) {
  return FindFileEntry(archive, path, entry);
}

// --- Opening and closing archives ----------------------------------------------------

int ClearArchiveObject(Archive* archive) {
  // Returns 0 so that failure paths can write ClearArchiveObject(archive), -1.
  if (archive) std::memset(archive, 0, sizeof(*archive));
  return 0;
}

// The archive must not already be open. The first 4 bytes are read through the key; when the magic
// is not there, the fallback key is tried from offset 0. The rest of the header follows at key
// position 4, and then the table block is read into a buffer of its own. Every failure closes the
// file, frees the block and clears the archive.
int OpenArchiveFromFile(Archive* archive, const char16_t* path, const char* keyString) {
  if (!archive || !path || archive->archiveFile || archive->image) return -1;
  std::memset(&archive->header, 0, sizeof(archive->header));
  FileHandle file = content::PlainOpen(path, 0, 1, 0);
  if (!file) return -1;
  archive->archiveFile = file;
  archive->archiveFileSize = static_cast<std::uint64_t>(content::PlainSize(file));
  std::size_t n = content::U16Length(path);
  // The stored path is cut to 1023 units.
  if (n > 1023) n = 1023;
  std::memcpy(archive->path, path, n * sizeof(char16_t));
  archive->path[n] = 0;
  MakeArchiveKey(keyString, &archive->key);

  auto fail = [&]() {
    content::PlainClose(file);
    KitFree(archive->tableBlock);
    ClearArchiveObject(archive);
    return -1;
  };
  std::uint8_t header[48] = {};
  ReadArchiveBytes(header, 4, file, &archive->key, 0);
  if (Get(header, 2) != kArchiveMagic) {
    MakeFallbackArchiveKey(&archive->key);
    content::PlainSeek(file, 0, 0);
    ReadArchiveBytes(header, 4, file, &archive->key, 0);
    if (Get(header, 2) != kArchiveMagic) return fail();
  }
  std::uint16_t version = static_cast<std::uint16_t>(Get(header + 2, 2));
  if (version > kArchiveMaxVersion) return fail();
  std::size_t rest = HeaderSize(version) - 4;
  if (ReadArchiveBytes(header + 4, rest, file, &archive->key, 4) != rest) return fail();
  ParseHeader(archive, header);

  std::uint64_t start = archive->header.tableBlockStart, size = archive->header.tableBlockSize;
  // The table block must lie inside the file, checked without computing start + size.
  if (start > archive->archiveFileSize || size > archive->archiveFileSize - start) return fail();
  if (size > kMaxWholeFileBytes) return fail();
  // A zero-size block still gets 1 byte, because a non-null tableBlock marks an open archive for
  // the other calls.
  archive->tableBlock = static_cast<std::uint8_t*>(KitCalloc(size ? size : 1, kTag));
  if (!archive->tableBlock) return fail();
  content::PlainSeek(file, static_cast<std::int64_t>(start), 0);
  ReadArchiveBytes(archive->tableBlock, size, file, &archive->key, TableKeyPosition(archive));
  if (!SetTables(archive)) return fail();
  return 0;
}

// The table block is freed for a file-backed archive and for a read-only image. A writable image
// the caller still owns (not a copy) is scrambled back for the caller. The image is freed when it
// is a copy or when imageFromCaller is 0, as after OpenArchiveIntoMemory.
int CloseArchiveObject(Archive* archive) {
  if (!archive) return 0;
  if (archive->archiveFile) {
    content::PlainClose(archive->archiveFile);
    KitFree(archive->tableBlock);
  } else if (archive->image) {
    if (archive->readOnlyFlag) {
      KitFree(archive->tableBlock);
    } else if (!archive->copyFlag && archive->imageFromCaller) {
      RestoreImage(archive);
    }
    if (archive->copyFlag || !archive->imageFromCaller) KitFree(archive->image);
  }
  return ClearArchiveObject(archive);
}

// copyFlag makes the archive work on a private copy of the image. readOnlyFlag leaves the image
// scrambled: the table block is unscrambled into a buffer of its own and file data is unscrambled
// as CopyStored reads it. Otherwise the image is unscrambled in place: versions up to 4 whole,
// later ones tables first and then each file.
int OpenArchiveFromMemory(Archive* archive, void* image, std::uint64_t size, int copyFlag,
                          int readOnlyFlag, const char* keyString, const char16_t* path) {
  if (!archive || !image || archive->archiveFile || archive->image || size < 4) return -1;
  ClearArchiveObject(archive);
  MakeArchiveKey(keyString, &archive->key);
  if (path) {
    std::size_t n = content::U16Length(path);
    if (n > 1023) n = 1023;
    std::memcpy(archive->path, path, n * sizeof(char16_t));
  }
  std::uint8_t header[48] = {};
  std::memcpy(header, image, 4);
  ApplyArchiveKey(header, 4, 0, &archive->key);
  if (Get(header, 2) != kArchiveMagic) {
    MakeFallbackArchiveKey(&archive->key);
    std::memcpy(header, image, 4);
    if (Get(header, 2) != kArchiveMagic) return ClearArchiveObject(archive), -1;
  }
  std::uint16_t version = static_cast<std::uint16_t>(Get(header + 2, 2));
  // The image must hold the whole header for its version.
  if (version > kArchiveMaxVersion || size < HeaderSize(version))
    return ClearArchiveObject(archive), -1;
  std::memcpy(header, image, HeaderSize(version));
  ApplyArchiveKey(header, HeaderSize(version), 0, &archive->key);
  ParseHeader(archive, header);
  std::uint64_t start = archive->header.tableBlockStart, blockSize = archive->header.tableBlockSize;
  if (start > size || blockSize > size - start) return ClearArchiveObject(archive), -1;

  auto* work = static_cast<std::uint8_t*>(image);
  if (copyFlag) {
    work = static_cast<std::uint8_t*>(KitAlloc(size, kTag));
    if (!work) return ClearArchiveObject(archive), -1;
    std::memcpy(work, image, size);
    archive->callerImage = static_cast<std::uint8_t*>(image);
  }
  archive->image = work;
  archive->imageSize = size;
  archive->memoryFlag = 1;
  archive->imageFromCaller = 1;
  archive->copyFlag = copyFlag ? 1 : 0;
  archive->readOnlyFlag = readOnlyFlag ? 1 : 0;

  if (archive->readOnlyFlag) {
    archive->tableBlock = static_cast<std::uint8_t*>(KitAlloc(blockSize ? blockSize : 1, kTag));
    if (!archive->tableBlock) {
      if (copyFlag) KitFree(work);
      return ClearArchiveObject(archive), -1;
    }
    std::memcpy(archive->tableBlock, work + start, blockSize);
    ApplyArchiveKey(archive->tableBlock, blockSize, TableKeyPosition(archive), &archive->key);
    if (!SetTables(archive)) {
      KitFree(archive->tableBlock);
      if (copyFlag) KitFree(work);
      return ClearArchiveObject(archive), -1;
    }
    return 0;
  }
  archive->tableBlock = work + start;
  // A failed table check scrambles the image back, leaving the caller's bytes as they came.
  if (version <= 4) {
    ApplyArchiveKey(work, size, 0, &archive->key);
    if (!SetTables(archive)) {
      ApplyArchiveKey(work, size, 0, &archive->key);
      if (copyFlag) KitFree(work);
      return ClearArchiveObject(archive), -1;
    }
  } else {
    ApplyArchiveKey(archive->tableBlock, blockSize, 0, &archive->key);
    if (!SetTables(archive)) {
      ApplyArchiveKey(archive->tableBlock, blockSize, 0, &archive->key);
      if (copyFlag) KitFree(work);
      return ClearArchiveObject(archive), -1;
    }
    // Files come after the tables because finding them needs unscrambled tables.
    ApplyKeyToImageFiles(archive);
  }
  return 0;
}

// Reads the whole file into a buffer and opens it as a writable image that is not copied; the
// archive then owns that buffer.
int OpenArchiveIntoMemory(Archive* archive, const char16_t* path, const char* keyString,
                          int /*asyncFlag*/) {
  if (!archive || !path || archive->archiveFile || archive->image) return -1;
  FileHandle file = content::PlainOpen(path, 0, 1, 0);
  if (!file) return -1;
  std::uint64_t size = static_cast<std::uint64_t>(content::PlainSize(file));
  auto* image = static_cast<std::uint8_t*>(KitAlloc(size ? size : 1, kTag));
  bool ok = image && content::PlainReadAt(file, image, size, 0) == size;
  content::PlainClose(file);
  if (!ok || OpenArchiveFromMemory(archive, image, size, 0, 0, keyString, path) != 0) {
    KitFree(image);
    return -1;
  }
  archive->imageFromCaller = 0;  // ours: freed at close, not scrambled back
  return 0;
}

void* GetArchiveMemoryImage(Archive* archive) { return archive ? archive->image : nullptr; }

// The name is converted from nameCodePage into the archive's code page first. position is the
// absolute offset of the stored data in the archive and size the unpacked size.
int GetArchiveFileLocation(Archive* archive, int nameCodePage, const void* name,
                           std::uint64_t* position, std::uint64_t* size) {
  if (!archive || !archive->tableBlock || !name) return -1;
  char converted[4096];
  if (ConvertArchiveText(nameCodePage, name, static_cast<int>(archive->codePage), converted,
                         sizeof(converted)) < 0)
    return -1;
  ArchiveFileEntry e;
  if (!FindFileEntry(archive, converted, &e)) return -1;
  if (position) *position = archive->header.dataStart + e.dataOffset;
  if (size) *size = e.size;
  return 0;
}

// --- Files inside an archive ---------------------------------------------------------

int OpenFileInArchive(ArchiveFile* file, Archive* archive, const char* name, int asyncFlag) {
  if (!file || !archive || !archive->tableBlock || !name) return -1;
  std::memset(file, 0, sizeof(*file));
  file->archive = archive;
  file->asyncFlag = static_cast<std::uint32_t>(asyncFlag);
  if (archive->archiveFile) {
    // Every open file reads the archive with its own handle and position.
    file->ownFile = content::PlainShare(archive->archiveFile);
    if (!file->ownFile) return -1;
  }
  auto fail = [&]() {
    if (file->ownFile) content::PlainClose(file->ownFile);
    KitFree(file->unpackedData);
    KitFree(file->packedBuffer);
    std::memset(file, 0, sizeof(*file));
    return -1;
  };
  if (!FindFileEntry(archive, name, &file->entry)) return fail();
  if (IsStored(archive, file->entry)) return 0;

  const ArchiveFileEntry& e = file->entry;
  // Only the part of the block that the archive holds can be read.
  std::uint64_t at = archive->header.dataStart + e.dataOffset;
  std::uint64_t total = archive->image ? archive->imageSize : archive->archiveFileSize;
  // Only bytes the archive actually holds are read: a block running past the end is cut, and a
  // start outside the archive leaves none.
  std::uint64_t readable = (at < archive->header.dataStart || at > total) ? 0 : total - at;
  std::uint64_t blockBytes = e.packedSize < readable ? e.packedSize : readable;
  // A block yields at most 8195 bytes for every 3 code bytes; a stated size far
  // beyond that comes from a damaged entry and is treated as no memory, as is
  // one beyond what the file layer holds of a file.
  if (e.size / kMaxLzExpansion > blockBytes + 1 || e.size > kMaxWholeFileBytes) return fail();
  file->unpackedData = static_cast<std::uint8_t*>(KitCalloc(e.size ? e.size : 1, kTag));
  file->packedBuffer = static_cast<std::uint8_t*>(KitAlloc(blockBytes ? blockBytes : 1, kTag));
  if (!file->unpackedData || !file->packedBuffer) return fail();
  CopyStored(file, file->packedBuffer, 0, blockBytes);
  if (blockBytes >= kLzHeaderSize) {
    // With a null destination DecodeLzBlock returns the unpacked size from the block header; the
    // packed size is read from bytes 4 to 7. Decoding happens only when both fit, and otherwise
    // the data stays zeroed from KitCalloc.
    std::uint32_t blockUnpacked = DecodeLzBlock(file->packedBuffer, nullptr);
    std::uint32_t blockPacked;
    std::memcpy(&blockPacked, file->packedBuffer + 4, 4);
    if (blockPacked <= blockBytes && blockUnpacked <= e.size)
      DecodeLzBlock(file->packedBuffer, file->unpackedData);
  }
  KitFree(file->packedBuffer);
  file->packedBuffer = nullptr;
  return 0;
}

// Returns the bytes copied, cut to what is left of the file. A null buffer still advances the
// position. eofFlag is set only by a read that starts at or past the end, and cleared by any other
// read.
std::uint64_t ReadFileInArchive(ArchiveFile* file, void* buffer, std::uint64_t bytes) {
  if (!file || !file->archive) return 0;
  if (file->eofFlag) return 0;
  std::uint64_t size = file->entry.size;
  if (file->position >= size) {
    file->eofFlag = 1;
    return 0;
  }
  std::uint64_t n = bytes < size - file->position ? bytes : size - file->position;
  if (n && buffer) {
    if (file->unpackedData) {
      std::memcpy(buffer, file->unpackedData + file->position, n);
    } else {
      CopyStored(file, static_cast<std::uint8_t*>(buffer), file->position, n);
    }
  }
  file->eofFlag = 0;
  file->position += n;
  return n;
}

// origin 1 is the current position, 2 the end, and anything else the start. The target is clamped
// into 0 to size: with size 100, origin 2 and offset 10, the position becomes 100.
int SeekFileInArchive(ArchiveFile* file, std::int64_t offset, int origin) {
  if (!file || !file->archive) return -1;
  std::int64_t size = static_cast<std::int64_t>(file->entry.size);
  std::int64_t target;
  switch (origin) {
    case 1: target = static_cast<std::int64_t>(file->position) + offset; break;
    case 2: target = size + offset; break;
    default: target = offset; break;
  }
  if (target < 0) target = 0;
  if (target > size) target = size;
  file->position = static_cast<std::uint64_t>(target);
  file->eofFlag = 0;
  return 0;
}

std::uint64_t TellFileInArchive(ArchiveFile* file) { return file ? file->position : 0; }
// -1 means end of file, following the flag set by ReadFileInArchive.
int EofFileInArchive(ArchiveFile* file) { return (file && file->eofFlag) ? -1 : 0; }
// Reads here are synchronous, so a file is always ready.
int IsFileInArchiveReady(ArchiveFile*) { return 1; }

// The archive itself is left open; only the file's buffers and its own handle are released.
int CloseFileInArchive(ArchiveFile* file) {
  if (!file) return 0;
  KitFree(file->unpackedData);
  KitFree(file->packedBuffer);
  if (file->ownFile) content::PlainClose(file->ownFile);
  std::memset(file, 0, sizeof(*file));
  return 0;
}

// --- Searches ---------------------------------------------------------------------------

namespace {

// The wildcard match over two texts of known extent: the end of either range
// counts as its terminator, so a name without one (a damaged table) is never
// read past the bytes that hold it.
bool MatchWildcardBytes(std::uint32_t cp, const std::uint8_t* n, std::size_t nameBytes,
                        const std::uint8_t* p, std::size_t patternBytes) {
  const std::uint8_t* nameEnd = n + nameBytes;
  const std::uint8_t* patternEnd = p + patternBytes;
  auto atEnd = [&](const std::uint8_t* at, const std::uint8_t* end) {
    return IsZeroChar(cp, at, static_cast<std::size_t>(end - at));
  };
  auto length = [&](const std::uint8_t* at, const std::uint8_t* end) {
    return CharLength(cp, at, static_cast<std::size_t>(end - at));
  };
  auto equalChars = [&](const std::uint8_t* a, std::size_t al, const std::uint8_t* b,
                        std::size_t bl) { return al == bl && std::memcmp(a, b, al) == 0; };
  for (;;) {
    bool nameDone = atEnd(n, nameEnd);
    // The pattern is used up, so it matches only when the name is used up too.
    if (atEnd(p, patternEnd)) return nameDone;
    std::size_t pl = length(p, patternEnd);
    std::uint32_t pv = CharValue(cp, p, pl);
    if (pv == '*') {
      while (!atEnd(p, patternEnd) && CharValue(cp, p, length(p, patternEnd)) == '*')
        p += length(p, patternEnd);
      // Stars ending the pattern match whatever is left of the name.
      if (atEnd(p, patternEnd)) return true;
      std::size_t nextLength = length(p, patternEnd);
      bool anyChar = CharValue(cp, p, nextLength) == '?';
      for (;;) {
        if (atEnd(n, nameEnd)) return false;
        std::size_t nl = length(n, nameEnd);
        if (anyChar || equalChars(n, nl, p, nextLength)) break;
        n += nl;
      }
      continue;
    }
    if (nameDone) return false;
    std::size_t nl = length(n, nameEnd);
    if (pv != '?' && !equalChars(n, nl, p, pl)) return false;
    n += nl;
    p += pl;
  }
}

}  // namespace

bool MatchWildcard(const Archive* archive, const char* name, const char* pattern) {
  std::uint32_t cp = archive->codePage;
  const auto* n = reinterpret_cast<const std::uint8_t*>(name);
  const auto* p = reinterpret_cast<const std::uint8_t*>(pattern);
  // Terminated texts: their extent is the text and its terminator.
  std::size_t unit = static_cast<std::size_t>(content::CodePageUnit(cp));
  // Each extent covers the text plus one terminator unit, so atEnd finds the terminator inside the
  // range.
  return MatchWildcardBytes(cp, n, content::TextBytes(cp, n, 1u << 20) + unit, p,
                            content::TextBytes(cp, p, 1u << 20) + unit);
}

// Lists the directory's entries and then a made-up "." and, except at the root, "..". The pattern
// is matched against the upper-case search form, while the name reported is the own-case one.
// nextIndex resumes the scan; once everything is used it stays at the end, so later calls also
// return -1.
int FindNextInArchive(ArchiveFind* find, FileInfo* info) {
  if (!find || !find->archive) return -1;
  Archive* a = find->archive;
  DirectoryEntry d;
  if (!ReadDirectory(a, find->directory, &d)) return -1;
  bool isRoot = find->directory == 0;
  // One extra item (".") at the root, two ("." and "..") elsewhere.
  std::uint64_t items = d.count + (isRoot ? 1 : 2);
  for (std::uint64_t k = find->nextIndex; k < items; ++k) {
    if (k < d.count) {
      ArchiveFileEntry e;
      if (!EntryAt(a, d, k, &e)) continue;
      std::uint16_t length, parity;
      const std::uint8_t* form;
      // Entries with an unreadable or empty name are skipped rather than ending the search.
      if (!NameEntry(a, e.nameOffset, &length, &parity, &form) || length == 0) continue;
      // The search form holds length * 4 bytes (checked against the block).
      if (!MatchWildcardBytes(a->codePage, form, static_cast<std::size_t>(length) * 4,
                              find->pattern, sizeof(find->pattern)))
        continue;
      find->nextIndex = static_cast<std::uint32_t>(k + 1);
      if (info) {
        std::memset(info, 0, sizeof(*info));
        EntryNameToUtf16(a, e, info->name);
        info->isDirectory = e.IsDirectory() ? 1 : 0;
        info->size = static_cast<std::int64_t>(e.size);
        info->creationTime = content::FileDateFromFileTime(e.creationTime);
        info->lastWriteTime = content::FileDateFromFileTime(e.lastWriteTime);
      }
      return 0;
    }
    const char* dots = k == d.count ? "." : "..";
    // The dots are encoded into 16 zeroed bytes, so a terminator follows them in any code page.
    std::uint8_t encoded[16] = {};
    content::EncodeAscii(a->codePage, dots, encoded);
    if (!MatchWildcardBytes(a->codePage, encoded, sizeof(encoded), find->pattern,
                            sizeof(find->pattern)))
      continue;
    find->nextIndex = static_cast<std::uint32_t>(k + 1);
    if (info) {
      std::memset(info, 0, sizeof(*info));
      info->name[0] = u'.';
      if (k != d.count) info->name[1] = u'.';
      info->isDirectory = 1;
    }
    return 0;
  }
  find->nextIndex = static_cast<std::uint32_t>(items);
  return -1;
}

// Splits the path at its last '\', '/' or ':'. For "IMG\*.PNG" the directory "IMG" is resolved
// from the current directory without moving it, and "*.PNG" becomes the pattern; both are
// upper-cased like the search forms they are matched against. Returns null when the directory is
// missing or nothing matches.
ArchiveFind* FindFirstInArchive(Archive* archive, const char* patternPath, FileInfo* info) {
  if (!archive || !archive->tableBlock || !patternPath) return nullptr;
  auto* find = static_cast<ArchiveFind*>(KitCalloc(sizeof(ArchiveFind), kTag));
  if (!find) return nullptr;
  find->archive = archive;
  std::uint32_t cp = archive->codePage;
  const auto* p = reinterpret_cast<const std::uint8_t*>(patternPath);
  std::size_t total = PathBytes(archive, patternPath);
  // Split at the last separator or colon.
  std::size_t split = total, i = 0;
  bool found = false;
  while (i < total) {
    std::size_t n = CharLength(cp, p + i, total - i);
    std::uint32_t v = CharValue(cp, p + i, n);
    if (v == '\\' || v == '/' || v == ':') {
      split = i;
      found = true;
    }
    i += n;
  }
  std::vector<std::uint8_t> directory, pattern;
  auto upper = [&](std::size_t from, std::size_t to, std::vector<std::uint8_t>& out) {
    for (std::size_t k = from; k < to;) {
      std::size_t n = CharLength(cp, p + k, to - k);
      std::uint8_t c[4];
      content::UpperCopy(cp, p + k, n, c);
      out.insert(out.end(), c, c + n);
      k += n;
    }
    // Four zero bytes end the text in any code page, whatever its unit width.
    for (int z = 0; z < 4; ++z) out.push_back(0);
  };
  if (found) {
    upper(0, split, directory);
    upper(split + CharLength(cp, p + split, total - split), total, pattern);
  } else {
    upper(0, total, pattern);
  }
  find->directory = archive->currentDirectory;
  // A size of 4 is only the terminator, so the search stays in the current directory.
  if (found && directory.size() > 4) {
    std::uint64_t saved = archive->currentDirectory;
    int r = ChangeArchiveDirectory(archive, reinterpret_cast<const char*>(directory.data()), 0,
                                   nullptr);
    find->directory = archive->currentDirectory;
    archive->currentDirectory = saved;
    if (r != 0) {
      KitFree(find);
      return nullptr;
    }
  }
  // A pattern too long for the buffer is cut so that its last 4 bytes, zeroed by KitCalloc, still
  // end it.
  std::size_t patternBytes = pattern.size() < sizeof(find->pattern) ? pattern.size()
                                                                    : sizeof(find->pattern) - 4;
  std::memcpy(find->pattern, pattern.data(), patternBytes);
  find->nextIndex = 0;
  if (FindNextInArchive(find, info) != 0) {
    KitFree(find);
    return nullptr;
  }
  return find;
}

// Frees only the search; the archive it searched is left open.
void CloseArchiveFind(ArchiveFind* find) { KitFree(find); }
