// Internal declarations shared by the file layer's sources.
#pragma once

#include <cstdint>
#include <string>

#include "content/archive.h"
#include "content/file_access.h"

namespace content {

// The plain set.
FileHandle PlainOpen(const char16_t* path, std::int32_t cacheFlag, std::int32_t third,
                     std::int32_t asyncFlag);
int PlainClose(FileHandle file);
std::int64_t PlainTell(FileHandle file);
int PlainSeek(FileHandle file, std::int64_t offset, int origin);
std::uint32_t PlainRead(void* buffer, std::uint32_t itemSize, std::uint32_t count, FileHandle file);
int PlainEof(FileHandle file);
int PlainIdleCheck(FileHandle file);
int PlainChangeDirectory(const char16_t* path);
int PlainGetDirectory(char16_t* buffer);
int PlainGetDirectoryWithSize(char16_t* buffer, std::size_t bufferBytes);
FindHandle PlainFindFirst(const char16_t* pattern, FileInfo* info);
int PlainFindNext(FindHandle find, FileInfo* info);
int PlainFindClose(FindHandle find);

// Plain-set extras for the archive reader.
// A second handle on the same open file, with its own position and eof flag.
FileHandle PlainShare(FileHandle file);
// The size of a plain file in bytes.
std::int64_t PlainSize(FileHandle file);
// Reads up to bytes at an absolute offset without touching the position.
std::uint64_t PlainReadAt(FileHandle file, void* buffer, std::uint64_t bytes, std::uint64_t offset);
// A byte read of up to `bytes` at the handle's position (no 32-bit limit).
std::uint64_t PlainReadBytes(FileHandle file, void* buffer, std::uint64_t bytes);

// What the last component of a path must be.
enum class PathKind { kAny, kFile, kDirectory };
// The native path of an existing object whose path components equal those of
// `native` regardless of ASCII case: the exact path when it exists, else, at
// each component, the exact name when the folder holds it, else the first in
// byte order of the names that differ from it only in case. Folder listings
// are kept between calls (see path_case.cpp). False when there is none;
// folderFound (when given) then tells whether the folder that would hold it
// exists.
bool FindPathIgnoringCase(const std::string& native, PathKind kind, std::string* found,
                          bool* folderFound = nullptr);

// dest = src XOR key at key position `position` (dest may equal src).
void CopyWithArchiveKey(void* dest, const void* src, std::uint64_t size, std::int64_t position,
                        const ArchiveKey* key);

// The archive-aware set.
FileHandle ArchiveSetOpen(const char16_t* path, std::int32_t cacheFlag, std::int32_t third,
                          std::int32_t asyncFlag);
int ArchiveSetClose(FileHandle file);
std::int64_t ArchiveSetTell(FileHandle file);
int ArchiveSetSeek(FileHandle file, std::int64_t offset, int origin);
std::uint32_t ArchiveSetRead(void* buffer, std::uint32_t itemSize, std::uint32_t count,
                             FileHandle file);
int ArchiveSetEof(FileHandle file);
int ArchiveSetIdleCheck(FileHandle file);
int ArchiveSetChangeDirectory(const char16_t* path);
int ArchiveSetGetDirectory(char16_t* buffer);
int ArchiveSetGetDirectoryWithSize(char16_t* buffer, std::size_t bufferBytes);
FindHandle ArchiveSetFindFirst(const char16_t* pattern, FileInfo* info);
int ArchiveSetFindNext(FindHandle find, FileInfo* info);
int ArchiveSetFindClose(FindHandle find);

// The process's current directory in the drive-and-backslash form, written
// into buffer (at most bufferUnits units with the terminator). 0 / -1.
int CurrentDirectoryUtf16(char16_t* buffer, std::size_t bufferUnits);
// Sets the process's current directory; true on success.
bool SetCurrentDirectoryUtf16(const char16_t* path);

// Length of a zero-terminated UTF-16 string.
std::size_t U16Length(const char16_t* s);

// Local date of a Windows file time / a POSIX time.
FileDate FileDateFromFileTime(std::uint64_t fileTime);
FileDate FileDateFromUnix(std::int64_t seconds);

}  // namespace content
