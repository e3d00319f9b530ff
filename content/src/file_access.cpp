// The file layer: the live file table and its installers, the file and
// memory stream tables, full paths and whole-file reads.
#include "content/file_access.h"

#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/codepage.h"
#include "core/log.h"
#include "layer_internal.h"

namespace {

// Allocation tag passed to KitAlloc for memory streams and for whole-file buffers.
constexpr const char* kTag = "KitFile";
// Paths for an installed char table are converted from UTF-16 into this page, in stack buffers of
// kMultibytePathBytes bytes.
constexpr int kMultibyteCodePage = core::kCodePageShiftJis;
constexpr std::size_t kMultibytePathBytes = 1536;

// Set made of the Plain functions. DefaultSet returns it while archives are switched off.
const FileAccessFunctions kPlainSet = {
    content::PlainOpen,         content::PlainClose,       content::PlainTell,
    content::PlainSeek,         content::PlainRead,        content::PlainEof,
    content::PlainIdleCheck,    content::PlainChangeDirectory, content::PlainGetDirectory,
    content::PlainGetDirectoryWithSize, content::PlainFindFirst, content::PlainFindNext,
    content::PlainFindClose,
};

// Set made of the ArchiveSet functions. DefaultSet returns it while archives are on.
const FileAccessFunctions kArchiveSet = {
    content::ArchiveSetOpen,    content::ArchiveSetClose,    content::ArchiveSetTell,
    content::ArchiveSetSeek,    content::ArchiveSetRead,     content::ArchiveSetEof,
    content::ArchiveSetIdleCheck, content::ArchiveSetChangeDirectory,
    content::ArchiveSetGetDirectory, content::ArchiveSetGetDirectoryWithSize,
    content::ArchiveSetFindFirst, content::ArchiveSetFindNext, content::ArchiveSetFindClose,
};

// The live table: the archive-aware set from the start of the process.
FileAccessFunctions g_live = kArchiveSet;
// Becomes nonzero after SetUseArchive(0), and decides which set DefaultSet returns.
int g_archivesOff = 0;
// Copy of the table given to SetFileAccessFunctionsChar. Every Char wrapper calls through it.
FileAccessFunctionsChar g_charTable{};
// Makes a second InitializeFileAccess fail until TerminateFileAccess clears it.
bool g_fileAccessInitialized = false;

const FileAccessFunctions& DefaultSet() { return g_archivesOff ? kPlainSet : kArchiveSet; }

// Compares every slot by function pointer, so a caller's own copy of the default set also counts
// as the default.
bool SameTable(const FileAccessFunctions& a, const FileAccessFunctions& b) {
  return a.open == b.open && a.close == b.close && a.tell == b.tell && a.seek == b.seek &&
         a.read == b.read && a.eof == b.eof && a.idleCheck == b.idleCheck &&
         a.changeDirectory == b.changeDirectory && a.getDirectory == b.getDirectory &&
         a.getDirectoryWithSize == b.getDirectoryWithSize && a.findFirst == b.findFirst &&
         a.findNext == b.findNext && a.findClose == b.findClose;
}

// --- Multibyte wrappers -----------------------------------------------------

void ToMultibyte(const char16_t* path, char* out) {
  // The output starts empty, so a null path gives an empty multibyte string.
  out[0] = 0;
  if (path) ConvertStringCodePage(core::kCodePageUtf16, path, kMultibyteCodePage, out,
                                  kMultibytePathBytes);
}

// The name is zeroed before the conversion, so the UTF-16 result is zero-padded. The other fields
// are copied as they are.
void CopyInfoFromChar(const FileInfoChar& from, FileInfo* to) {
  if (!to) return;
  std::memset(to->name, 0, sizeof(to->name));
  ConvertStringCodePage(kMultibyteCodePage, from.name, core::kCodePageUtf16, to->name,
                        sizeof(to->name));
  to->isDirectory = from.isDirectory;
  to->size = from.size;
  to->creationTime = from.creationTime;
  to->lastWriteTime = from.lastWriteTime;
}

// Like the other wrappers, it checks its slot in the char table first. A missing slot gives an
// error value (handle 0 here) instead of a call through null.
FileHandle CharOpen(const char16_t* path, std::int32_t cacheFlag, std::int32_t third,
                    std::int32_t asyncFlag) {
  if (!g_charTable.open) return 0;
  char mb[kMultibytePathBytes];
  ToMultibyte(path, mb);
  return g_charTable.open(mb, cacheFlag, third, asyncFlag);
}
int CharClose(FileHandle f) { return g_charTable.close ? g_charTable.close(f) : -1; }
std::int64_t CharTell(FileHandle f) { return g_charTable.tell ? g_charTable.tell(f) : -1; }
int CharSeek(FileHandle f, std::int64_t offset, int origin) {
  return g_charTable.seek ? g_charTable.seek(f, offset, origin) : -1;
}
std::uint32_t CharRead(void* buffer, std::uint32_t itemSize, std::uint32_t count, FileHandle f) {
  return g_charTable.read ? g_charTable.read(buffer, itemSize, count, f) : 0;
}
int CharEof(FileHandle f) { return g_charTable.eof ? g_charTable.eof(f) : -1; }
// A missing idle check reports 1, the same value MemoryIdleCheck always returns.
int CharIdleCheck(FileHandle f) { return g_charTable.idleCheck ? g_charTable.idleCheck(f) : 1; }
int CharChangeDirectory(const char16_t* path) {
  if (!g_charTable.changeDirectory) return -1;
  char mb[kMultibytePathBytes];
  ToMultibyte(path, mb);
  return g_charTable.changeDirectory(mb);
}
// The sized getter is preferred and gets the full multibyte buffer size. The unsized one is the
// fallback.
int CharFetchDirectory(char* mb) {
  mb[0] = 0;
  if (g_charTable.getDirectoryWithSize)
    return g_charTable.getDirectoryWithSize(mb, kMultibytePathBytes);
  if (g_charTable.getDirectory) return g_charTable.getDirectory(mb);
  return -1;
}
int CharGetDirectory(char16_t* buffer) {
  char mb[kMultibytePathBytes];
  int result = CharFetchDirectory(mb);
  // Forces a terminator in case the layer filled the whole buffer.
  mb[kMultibytePathBytes - 1] = 0;
  // The unsized slot is bounded by the layer's own directory buffer size.
  if (buffer) ConvertStringCodePage(kMultibyteCodePage, mb, core::kCodePageUtf16, buffer, 3072);
  return result;
}
int CharGetDirectoryWithSize(char16_t* buffer, std::size_t bufferBytes) {
  char mb[kMultibytePathBytes];
  int result = CharFetchDirectory(mb);
  mb[kMultibytePathBytes - 1] = 0;
  // Needs room for at least one char16_t, the terminator.
  if (buffer && bufferBytes >= 2)
    ConvertStringCodePage(kMultibyteCodePage, mb, core::kCodePageUtf16, buffer, bufferBytes);
  return result;
}
// The multibyte result is copied into info only when a valid find handle comes back.
FindHandle CharFindFirst(const char16_t* pattern, FileInfo* info) {
  if (!g_charTable.findFirst) return kInvalidFindHandle;
  char mb[kMultibytePathBytes];
  ToMultibyte(pattern, mb);
  FileInfoChar local{};
  FindHandle h = g_charTable.findFirst(mb, &local);
  if (h != kInvalidFindHandle) CopyInfoFromChar(local, info);
  return h;
}
int CharFindNext(FindHandle find, FileInfo* info) {
  if (!g_charTable.findNext) return -1;
  FileInfoChar local{};
  int r = g_charTable.findNext(find, &local);
  // Only a result of 0 counts as a found entry, and only then is info overwritten.
  if (r == 0) CopyInfoFromChar(local, info);
  return r;
}
int CharFindClose(FindHandle find) {
  return g_charTable.findClose ? g_charTable.findClose(find) : -1;
}

// SetFileAccessFunctionsChar installs this as the live table, so every caller keeps using UTF-16
// paths while the layer underneath takes multibyte ones.
const FileAccessFunctions kCharWrappers = {
    CharOpen, CharClose, CharTell, CharSeek, CharRead, CharEof, CharIdleCheck,
    CharChangeDirectory, CharGetDirectory, CharGetDirectoryWithSize,
    CharFindFirst, CharFindNext, CharFindClose,
};

// --- Memory streams ---------------------------------------------------------

MemoryStream* AsMemory(StreamHandle h) { return reinterpret_cast<MemoryStream*>(h); }

// A stream handle is a MemoryStream pointer, and a null handle gives -1.
std::int64_t MemoryTell(StreamHandle h) {
  MemoryStream* m = AsMemory(h);
  return m ? m->position : -1;
}

// Origin 0 counts from the start, 1 from the position and 2 from the end, and any other origin
// goes to 0. The target is clamped to [0, size]: with size 100, (-10, 0) gives 0 and (20, 2) gives
// 100. Every seek clears the end flag.
int MemorySeek(StreamHandle h, std::int64_t offset, int origin) {
  MemoryStream* m = AsMemory(h);
  if (!m) return -1;
  std::int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(m->position) + offset; break;
    case 2: target = static_cast<std::int64_t>(m->size) + offset; break;
    default: target = 0; break;
  }
  if (target < 0) target = 0;
  if (target > static_cast<std::int64_t>(m->size)) target = m->size;
  m->position = static_cast<std::uint32_t>(target);
  m->eofFlag = 0;
  return 0;
}

// Returns whole items read. The end flag is set only when a read starts at or past the end.
std::uint32_t MemoryRead(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                         StreamHandle h) {
  MemoryStream* m = AsMemory(h);
  if (!m) return 0;
  if (m->position >= m->size) {
    m->eofFlag = 1;
    return 0;
  }
  if (count == 0) return 0;
  // Zero-sized items report all count as read without moving.
  if (itemSize == 0) {
    m->eofFlag = 0;
    return count;
  }
  std::uint64_t left = m->size - m->position;
  // The product is 64-bit, so itemSize * count cannot wrap.
  std::uint64_t total = static_cast<std::uint64_t>(itemSize) * count;
  std::uint64_t bytes;
  std::uint32_t items;
  // Example: size 10, position 4, itemSize 4, count 3. Then left is 6 and total is 12, so one item
  // of 4 bytes is read. With itemSize 8 the last 6 bytes are still copied and counted as one item.
  if (total <= left) {
    bytes = total;
    items = count;
  } else if (left / itemSize >= 1) {
    items = static_cast<std::uint32_t>(left / itemSize);
    bytes = static_cast<std::uint64_t>(items) * itemSize;
  } else {
    bytes = left;
    items = 1;
  }
  // A null buffer still moves the position, so a read can be used to skip.
  if (buffer && bytes) {
    std::memcpy(buffer, static_cast<const std::uint8_t*>(m->data) + m->position, bytes);
  }
  m->position += static_cast<std::uint32_t>(bytes);
  m->eofFlag = 0;
  return items;
}

int MemoryEof(StreamHandle h) {
  MemoryStream* m = AsMemory(h);
  // A null handle reads as being at the end.
  return m ? static_cast<int>(m->eofFlag) : 1;
}
int MemoryIdleCheck(StreamHandle) { return 1; }

// Every entry goes through the live file table, so installing a new table changes these streams
// too.
const StreamFunctions kFileStreamTable = {
    TellFileStream, SeekFileStream, ReadFileStream, EofFileStream, IsFileStreamIdle,
    CloseFileStream,
};
const StreamFunctions kMemoryStreamTable = {
    MemoryTell, MemorySeek, MemoryRead, MemoryEof, MemoryIdleCheck, CloseMemoryStream,
};

// --- Full paths ---------------------------------------------------------------

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A bounded UTF-16 result buffer that cuts what does not fit.
class PathBuilder {
 public:
  // Capacity counts char16_t and leaves out the terminator: destBytes 10 gives 4.
  PathBuilder(char16_t* dest, std::size_t destBytes)
      : dest_(dest), capacity_(destBytes / 2 > 0 ? destBytes / 2 - 1 : 0) {
    if (dest_ && destBytes >= 2) dest_[0] = 0;
  }
  void Append(const char16_t* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // Whatever does not fit is dropped without error, and the result stays terminated.
      if (length_ >= capacity_) break;
      // Never leave half of a surrogate pair at the cut.
      if (IsHighSurrogate(s[i]) && i + 1 < n && length_ + 1 >= capacity_) break;
      dest_[length_++] = s[i];
    }
    Terminate();
  }
  void Append(char16_t c) { Append(&c, 1); }
  void Truncate(std::size_t n) {
    if (n < length_) length_ = n;
    Terminate();
  }
  std::size_t Length() const { return length_; }
  // No bounds check is done, so callers must pass i < Length().
  char16_t At(std::size_t i) const { return dest_[i]; }
  bool Empty() const { return length_ == 0; }

 private:
  void Terminate() {
    if (dest_ && capacity_ + 1 > 0) dest_[length_] = 0;
  }
  char16_t* dest_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

// Removes the end of the result back to the nearest separator or colon.
void ApplyParent(PathBuilder& out) {
  // Examples: "C:\a\b" becomes "C:\a", "C:\a" becomes "C:", and "abc" becomes empty.
  std::size_t n = out.Length();
  if (n == 0) return;
  // Already down to a drive.
  if (n >= 1 && out.At(n - 1) == u':') return;
  std::size_t i = n;
  while (i > 0) {
    std::size_t start = i - 1;
    // Walks backward one character at a time, and a surrogate pair counts as one character.
    if (start > 0 && IsLowSurrogate(out.At(start)) && IsHighSurrogate(out.At(start - 1))) {
      start -= 1;  // a pair is taken whole
    }
    char16_t c = out.At(start);
    if (IsSep(c)) {
      // The separator itself is removed along with what follows it.
      out.Truncate(start);
      return;
    }
    if (c == u':') {
      // The colon is kept, so the drive stays.
      out.Truncate(start + 1);
      return;
    }
    i = start;
  }
  out.Truncate(0);
}

}  // namespace

// --- Installers ------------------------------------------------------------------

FileAccessFunctions* GetFileAccessFunctions() { return &g_live; }

// A null table restores the default set for the current archive mode. The table is copied, so the
// caller's table need not outlive the call.
int SetFileAccessFunctions(const FileAccessFunctions* table) {
  g_live = table ? *table : DefaultSet();
  return 0;
}

int SetFileAccessFunctionsChar(const FileAccessFunctionsChar* table) {
  // A null table drops the char route. g_charTable keeps its old contents, but nothing reaches
  // them once the live table changes.
  if (!table) return SetFileAccessFunctions(nullptr);
  g_charTable = *table;
  g_live = kCharWrappers;
  return 0;
}

int IsDefaultFileAccessFunctions() { return SameTable(g_live, DefaultSet()) ? 1 : 0; }

// A mode change replaces the live table only if it was the default for the old mode, so an
// installed table stays. The default check must run before g_archivesOff changes, because
// DefaultSet reads it.
int SetUseArchive(int use) {
  int off = use == 0 ? 1 : 0;
  if (off == g_archivesOff) return 0;
  bool wasDefault = IsDefaultFileAccessFunctions() == 1;
  g_archivesOff = off;
  if (wasDefault) SetFileAccessFunctions(nullptr);
  return 0;
}

const FileAccessFunctions* GetPlainFileAccessFunctions() { return &kPlainSet; }
const FileAccessFunctions* GetArchiveFileAccessFunctions() { return &kArchiveSet; }

// --- Streams ---------------------------------------------------------------------

FileHandle OpenFileStream(const char16_t* path, std::int32_t cacheFlag, std::int32_t third,
                          std::int32_t asyncFlag) {
  // Every stream call goes through g_live when it is made, so a newly installed table takes effect
  // at once.
  return g_live.open(path, cacheFlag, third, asyncFlag);
}
int CloseFileStream(StreamHandle file) { return g_live.close(file); }
std::int64_t TellFileStream(StreamHandle file) { return g_live.tell(file); }
int SeekFileStream(StreamHandle file, std::int64_t offset, int origin) {
  return g_live.seek(file, offset, origin);
}
std::uint32_t ReadFileStream(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                             StreamHandle file) {
  return g_live.read(buffer, itemSize, count, file);
}
int EofFileStream(StreamHandle file) { return g_live.eof(file); }
int IsFileStreamIdle(StreamHandle file) { return g_live.idleCheck(file); }

const StreamFunctions* GetFileStreamFunctions() { return &kFileStreamTable; }
const StreamFunctions* GetMemoryStreamFunctions() { return &kMemoryStreamTable; }

// The data is not copied and must stay valid until CloseMemoryStream.
MemoryStream* CreateMemoryStream(const void* data, std::uint32_t size) {
  auto* m = static_cast<MemoryStream*>(KitAlloc(sizeof(MemoryStream), kTag));
  if (!m) {
    KitLogW(u"メモリストリーム用のメモリの確保に失敗しました\n");
    return nullptr;
  }
  m->data = data;
  m->size = size;
  m->position = 0;
  m->eofFlag = 0;
  return m;
}

int CloseMemoryStream(StreamHandle stream) {
  // Frees only the MemoryStream, not the data it points to.
  KitFree(AsMemory(stream));
  return 0;
}

// --- Directories and paths ---------------------------------------------------------

int ChangeDirectoryThroughTable(const char16_t* path) { return g_live.changeDirectory(path); }

int GetDirectoryThroughTable(char16_t* buffer, std::size_t bufferBytes) {
  // Prefers the sized getter. The unsized one gets no size, so the buffer must hold whatever it
  // writes.
  if (g_live.getDirectoryWithSize) return g_live.getDirectoryWithSize(buffer, bufferBytes);
  return g_live.getDirectory(buffer);
}

// Builds a backslash-separated path from path and base into dest, and returns 0, or -1 on bad
// arguments or a component that is too long. A null base means the current directory. A result
// longer than destBytes is cut.
int MakeFullPath(const char16_t* path, char16_t* dest, std::size_t destBytes,
                 const char16_t* base) {
  if (!dest || destBytes < 2) return -1;
  char16_t currentDir[1536];
  if (!base) {
    currentDir[0] = 0;
    GetDirectoryThroughTable(currentDir, sizeof(currentDir));
    // Terminated by force in case the directory filled the buffer.
    currentDir[1535] = 0;
    base = currentDir;
  }
  PathBuilder out(dest, destBytes);
  // A null path gives base unchanged.
  if (!path) {
    out.Append(base, content::U16Length(base));
    return 0;
  }

  std::size_t i = 0;
  bool beganWithSeparator = false;
  bool baseTrailingSeparator = false;
  // Two leading separators start a UNC-style root. appendComponent adds the second backslash, so
  // "//srv/x" gives "\\srv\x".
  if (IsSep(path[0]) && IsSep(path[1])) {
    out.Append(u'\\');
    i = 2;
    beganWithSeparator = true;
  } else {
    // Counts a prefix of ASCII letters, digits and surrogate pairs. The "&& ++run" steps over the
    // high surrogate, and the loop body then steps over the low one.
    std::size_t run = 0;
    while (IsAsciiAlnum(path[run]) ||
           (IsHighSurrogate(path[run]) && IsLowSurrogate(path[run + 1]) && ++run)) {
      ++run;
    }
    // A prefix ending in a colon is a drive. It is copied with the colon, and one separator after
    // it is skipped, so "C:\a" gives "C:" and then the "a" component.
    if (path[run] == u':') {
      out.Append(path, run + 1);
      i = run + 1;
      if (IsSep(path[i])) ++i;
    } else if (IsSep(path[0])) {
      std::size_t baseLength = content::U16Length(base);
      // A single leading separator keeps only the first two characters of base: base "D:\x" with
      // "\y" gives "D:\y".
      out.Append(base, baseLength < 2 ? baseLength : 2);
      i = 1;
      beganWithSeparator = true;
    } else {
      std::size_t baseLength = content::U16Length(base);
      out.Append(base, baseLength);
      // Noting the trailing separator lets base "C:\" with "a" give "C:\a" and not "C:\\a".
      baseTrailingSeparator = baseLength > 0 && IsSep(base[baseLength - 1]);
    }
  }

  // Drops the separator that ends a copied base before the first component.
  auto takeBaseSeparator = [&]() {
    if (baseTrailingSeparator) {
      if (out.Length() > 0 && IsSep(out.At(out.Length() - 1))) out.Truncate(out.Length() - 1);
      baseTrailingSeparator = false;
    }
  };
  auto appendComponent = [&](const char16_t* c, std::size_t n) {
    takeBaseSeparator();
    // Every component gets a separator in front, except the first one of a result with no base,
    // drive or root: an empty base with "a/b" gives "a\b".
    if (!(out.Empty() && !beganWithSeparator)) out.Append(u'\\');
    out.Append(c, n);
  };

  char16_t component[1536];
  std::size_t length = 0;
  auto fail = [&]() {
    // On failure dest holds an empty string and not a partial path.
    dest[0] = 0;
    return -1;
  };
  for (;; ++i) {
    char16_t c = path[i];
    if (c == 0 || IsSep(c)) {
      if (c == 0) {
        if (length > 0) appendComponent(component, length);
        break;
      }
      // Empty components from repeated separators are skipped.
      if (length == 0) continue;
      if (length == 1 && component[0] == u'.') {
        // dropped
      } else if (length == 2 && component[0] == u'.' && component[1] == u'.') {
        // The base's trailing separator is removed first, so ApplyParent drops a component and not
        // just a separator. Base "C:\a\" with "..\b" gives "C:\a", then "C:", then "C:\b".
        takeBaseSeparator();
        ApplyParent(out);
      } else {
        appendComponent(component, length);
      }
      length = 0;
      continue;
    }
    // Component buffer holds 1535 characters; a longer component fails the whole call.
    if (length >= 1535) return fail();
    component[length++] = c;
  }
  return 0;
}

// The size comes from seeking to the end and telling, then rewinding. storage is called once with
// that size and returns the destination. Returns true only when every byte was read.
bool ReadWholeFile(const char16_t* path, const std::function<void*(std::uint64_t size)>& storage) {
  FileHandle f = g_live.open(path, 0, 1, 0);
  if (!f) return false;
  std::int64_t length = -1;
  if (g_live.seek(f, 0, 2) == 0) length = g_live.tell(f);
  bool ok = length >= 0 && g_live.seek(f, 0, 0) == 0;
  // When length is -1, ok is already false, so the wrapped value is never used.
  const auto bytes = static_cast<std::uint64_t>(length);
  if (ok && bytes > kMaxWholeFileBytes) {
    KitLog(("file layer: " + core::Utf16ToUtf8(path) + " holds " + std::to_string(bytes) +
            " bytes, more than the " + std::to_string(kMaxWholeFileBytes) + " a file read whole may hold\n")
               .c_str());
    ok = false;
  }
  auto* block = ok ? static_cast<std::uint8_t*>(storage(bytes)) : nullptr;
  // A null block is allowed only for an empty file.
  if (ok && !block && bytes > 0) ok = false;
  std::uint64_t done = 0;
  while (ok && done < bytes) {
    std::uint64_t chunk = bytes - done;
    // Reads at most 0x40000000 bytes per call, so the count fits the 32-bit read argument.
    if (chunk > 0x40000000u) chunk = 0x40000000u;
    std::uint32_t got = g_live.read(block + done, 1, static_cast<std::uint32_t>(chunk), f);
    // A read that returns 0 stops the loop. done is then below bytes, and the result is false.
    if (got == 0) break;
    done += got;
  }
  g_live.close(f);
  return ok && done == bytes;
}

// Returns a KitAlloc block owned by the caller, to be released with KitFree. *size is nonzero only
// on success.
void* LoadFileToMemory(const char16_t* path, std::size_t* size) {
  if (size) *size = 0;
  void* block = nullptr;
  std::uint64_t length = 0;
  const bool read = ReadWholeFile(path, [&](std::uint64_t bytes) {
    length = bytes;
    block = KitAlloc(static_cast<std::size_t>(bytes), kTag);
    if (!block) KitLogW(u"ファイル読み込み用のメモリの確保に失敗しました\n");
    return block;
  });
  // For an empty file this returns a block only if KitAlloc returned non-null for zero bytes.
  if (!read || !block) {
    KitFree(block);
    return nullptr;
  }
  if (size) *size = static_cast<std::size_t>(length);
  return block;
}

int InitializeFileAccess() {
  // A second call returns -1 until TerminateFileAccess runs.
  if (g_fileAccessInitialized) return -1;
  KitLogW(u"ファイルアクセス処理の初期化...");
  // The stream tables are constant; the platform part has nothing to set up.
  KitLogW(u"成功\n");
  g_fileAccessInitialized = true;
  return 0;
}

int TerminateFileAccess() {
  // Only clears the flag, so InitializeFileAccess can run again.
  g_fileAccessInitialized = false;
  return 0;
}

namespace content {

// A null string counts as empty.
std::size_t U16Length(const char16_t* s) {
  std::size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Builds a forward-slash UTF-8 path. "C:\dir\f" gives "/dir/f": the drive and the separators after
// it are replaced by a single '/'. "\\srv\x" gives "//srv/x". Any other path only has its
// backslashes turned into '/'.
std::string NativePathFromFull(const char16_t* fullPath) {
  std::u16string s = fullPath ? std::u16string(fullPath) : std::u16string();
  std::u16string native;
  std::size_t i = 0;
  bool hasDrive = s.size() >= 2 && s[1] == u':' &&
                  ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z'));
  if (hasDrive) {
    i = 2;
    while (i < s.size() && IsSep(s[i])) ++i;
    native = u"/";
  } else if (s.size() >= 2 && IsSep(s[0]) && IsSep(s[1])) {
    native = u"//";
    i = 2;
  }
  for (; i < s.size(); ++i) native.push_back(s[i] == u'\\' ? u'/' : s[i]);
  return core::Utf16ToUtf8(native);
}

}  // namespace content
