// The file layer: the replaceable table of file operations through which the
// kit opens every content file, the stream tables its decoders read through,
// memory streams, and full-path construction.
//
// Paths handed to the file table are zero-terminated UTF-16. Full paths use
// the drive-and-backslash form ("C:\G\01\x.png", "\\server\share\x").
//
// POSIX mapping. This host has no drives: the POSIX root "/" is presented as
// the drive "Z:" (kPosixRootDrive). The current directory /home/u/g reads as
// "Z:\home\u\g" through the get-directory slots, so relative paths, "..",
// a leading separator ("\data" -> "Z:\data") and drive-relative forms all
// keep their usual meaning. The plain set's back end turns a full path into a
// native UTF-8 path like this:
//   - a leading drive "X:" (any one letter) stands for the POSIX root, so
//     "Z:\home\u\g\x.png" and "C:\home\u\g\x.png" both open /home/u/g/x.png,
//     and "Z:" alone or "Z:name" are "/" and "/name";
//   - a leading "\\server\share" becomes "//server/share";
//   - a path without a drive keeps its form (relative to the process's
//     current directory, or absolute when it starts with a separator);
//   - every backslash becomes a slash.
// The plain set opens that path as it is; when it does not exist, each of its
// components is matched regardless of ASCII case, the exact-case name winning
// (and among names that differ only in case, the first in byte order), as on
// the file systems content is authored on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A file handle: an opaque pointer-sized value, 0 when an open failed.
using FileHandle = std::uintptr_t;
// A find handle: an opaque pointer-sized value, -1 on failure.
using FindHandle = std::intptr_t;
// The handle a stream operation works on: a file handle of the live table or
// a MemoryStream pointer.
using StreamHandle = std::uintptr_t;

constexpr FindHandle kInvalidFindHandle = -1;
constexpr char16_t kPosixRootDrive = u'Z';

// Local date and time of a file.
struct FileDate {
  std::uint32_t year;
  std::uint32_t month;
  std::uint32_t day;
  std::uint32_t hour;
  std::uint32_t minute;
  std::uint32_t second;
};

// What find first and find next fill.
struct FileInfo {
  char16_t name[260];
  std::int32_t isDirectory;  // 1 directory, 0 file
  std::int64_t size;
  FileDate creationTime;
  FileDate lastWriteTime;
};

// The same in the kit's multibyte code (code page 932 here).
struct FileInfoChar {
  char name[260];
  std::int32_t isDirectory;
  std::int64_t size;
  FileDate creationTime;
  FileDate lastWriteTime;
};

// The 13 file operations, in slot order.
struct FileAccessFunctions {
  FileHandle (*open)(const char16_t* path, std::int32_t cacheFlag, std::int32_t third,
                     std::int32_t asyncFlag);
  int (*close)(FileHandle file);
  std::int64_t (*tell)(FileHandle file);
  int (*seek)(FileHandle file, std::int64_t offset, int origin);
  std::uint32_t (*read)(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                        FileHandle file);
  int (*eof)(FileHandle file);
  int (*idleCheck)(FileHandle file);
  int (*changeDirectory)(const char16_t* path);
  int (*getDirectory)(char16_t* buffer);
  int (*getDirectoryWithSize)(char16_t* buffer, std::size_t bufferBytes);
  FindHandle (*findFirst)(const char16_t* pattern, FileInfo* info);
  int (*findNext)(FindHandle find, FileInfo* info);
  int (*findClose)(FindHandle find);
};

// The same table with paths and find results in the kit's multibyte code.
struct FileAccessFunctionsChar {
  FileHandle (*open)(const char* path, std::int32_t cacheFlag, std::int32_t third,
                     std::int32_t asyncFlag);
  int (*close)(FileHandle file);
  std::int64_t (*tell)(FileHandle file);
  int (*seek)(FileHandle file, std::int64_t offset, int origin);
  std::uint32_t (*read)(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                        FileHandle file);
  int (*eof)(FileHandle file);
  int (*idleCheck)(FileHandle file);
  int (*changeDirectory)(const char* path);
  int (*getDirectory)(char* buffer);
  int (*getDirectoryWithSize)(char* buffer, std::size_t bufferBytes);
  FindHandle (*findFirst)(const char* pattern, FileInfoChar* info);
  int (*findNext)(FindHandle find, FileInfoChar* info);
  int (*findClose)(FindHandle find);
};

// The 6 stream operations, in slot order. eof returns nonzero at the end.
struct StreamFunctions {
  std::int64_t (*tell)(StreamHandle stream);
  int (*seek)(StreamHandle stream, std::int64_t offset, int origin);
  std::uint32_t (*read)(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                        StreamHandle stream);
  int (*eof)(StreamHandle stream);
  int (*idleCheck)(StreamHandle stream);
  int (*close)(StreamHandle stream);
};

// What a decoder receives: the six stream operations followed by the handle.
struct StreamSource {
  StreamFunctions functions;
  StreamHandle handle;
};

// A read position over a caller's block (the stream does not own the data).
struct MemoryStream {
  const void* data;
  std::uint32_t size;
  std::uint32_t position;
  std::uint32_t eofFlag;  // 1 after a read found nothing left
};

inline StreamHandle ToStreamHandle(MemoryStream* stream) {
  return reinterpret_cast<StreamHandle>(stream);
}
inline StreamSource MakeStreamSource(const StreamFunctions* functions, StreamHandle handle) {
  return StreamSource{*functions, handle};
}

// --- Installing sets -------------------------------------------------------
// The live table (archive-aware set by default).
FileAccessFunctions* GetFileAccessFunctions();
// Copies a table into the live table; null installs the default set for the
// archives-off flag. Returns 0.
int SetFileAccessFunctions(const FileAccessFunctions* table);
// Installs multibyte operations behind converting wrappers; null as above.
int SetFileAccessFunctionsChar(const FileAccessFunctionsChar* table);
// 1 when the live table holds the default set for the current flag.
int IsDefaultFileAccessFunctions();
// use 0 turns archives off (plain set becomes the default), else on.
int SetUseArchive(int use);

// The plain set (ordinary files) and the archive-aware set.
const FileAccessFunctions* GetPlainFileAccessFunctions();
const FileAccessFunctions* GetArchiveFileAccessFunctions();

// --- Streams ----------------------------------------------------------------
FileHandle OpenFileStream(const char16_t* path, std::int32_t cacheFlag, std::int32_t third,
                          std::int32_t asyncFlag);
int CloseFileStream(StreamHandle file);
std::int64_t TellFileStream(StreamHandle file);
int SeekFileStream(StreamHandle file, std::int64_t offset, int origin);
std::uint32_t ReadFileStream(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                             StreamHandle file);
int EofFileStream(StreamHandle file);
int IsFileStreamIdle(StreamHandle file);

const StreamFunctions* GetFileStreamFunctions();
const StreamFunctions* GetMemoryStreamFunctions();

// A new memory stream over data (not copied), or null without memory.
MemoryStream* CreateMemoryStream(const void* data, std::uint32_t size);
// Frees the record (not the data); 0. The memory stream table's close.
int CloseMemoryStream(StreamHandle stream);

// --- Directories and paths ---------------------------------------------------
int ChangeDirectoryThroughTable(const char16_t* path);
int GetDirectoryThroughTable(char16_t* buffer, std::size_t bufferBytes);

// Writes the full path of `path` (relative to `base`, or to the current
// directory when base is null) into dest, at most destBytes bytes with the
// terminator. 0; -1 (and an empty dest) when a component is longer than 1535
// UTF-16 units.
int MakeFullPath(const char16_t* path, char16_t* dest, std::size_t destBytes,
                 const char16_t* base);

// The most the file layer holds in memory for one file: a file read whole
// (LoadFileToMemory, the kit's pictures and sounds) and a packed file of an
// archive, which is unpacked whole when it is opened (as is an archive's
// table block). Whatever states a larger size is refused before anything of
// it is read or allocated. 256 MiB: far above any file the game reads whole,
// which are a few megabytes at most.
inline constexpr std::uint64_t kMaxWholeFileBytes = std::uint64_t{256} << 20;

// Reads a whole file through the live table. `storage` is called once with
// the file's size and gives where its bytes go (null when no memory is left;
// a file of 0 bytes needs none). False when the file cannot be opened,
// measured or read whole, when storage gives nothing, or when the file is
// larger than kMaxWholeFileBytes: such a file is refused before anything of
// it is read (a log line says so) and storage is not called.
bool ReadWholeFile(const char16_t* path, const std::function<void*(std::uint64_t size)>& storage);

// Reads a whole file (ReadWholeFile) into a block from KitAlloc (the caller
// frees it with KitFree). Null when the file cannot be opened or read, is
// larger than kMaxWholeFileBytes or no memory is left; *size receives the
// byte count (the block is never null for an empty file).
void* LoadFileToMemory(const char16_t* path, std::size_t* size);

// The window set-up's step: fills the stream tables. -1 when already done.
int InitializeFileAccess();
// Clears the set-up flag again so that the kit can be started once more.
int TerminateFileAccess();

namespace content {
// Turns a full path (as MakeFullPath writes it) into the native UTF-8 path
// the plain set opens (see the POSIX mapping above).
std::string NativePathFromFull(const char16_t* fullPath);
// How often the listing of a folder (an absolute native path) has been read
// to find a name whatever its case; an observation point for tests.
long FolderListingReads(const std::string& nativeFolder);
// True when a listing of the folder read now would be kept for later lookups:
// the folder's last change lies further back than its time stamps can tell a
// later change apart (a few hundredths of a second where they count
// nanoseconds). Tests and the fuzz harness wait for it before they rely on
// kept listings.
bool FolderListingWouldBeKept(const std::string& nativeFolder);
// The native path of an existing file whose path components equal those of
// `nativePath` (UTF-8, relative to the working directory or absolute)
// regardless of ASCII case, for content the game opens itself (route
// scripts): the exact path when it exists, else the names found by the same
// rules as the file layer's. False when there is none.
bool FindFileIgnoringCase(const std::string& nativePath, std::string* found);
}  // namespace content
