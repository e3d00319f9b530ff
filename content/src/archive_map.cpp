// The archive-aware file set: maps a folder of a path to the archive file
// named after it, keeps the open-file table and the archive cache, and falls
// back to the plain set for files no archive holds.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "content/archive.h"
#include "core/alloc.h"
#include "core/codepage.h"
#include "core/lock.h"
#include "core/log.h"
#include "layer_internal.h"

namespace {

constexpr const char* kTag = "KitArchive";
// Path buffers are counted in char16_t units, so each holds kPathUnits units including the
// terminator.
constexpr std::size_t kPathUnits = 1536;  // 3072-byte buffers
// An archive path is stored in the cache cut to 519 units plus the terminator, and later lookups
// compare against that stored form.
constexpr std::size_t kCachedPathUnits = 519;

// One open file handed out by ArchiveSetOpen. inArchive chooses which half is live: plainFile for
// a plain file, or file together with archiveIndex, the cache slot whose reference this entry
// holds until ArchiveSetClose drops it.
struct OpenFileEntry {
  std::uint32_t inArchive;
  FileHandle plainFile;
  int archiveIndex;
  ArchiveFile file;
};

// A cached open archive. references counts the open files and searches that use it; an entry whose
// count falls to zero stays cached, and can be hit again, until ReleaseUnreferencedLocked frees
// it.
struct ArchiveCacheEntry {
  int references;
  Archive archive;
  char16_t path[kCachedPathUnits + 1];
};

// The search state behind a FindHandle, split like OpenFileEntry. The pointer to this struct is
// itself the handle.
struct FindEntry {
  std::uint32_t inArchive;
  int archiveIndex;
  FindHandle plainFind;
  ArchiveFind* archiveFind;
};

// Guards the open-file table, the cache and the last-hit globals in the open, close, find-first
// and find-close paths.
core::CriticalSection g_lock;
std::atomic<bool> g_initialized{false};

// Indexed by the slot carried in the low bits of a FileHandle; g_fileCount counts the non-null
// slots, so a full table is detected with one compare.
OpenFileEntry* g_files[kMaxOpenFiles];
int g_fileCount = 0;
ArchiveCacheEntry* g_cache[kMaxCachedArchives];
int g_cacheCount = 0;

// The last hit: the folder as the request named it (compared exactly, so that
// a request naming another folder that differs only in case walks), and the
// archive file found for it (the cache key).
char16_t g_lastHitFolder[kPathUnits];
char16_t g_lastHitPath[kPathUnits];
std::size_t g_lastHitFolderBytes = 0;
// Cache slot of the last hit, passed to OpenArchiveCached as a hint; -1 means no hit yet.
int g_lastHitIndex = -1;

// An empty string here means FindArchiveForPath uses the default extension "ARC".
char16_t g_extension[64];
bool g_keyPresent = false;
// Up to 12 characters plus the terminator, filled by SetArchiveKeyString; g_keyPresent tells
// whether it is passed to OpenArchiveFromFile at all.
char g_keyString[13];

// Counts every real archive open and every folder probe that found no archive; read through
// ArchiveOpenAttempts.
std::atomic<long> g_openAttempts{0};

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// Exact unit-by-unit equality, so case matters; the cache is keyed on the exact native path
// ArchiveFileFor returns.
bool SameU16(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Appends src to dst (capacity units with the terminator), cutting what does
// not fit; returns the new length.
std::size_t AppendU16(char16_t* dst, std::size_t length, std::size_t capacity, const char16_t* src,
                      std::size_t n) {
  // The loop stops one unit short of capacity, so the terminator always fits. Appending 5 units at
  // length 0 with capacity 4 copies 3 units and returns 3.
  for (std::size_t i = 0; i < n && length + 1 < capacity; ++i) dst[length++] = src[i];
  dst[length] = 0;
  return length;
}

// Ignores an index out of range, an empty slot or a zero count, so a count can never go negative.
// It never frees; freeing is left to ReleaseUnreferencedLocked.
void DropReference(int index) {
  if (index >= 0 && index < kMaxCachedArchives && g_cache[index] &&
      g_cache[index]->references > 0)
    --g_cache[index]->references;
}

// Closes and frees every cached archive whose reference count is zero, leaving its slot null for
// reuse; always returns 0. Each caller shown holds g_lock, either directly or through
// ArchiveSetOpen or ArchiveSetFindFirst.
int ReleaseUnreferencedLocked() {
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    ArchiveCacheEntry* e = g_cache[i];
    if (!e || e->references >= 1) continue;
    CloseArchiveObject(&e->archive);
    KitFree(e);
    g_cache[i] = nullptr;
    --g_cacheCount;
  }
  return 0;
}

// The archive file that stands for a folder: openPath (the folder in the
// caller's case, a '.', the extension) when it exists, else the file whose
// path matches it regardless of case. Its native path in UTF-16, which keys
// the cache; empty when there is none. folderFound tells whether the folder
// that would hold the archive exists.
std::u16string ArchiveFileFor(const char16_t* openPath, bool* folderFound) {
  std::string found;
  // FindPathIgnoringCase fills found with the matching native path and reports through folderFound
  // whether the containing folder exists, even when it returns false.
  if (!content::FindPathIgnoringCase(content::NativePathFromFull(openPath),
                                     content::PathKind::kFile, &found, folderFound))
    return std::u16string();
  return core::Utf8ToUtf16(found);
}

OpenFileEntry* EntryOf(FileHandle h) {
  // The slot sits in the low 28 bits; the high bits set by ArchiveSetOpen are masked off. A slot
  // beyond the table yields null, as does a free slot.
  std::uintptr_t slot = h & 0x0FFFFFFFu;
  if (slot >= static_cast<std::uintptr_t>(kMaxOpenFiles)) return nullptr;
  return g_files[slot];
}

}  // namespace

// Returns a cache slot with one reference taken for the caller, or -1. The hint slot is tried
// first for a direct hit; otherwise every slot is scanned for the same path while the first free
// one is remembered. archivePath is the cache key; openPath, when given, is the file actually
// opened.
int OpenArchiveCached(const char16_t* archivePath, int hint, const char16_t* openPath) {
  if (!archivePath) return -1;
  if (hint >= 0 && hint < kMaxCachedArchives && g_cache[hint] &&
      SameU16(g_cache[hint]->path, archivePath)) {
    ++g_cache[hint]->references;
    return hint;
  }
  int emptySlot = -1;
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    ArchiveCacheEntry* e = g_cache[i];
    if (!e) {
      if (emptySlot < 0) emptySlot = i;
      continue;
    }
    if (SameU16(e->path, archivePath)) {
      ++e->references;
      return i;
    }
  }
  // The table is full: unreferenced entries are freed and the table is scanned again for a free
  // slot. When every entry is still referenced, the open fails.
  if (g_cacheCount >= kMaxCachedArchives) {
    ReleaseUnreferencedLocked();
    if (g_cacheCount >= kMaxCachedArchives) return -1;
    for (emptySlot = 0; emptySlot < kMaxCachedArchives && g_cache[emptySlot]; ++emptySlot) {
    }
  }
  if (emptySlot < 0) return -1;
  // Counted before the open, so a failed open also counts.
  ++g_openAttempts;
  auto* entry = static_cast<ArchiveCacheEntry*>(KitCalloc(sizeof(ArchiveCacheEntry), kTag));
  if (!entry) return -1;
  if (OpenArchiveFromFile(&entry->archive, openPath ? openPath : archivePath,
                          g_keyPresent ? g_keyString : nullptr) != 0) {
    KitFree(entry);
    return -1;
  }
  entry->references = 1;
  // The key is stored only after a successful open, so a failed open leaves no half-filled entry
  // in the cache.
  AppendU16(entry->path, 0, kCachedPathUnits + 1, archivePath, content::U16Length(archivePath));
  g_cache[emptySlot] = entry;
  ++g_cacheCount;
  return emptySlot;
}

// Finds the archive that stands for a folder of the path. It probes "<folder>.<extension>" for
// each folder prefix from the root down and stops at the first one that opens. On success it
// returns 0, stores the slot (holding a reference) in indexOut, and writes the rest of the path,
// upper-cased, in the archive's code page. Example: for "C:\data\img\a.png" where "C:\data.ARC"
// exists, the probes are "C:.ARC" and then "C:\data.ARC", and the name becomes "IMG\A.PNG".
int FindArchiveForPath(const char16_t* path, int* indexOut, char* nameOut, std::size_t nameBytes) {
  char16_t full[kPathUnits];
  char16_t upper[kPathUnits];
  if (MakeFullPath(path, full, sizeof(full), nullptr) != 0) return -1;
  std::size_t length = content::U16Length(full);
  // Only ASCII a to z are upper-cased, and the terminator is copied too (i <= length); the name
  // handed to the archive is taken from this copy.
  for (std::size_t i = 0; i <= length; ++i)
    upper[i] = (full[i] >= u'a' && full[i] <= u'z') ? full[i] - 32 : full[i];

  const char16_t* extension = g_extension[0] ? g_extension : u"ARC";
  std::size_t extensionLength = content::U16Length(extension);
  int index = -1;
  std::size_t nameStart = 0;

  std::size_t folderUnits = g_lastHitFolderBytes / 2;
  // Fast path: the full path starts with the last hit's folder exactly, in the same case, and a
  // separator follows it. The archive is reopened through its slot hint without probing the disk.
  if (g_lastHitFolderBytes != 0 && folderUnits < length &&
      std::memcmp(full, g_lastHitFolder, g_lastHitFolderBytes) == 0 && IsSep(full[folderUnits])) {
    index = OpenArchiveCached(g_lastHitPath, g_lastHitIndex, nullptr);
    if (index < 0) return -1;
    nameStart = folderUnits + 1;
  } else {
    char16_t openPath[kPathUnits];
    std::size_t i = 0;
    // A UNC path's two leading separators are skipped so that they do not read as empty
    // components.
    if (full[0] == u'\\' && full[1] == u'\\') i = 2;
    for (;;) {
      std::size_t start = i;
      // A single leading separator belongs to the root, not to an empty first component.
      if (i == 0 && IsSep(full[0])) ++i;
      while (full[i] && !IsSep(full[i])) ++i;
      // The end of the path was reached without an archive, so the path is left to the plain file
      // set.
      if (full[i] == 0) return -1;  // the file name is never a folder
      if (i == start) return -1;    // an empty component
      std::size_t n = AppendU16(openPath, 0, kPathUnits, full, i);
      n = AppendU16(openPath, n, kPathUnits, u".", 1);
      AppendU16(openPath, n, kPathUnits, extension, extensionLength);
      bool folderFound = false;
      std::u16string archivePath = ArchiveFileFor(openPath, &folderFound);
      // No archive file stands for this prefix. The walk goes on to deeper folders only when the
      // folder itself exists.
      if (archivePath.empty()) {
        ++g_openAttempts;
        // A missing folder holds neither archives nor the file.
        if (!folderFound) return -1;
      } else {
        index = OpenArchiveCached(archivePath.c_str(), -1, nullptr);
      }
      // index stays -1 when the archive file exists but fails to open; the walk then also moves on
      // deeper.
      if (index >= 0) {
        // Records this hit for the fast path. The folder is compared by bytes, hence i * 2.
        AppendU16(g_lastHitFolder, 0, kPathUnits, full, i);
        AppendU16(g_lastHitPath, 0, kPathUnits, archivePath.data(), archivePath.size());
        g_lastHitFolderBytes = i * 2;
        g_lastHitIndex = index;
        nameStart = i + 1;
        break;
      }
      ++i;  // past the separator
    }
  }
  if (indexOut) *indexOut = index;
  if (nameOut && nameBytes > 0) {
    nameOut[0] = 0;
    // g_cache[index] is live here because the caller now holds a reference on it.
    ConvertArchiveText(core::kCodePageUtf16, upper + nameStart,
                       static_cast<int>(g_cache[index]->archive.codePage), nameOut, nameBytes);
  }
  return 0;
}

// The extension arrives in the Shift JIS code page and is stored in UTF-16. An empty or converted
// text of 64 units or more clears it, so the default "ARC" applies.
int SetArchiveExtension(const char* extension) {
  char16_t wide[1024];
  wide[0] = 0;
  if (extension)
    ConvertStringCodePage(core::kCodePageShiftJis, extension, core::kCodePageUtf16, wide,
                          sizeof(wide));
  std::size_t n = content::U16Length(wide);
  if (n == 0 || n >= 64) {
    g_extension[0] = 0;
  } else {
    std::memcpy(g_extension, wide, (n + 1) * sizeof(char16_t));
  }
  return 0;
}

// Null clears the key. A longer string is cut to its first 12 bytes.
int SetArchiveKeyString(const char* keyString) {
  if (!keyString) {
    g_keyPresent = false;
    g_keyString[0] = 0;
    return 0;
  }
  std::size_t n = std::strlen(keyString);
  if (n > 12) n = 12;
  std::memcpy(g_keyString, keyString, n);
  g_keyString[n] = 0;
  g_keyPresent = true;
  return 0;
}

int InitializeArchiveLayer() {
  // Fails with -1 when already initialized. Otherwise it frees unreferenced cached archives first.
  if (g_initialized) return -1;
  {
    core::CriticalSectionGuard guard(g_lock);
    ReleaseUnreferencedLocked();
  }
  g_initialized = true;
  return 0;
}

int TerminateArchiveLayer() {
  // Frees only unreferenced archives; archives still used by open files or searches stay cached.
  if (!g_initialized) return -1;
  {
    core::CriticalSectionGuard guard(g_lock);
    ReleaseUnreferencedLocked();
  }
  g_initialized = false;
  return 0;
}

int ReleaseUnreferencedArchives() {
  core::CriticalSectionGuard guard(g_lock);
  return ReleaseUnreferencedLocked();
}

namespace content {

// Opens a file from the archive that stands for one of its folders, and otherwise as a plain file;
// the layer is initialized on first use. Returns 0 on any failure, or the slot ORed with
// kArchiveHandleBits. The third parameter is not used.
FileHandle ArchiveSetOpen(const char16_t* path, std::int32_t cacheFlag, std::int32_t /*third*/,
                          std::int32_t asyncFlag) {
  if (!g_initialized) InitializeArchiveLayer();
  core::CriticalSectionGuard guard(g_lock);
  // Logs a warning and fails when the open-file table is full.
  if (g_fileCount >= kMaxOpenFiles) {
    KitLogW(u"同時に開けるファイルの数が限界を超えました\n");
    return 0;
  }
  int slot = 0;
  while (slot < kMaxOpenFiles && g_files[slot]) ++slot;
  if (slot >= kMaxOpenFiles) return 0;
  // KitCalloc zeroes inArchive, so an entry that no archive took falls through to the plain path.
  auto* entry = static_cast<OpenFileEntry*>(KitCalloc(sizeof(OpenFileEntry), kTag));
  if (!entry) {
    KitLogW(u"ファイルの情報を格納するメモリの確保に失敗しました\n");
    return 0;
  }
  char name[1536];
  if (FindArchiveForPath(path, &entry->archiveIndex, name, sizeof(name)) == 0) {
    if (OpenFileInArchive(&entry->file, &g_cache[entry->archiveIndex]->archive, name, asyncFlag) ==
        0) {
      entry->inArchive = 1;
    } else {
      // The archive exists but does not hold the file: its reference is given back and the plain
      // path is tried with the same path.
      DropReference(entry->archiveIndex);
    }
  }
  if (!entry->inArchive) {
    entry->plainFile = PlainOpen(path, cacheFlag, 1, asyncFlag);
    if (!entry->plainFile) {
      KitFree(entry);
      return 0;
    }
  }
  g_files[slot] = entry;
  ++g_fileCount;
  return static_cast<FileHandle>(slot) | kArchiveHandleBits;
}

int ArchiveSetClose(FileHandle file) {
  core::CriticalSectionGuard guard(g_lock);
  OpenFileEntry* e = EntryOf(file);
  if (!e) return -1;
  if (e->inArchive) {
    // Only the reference is dropped; the archive stays cached until ReleaseUnreferencedArchives or
    // termination.
    DropReference(e->archiveIndex);
    CloseFileInArchive(&e->file);
  } else {
    PlainClose(e->plainFile);
  }
  KitFree(e);
  g_files[file & 0x0FFFFFFFu] = nullptr;
  --g_fileCount;
  return 0;
}

std::int64_t ArchiveSetTell(FileHandle file) {
  OpenFileEntry* e = EntryOf(file);
  if (!e) return -1;
  return e->inArchive ? static_cast<std::int64_t>(TellFileInArchive(&e->file))
                      : PlainTell(e->plainFile);
}

int ArchiveSetSeek(FileHandle file, std::int64_t offset, int origin) {
  OpenFileEntry* e = EntryOf(file);
  if (!e) return -1;
  return e->inArchive ? SeekFileInArchive(&e->file, offset, origin)
                      : PlainSeek(e->plainFile, offset, origin);
}

std::uint32_t ArchiveSetRead(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                             FileHandle file) {
  OpenFileEntry* e = EntryOf(file);
  if (!e) return 0;
  // Plain files count items themselves. For an archive file, zero itemSize returns 0 before the
  // division below.
  if (!e->inArchive) return PlainRead(buffer, itemSize, count, e->plainFile);
  if (itemSize == 0) return 0;
  // The byte count is computed in 64 bits, so itemSize * count cannot wrap.
  std::uint64_t got =
      ReadFileInArchive(&e->file, buffer, static_cast<std::uint64_t>(itemSize) * count);
  // Only whole items count: with itemSize 4, count 3 and 10 bytes left, 10 bytes are read and 2 is
  // returned.
  return static_cast<std::uint32_t>(got / itemSize);
}

int ArchiveSetEof(FileHandle file) {
  OpenFileEntry* e = EntryOf(file);
  if (!e) return -1;
  return e->inArchive ? EofFileInArchive(&e->file) : PlainEof(e->plainFile);
}

int ArchiveSetIdleCheck(FileHandle file) {
  OpenFileEntry* e = EntryOf(file);
  if (!e) return -1;
  return e->inArchive ? IsFileInArchiveReady(&e->file) : PlainIdleCheck(e->plainFile);
}

int ArchiveSetChangeDirectory(const char16_t* path) {
  SetCurrentDirectoryUtf16(path);
  return 0;
}

// The buffer must hold kPathUnits units.
int ArchiveSetGetDirectory(char16_t* buffer) {
  // Bounded by the layer's directory buffer size (3072 bytes).
  CurrentDirectoryUtf16(buffer, kPathUnits);
  return 0;
}

int ArchiveSetGetDirectoryWithSize(char16_t* buffer, std::size_t bufferBytes) {
  // The byte size is halved into units.
  CurrentDirectoryUtf16(buffer, bufferBytes / 2);
  return 0;
}

// Unlike ArchiveSetOpen, a path that maps to an archive is searched only in that archive; when
// nothing matches there, the call fails and no plain search follows.
FindHandle ArchiveSetFindFirst(const char16_t* pattern, FileInfo* info) {
  core::CriticalSectionGuard guard(g_lock);
  auto* f = static_cast<FindEntry*>(KitCalloc(sizeof(FindEntry), kTag));
  if (!f) return kInvalidFindHandle;
  char name[1536];
  if (FindArchiveForPath(pattern, &f->archiveIndex, name, sizeof(name)) == 0) {
    f->inArchive = 1;
    f->archiveFind = FindFirstInArchive(&g_cache[f->archiveIndex]->archive, name, info);
    if (!f->archiveFind) {
      DropReference(f->archiveIndex);
      KitFree(f);
      return kInvalidFindHandle;
    }
  } else {
    f->plainFind = PlainFindFirst(pattern, info);
    if (f->plainFind == kInvalidFindHandle) {
      KitFree(f);
      return kInvalidFindHandle;
    }
  }
  return reinterpret_cast<FindHandle>(f);
}

// Takes no lock; it only reads the FindEntry and forwards to the archive or plain search.
int ArchiveSetFindNext(FindHandle find, FileInfo* info) {
  if (find == kInvalidFindHandle || find == 0) return -1;
  auto* f = reinterpret_cast<FindEntry*>(find);
  return f->inArchive ? FindNextInArchive(f->archiveFind, info) : PlainFindNext(f->plainFind, info);
}

int ArchiveSetFindClose(FindHandle find) {
  if (find == kInvalidFindHandle || find == 0) return -1;
  core::CriticalSectionGuard guard(g_lock);
  auto* f = reinterpret_cast<FindEntry*>(find);
  if (f->inArchive) {
    CloseArchiveFind(f->archiveFind);
    DropReference(f->archiveIndex);
  } else {
    PlainFindClose(f->plainFind);
  }
  KitFree(f);
  return 0;
}

int OpenFileCount() { return g_fileCount; }
int CachedArchiveCount() { return g_cacheCount; }
int ArchiveReferenceCount(int index) {
  // -1 for a slot out of range or empty, otherwise that entry's reference count.
  if (index < 0 || index >= kMaxCachedArchives || !g_cache[index]) return -1;
  return g_cache[index]->references;
}
const Archive* CachedArchive(int index) {
  // Null for a slot out of range or empty.
  if (index < 0 || index >= kMaxCachedArchives || !g_cache[index]) return nullptr;
  return &g_cache[index]->archive;
}
long ArchiveOpenAttempts() { return g_openAttempts.load(); }

}  // namespace content
