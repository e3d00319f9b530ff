// The plain set of file operations over the host's files (POSIX).
//
// Each handle keeps its own position and reads with pread, so handles that
// share one open file (PlainShare) never disturb each other. The cache and
// async flags are kept but reading is always synchronous, so every handle is
// idle at once. A path that does not exist as given is looked for whatever the
// case of its components (path_case.cpp), as content authors name their files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "core/alloc.h"
#include "core/codepage.h"
#include "layer_internal.h"

namespace content {
namespace {

constexpr const char* kTag = "KitFile";

// One open descriptor shared by a handle from PlainOpen and every copy made from it by PlainShare.
// `references` counts those handles, and the last PlainClose closes the descriptor.
struct SharedDescriptor {
  int fd;
  std::atomic<int> references;
};

// Per-handle state. `position` stays within [0, size]. `size` is taken once, when the file is
// opened. `eofFlag` is set only by a read that finds nothing left, and a seek clears it.
struct PlainFile {
  std::uint32_t eofFlag;
  std::int64_t position;
  std::int64_t size;
  std::uint32_t asyncFlag;
  SharedDescriptor* shared;
};

struct PlainFind {
  DIR* dir;
  // The prefix joined to each entry name so the entry can be stat'ed.
  std::string directory;  // native, with a trailing slash (empty: current)
  std::u16string pattern;
};

PlainFile* AsFile(FileHandle h) { return reinterpret_cast<PlainFile*>(h); }
PlainFind* AsFind(FindHandle h) { return reinterpret_cast<PlainFind*>(h); }

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// Only a–z are folded, so letters outside ASCII must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

// '*' and '?' over UTF-16 units, ignoring ASCII case, with backtracking.
bool MatchPattern(const char16_t* name, const char16_t* pattern) {
  const char16_t* starP = nullptr;
  const char16_t* starN = nullptr;
  // Example: the name "AB.PNG" against "a*.png": 'a' matches 'A', then '*' records ".png" and
  // "B.PNG"; '.' fails against 'B', so the star takes 'B' and ".PNG" then matches ".png".
  while (*name) {
    if (*pattern == u'*') {
      starP = ++pattern;
      starN = name;
    } else if (*pattern == u'?' || (*pattern && FoldAscii(*pattern) == FoldAscii(*name))) {
      ++pattern;
      ++name;
    } else if (starP) {
      pattern = starP;
      name = ++starN;
    } else {
      return false;
    }
  }
  while (*pattern == u'*') ++pattern;
  return *pattern == 0;
}

void FillInfo(const std::string& nativePath, const char* name, FileInfo* info) {
  if (!info) return;
  std::memset(info, 0, sizeof(*info));
  std::u16string wide = core::Utf8ToUtf16(name);
  // At most 259 units are copied, which leaves index 259 for the terminator; longer names are cut.
  std::size_t n = wide.size() < 259 ? wide.size() : 259;
  std::memcpy(info->name, wide.data(), n * sizeof(char16_t));
  info->name[n] = 0;
  struct stat st {};
  // stat follows links. If it fails, everything but the name stays zero.
  if (::stat(nativePath.c_str(), &st) == 0) {
    info->isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
    info->size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    // The host keeps no reliable creation time; the last change stands in.
    info->creationTime = FileDateFromUnix(st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime);
    info->lastWriteTime = FileDateFromUnix(st.st_mtime);
  }
}

// Advances the search to the next matching entry; fills info. false at the end.
bool NextMatch(PlainFind* f, FileInfo* info) {
  // readdir also returns "." and "..", which "*" matches. info is written only for a matching
  // entry.
  while (dirent* e = ::readdir(f->dir)) {
    std::u16string wide = core::Utf8ToUtf16(e->d_name);
    if (!MatchPattern(wide.c_str(), f->pattern.c_str())) continue;
    // When the prefix is empty, the bare name is stat'ed against the current directory, which is
    // the "." that was opened.
    FillInfo(f->directory + e->d_name, e->d_name, info);
    return true;
  }
  return false;
}

}  // namespace

// The third argument and cacheFlag are not used. The function returns 0 for a null or empty path
// and for any failure.
FileHandle PlainOpen(const char16_t* path, std::int32_t cacheFlag, std::int32_t /*third*/,
                     std::int32_t asyncFlag) {
  if (!path || !path[0]) return 0;
  // calloc leaves position and eofFlag at zero.
  auto* f = static_cast<PlainFile*>(KitCalloc(sizeof(PlainFile), kTag));
  if (!f) return 0;
  f->asyncFlag = static_cast<std::uint32_t>(asyncFlag);
  std::string native = NativePathFromFull(path);
  // Without waiting: a plain open of a pipe waits for a program to write to
  // it. A pipe has no size, so nothing of it is read.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(native.c_str(), kFlags);
  // Content names its files whatever their case.
  std::string found;
  // The case-blind lookup is tried only when a component is missing. Other errors, such as EACCES,
  // fail at once.
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) &&
      FindPathIgnoringCase(native, PathKind::kFile, &found))
    fd = ::open(found.c_str(), kFlags);
  struct stat st {};
  // Directories are refused. The type comes from fstat on the descriptor that was actually opened.
  if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    KitFree(f);
    return 0;
  }
  auto* shared = static_cast<SharedDescriptor*>(KitAlloc(sizeof(SharedDescriptor), kTag));
  if (!shared) {
    ::close(fd);
    KitFree(f);
    return 0;
  }
  shared->fd = fd;
  // KitAlloc returns raw memory, so the atomic counter is constructed in place.
  new (&shared->references) std::atomic<int>(1);
  f->shared = shared;
  // The size is fixed here; growth of the file after the open is not seen.
  f->size = static_cast<std::int64_t>(st.st_size);
  return reinterpret_cast<FileHandle>(f);
}

// The new handle starts at position 0 with eofFlag and asyncFlag clear. It shares only the
// descriptor and the size, not the position of `file`.
FileHandle PlainShare(FileHandle file) {
  PlainFile* from = AsFile(file);
  if (!from) return 0;
  auto* f = static_cast<PlainFile*>(KitCalloc(sizeof(PlainFile), kTag));
  if (!f) return 0;
  f->size = from->size;
  f->shared = from->shared;
  // The count is raised before the handle is returned, so closing `file` first leaves the
  // descriptor open for this handle.
  f->shared->references.fetch_add(1);
  return reinterpret_cast<FileHandle>(f);
}

int PlainClose(FileHandle file) {
  PlainFile* f = AsFile(file);
  if (!f) return -1;
  // fetch_sub returns the count from before the decrement, so 1 means this was the last handle.
  if (f->shared->references.fetch_sub(1) == 1) {
    ::close(f->shared->fd);
    KitFree(f->shared);
  }
  KitFree(f);
  return 0;
}

std::int64_t PlainTell(FileHandle file) {
  PlainFile* f = AsFile(file);
  return f ? f->position : -1;
}

std::int64_t PlainSize(FileHandle file) {
  PlainFile* f = AsFile(file);
  return f ? f->size : -1;
}

// Origin 0 counts from the start, 1 from the position and 2 from the end. Example: with size 100
// and position 40, (-50, 1) clamps to 0 and (20, 2) clamps to 100.
int PlainSeek(FileHandle file, std::int64_t offset, int origin) {
  PlainFile* f = AsFile(file);
  if (!f) return -1;
  std::int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = f->position + offset; break;
    case 2: target = f->size + offset; break;
    default: return -1;
  }
  if (target < 0) target = 0;
  if (target > f->size) target = f->size;
  f->position = target;
  f->eofFlag = 0;
  return 0;
}

// Reads at an absolute offset and leaves position and eofFlag alone. The count comes back short at
// end of file or on an error.
std::uint64_t PlainReadAt(FileHandle file, void* buffer, std::uint64_t bytes, std::uint64_t offset) {
  PlainFile* f = AsFile(file);
  if (!f) return 0;
  std::uint64_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < bytes) {
    std::uint64_t chunk = bytes - done;
    // Each pread is capped at 1 GiB.
    if (chunk > (1u << 30)) chunk = 1u << 30;
    ssize_t got = ::pread(f->shared->fd, out + done, chunk, static_cast<off_t>(offset + done));
    // An interrupted pread is retried. A zero result (end of file) or any other error ends the
    // loop.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  return done;
}

std::uint64_t PlainReadBytes(FileHandle file, void* buffer, std::uint64_t bytes) {
  PlainFile* f = AsFile(file);
  if (!f || bytes == 0) return 0;
  // End of file is flagged only when a read starts at or past the end. A short read that reaches
  // the end leaves the flag clear until the next read.
  if (f->position >= f->size) {
    f->eofFlag = 1;
    return 0;
  }
  std::uint64_t left = static_cast<std::uint64_t>(f->size - f->position);
  if (bytes > left) bytes = left;
  std::uint64_t got = PlainReadAt(file, buffer, bytes, static_cast<std::uint64_t>(f->position));
  f->position += static_cast<std::int64_t>(got);
  return got;
}

std::uint32_t PlainRead(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                        FileHandle file) {
  PlainFile* f = AsFile(file);
  // The caller gets back a count of whole items.
  if (!f || itemSize == 0) return 0;
  if (f->position >= f->size) {
    f->eofFlag = 1;
    return 0;
  }
  std::uint64_t left = static_cast<std::uint64_t>(f->size - f->position);
  std::uint64_t want = static_cast<std::uint64_t>(itemSize) * count;
  if (want > left) {
    // Example: itemSize 4, count 10 and 10 bytes left give count 2 and want 8. With fewer bytes
    // left than one item, the read returns 0 and sets eofFlag.
    count = static_cast<std::uint32_t>(left / itemSize);
    if (count == 0) {
      f->eofFlag = 1;
      return 0;
    }
    want = static_cast<std::uint64_t>(itemSize) * count;
  }
  std::uint64_t got = PlainReadAt(file, buffer, want, static_cast<std::uint64_t>(f->position));
  f->position += static_cast<std::int64_t>(got);
  // A partly read item moves the position forward but is not counted.
  return static_cast<std::uint32_t>(got / itemSize);
}

int PlainEof(FileHandle file) {
  PlainFile* f = AsFile(file);
  // eofFlag is reported as -1 and its absence as 0.
  return (f && f->eofFlag) ? -1 : 0;
}

int PlainIdleCheck(FileHandle) { return 1; }

// Writes the working directory in drive form: kPosixRootDrive, ':' and the native path with '/'
// turned into '\', so "/home/a" ends as "\home\a" after the colon.
int CurrentDirectoryUtf16(char16_t* buffer, std::size_t bufferUnits) {
  if (!buffer || bufferUnits == 0) return -1;
  buffer[0] = 0;
  char native[PATH_MAX];
  if (!::getcwd(native, sizeof(native))) return -1;
  std::u16string wide = core::Utf8ToUtf16(native);
  std::u16string full;
  full.push_back(kPosixRootDrive);
  full.push_back(u':');
  for (char16_t c : wide) full.push_back(c == u'/' ? u'\\' : c);
  // An empty conversion still gives a root, with '\' after the colon.
  if (full.size() == 2) full.push_back(u'\\');
  // The result is cut to bufferUnits - 1 units plus the terminator.
  std::size_t n = full.size() < bufferUnits - 1 ? full.size() : bufferUnits - 1;
  std::memcpy(buffer, full.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return 0;
}

bool SetCurrentDirectoryUtf16(const char16_t* path) {
  if (!path || !path[0]) return false;
  return ::chdir(NativePathFromFull(path).c_str()) == 0;
}

int PlainChangeDirectory(const char16_t* path) { return SetCurrentDirectoryUtf16(path) ? 1 : 0; }

int PlainGetDirectory(char16_t* buffer) {
  // Bounded by the layer's directory buffer size (3072 bytes).
  return CurrentDirectoryUtf16(buffer, 1536) == 0 ? 1 : 0;
}

int PlainGetDirectoryWithSize(char16_t* buffer, std::size_t bufferBytes) {
  // The byte count is halved, so an odd byte is dropped. Under 2 bytes, the function returns 0 and
  // leaves the buffer untouched.
  return CurrentDirectoryUtf16(buffer, bufferBytes / 2) == 0 ? 1 : 0;
}

FindHandle PlainFindFirst(const char16_t* pattern, FileInfo* info) {
  if (!pattern) return kInvalidFindHandle;
  std::u16string p(pattern);
  std::size_t cut = std::u16string::npos;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (IsSep(p[i]) || (p[i] == u':' && i == 1)) cut = i;
  auto* f = new (std::nothrow) PlainFind{};
  if (!f) return kInvalidFindHandle;
  std::u16string dirPart = cut == std::u16string::npos ? u"" : p.substr(0, cut + 1);
  f->pattern = cut == std::u16string::npos ? p : p.substr(cut + 1);
  // Without a directory part, "." is listed. A directory that maps to an empty native path is read
  // as "/".
  std::string nativeDir = dirPart.empty() ? std::string(".") : NativePathFromFull(dirPart.c_str());
  if (nativeDir.empty()) nativeDir.assign(1, '/');
  f->directory = dirPart.empty() ? std::string() : nativeDir;
  // The trailing '/' lets an entry name be appended straight to the prefix.
  if (!f->directory.empty() && f->directory.back() != '/') f->directory.push_back('/');
  f->dir = ::opendir(nativeDir.c_str());
  std::string found;
  if (!f->dir && (errno == ENOENT || errno == ENOTDIR) &&
      FindPathIgnoringCase(nativeDir, PathKind::kDirectory, &found)) {
    f->dir = ::opendir(found.c_str());
    // The prefix follows the path that was actually found, so later stats go to the right
    // directory.
    if (!f->directory.empty()) f->directory = found + "/";
  }
  // When nothing matches, the result is kInvalidFindHandle with nothing left open, so only a valid
  // handle needs PlainFindClose.
  if (!f->dir || !NextMatch(f, info)) {
    if (f->dir) ::closedir(f->dir);
    delete f;
    return kInvalidFindHandle;
  }
  return reinterpret_cast<FindHandle>(f);
}

int PlainFindNext(FindHandle find, FileInfo* info) {
  PlainFind* f = AsFind(find);
  if (!f || find == kInvalidFindHandle) return -1;
  return NextMatch(f, info) ? 0 : -1;
}

int PlainFindClose(FindHandle find) {
  PlainFind* f = AsFind(find);
  if (!f || find == kInvalidFindHandle) return -1;
  ::closedir(f->dir);
  delete f;
  return 0;
}

FileDate FileDateFromUnix(std::int64_t seconds) {
  FileDate d{};
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // If localtime_r fails, the date stays all zero.
  if (::localtime_r(&t, &tm)) {
    d.year = static_cast<std::uint32_t>(tm.tm_year + 1900);
    d.month = static_cast<std::uint32_t>(tm.tm_mon + 1);
    d.day = static_cast<std::uint32_t>(tm.tm_mday);
    d.hour = static_cast<std::uint32_t>(tm.tm_hour);
    d.minute = static_cast<std::uint32_t>(tm.tm_min);
    d.second = static_cast<std::uint32_t>(tm.tm_sec);
  }
  return d;
}

FileDate FileDateFromFileTime(std::uint64_t fileTime) {
  // 100 ns units since 1601-01-01.
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
  // The value is divided before the subtraction, so fractions of a second are dropped. The offset
  // is 11644473600 seconds; for example, fileTime 116444736000000000 gives 0, the Unix epoch, in
  // local time.
  std::int64_t seconds = static_cast<std::int64_t>(fileTime / 10000000ull) -
                         static_cast<std::int64_t>(kUnixEpoch / 10000000ull);
  return FileDateFromUnix(seconds);
}

}  // namespace content
