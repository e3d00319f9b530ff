// Archives: the folder-to-archive mapping with its open-file table and
// archive cache (the archive-aware file set), the archive reader, and the
// scrambling and LZ packing of archive data.
//
// An archive file stands for the folder of the same name beside it: the
// folder 01 is served by 01.<extension> ("ARC" until an extension is set).
// Names inside archives are matched upper-cased (a-z only). On this host the
// archive file is looked for with the folder path in the caller's case first;
// when that file does not exist, every component of its path is matched
// regardless of ASCII case, the exact-case name winning (see the plain set).
// The cache knows an archive by the file found, and the last hit by the folder
// as the request named it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "content/file_access.h"

// --- Scrambling and LZ ---------------------------------------------------------

// The 12-byte key of an open archive.
struct ArchiveKey {
  std::uint8_t bytes[12];
};

constexpr int kArchiveKeyLength = 12;

// Makes the key from a key string in the kit's multibyte code (null or empty:
// no key string).
void MakeArchiveKey(const char* keyString, ArchiveKey* key);
// The key used when an archive's magic does not match under its made key.
void MakeFallbackArchiveKey(ArchiveKey* key);
// XORs data in place with the key, data[i] pairing with key byte
// (position + i) mod 12; scrambles and unscrambles alike.
void ApplyArchiveKey(void* data, std::uint64_t size, std::int64_t position, const ArchiveKey* key);
// Reads size bytes with one plain-set read and unscrambles them at key
// position `position` (-1: the file's current position). Bytes the file does
// not hold are left zero. Returns the number of bytes read.
std::uint64_t ReadArchiveBytes(void* dest, std::uint64_t size, FileHandle plainFile,
                               const ArchiveKey* key, std::int64_t position);

// An LZ block: u32 unpacked size, u32 packed size (whole block, header
// included), escape byte, codes. The block must hold its packed size bytes
// (at least the 9 header bytes), and dest the unpacked size bytes.
// Returns the unpacked size; with a null dest nothing is decoded.
std::uint32_t DecodeLzBlock(const void* block, void* dest);

constexpr std::uint32_t kLzHeaderSize = 9;

// --- Archive format ------------------------------------------------------------

constexpr std::uint16_t kArchiveMagic = 0x5844;
constexpr int kArchiveMaxVersion = 6;

struct ArchiveHeader {
  std::uint16_t magic;
  std::uint16_t version;
  std::uint32_t tableBlockSize;
  std::uint64_t dataStart;
  std::uint64_t tableBlockStart;
  std::uint64_t fileTableOffset;
  std::uint64_t directoryTableOffset;
  std::uint64_t codePage;  // as stored (0 when the version has no field)
};

// One open archive. Offsets of entries are byte offsets into the table block.
struct Archive {
  std::uint32_t formatFlag;  // 1 versions 0-5, 0 version 6
  ArchiveHeader header;
  std::uint32_t codePage;
  FileHandle archiveFile;  // plain-set handle (archives opened from a file)
  std::uint8_t* image;     // archive image (archives in memory)
  std::uint8_t* tableBlock;
  std::uint64_t tableBlockSize;
  std::uint64_t fileTable;       // offsets into the table block
  std::uint64_t rootDirectory;
  std::uint64_t nameTable;
  std::uint64_t currentDirectory;
  char16_t path[1024];
  ArchiveKey key;
  std::uint32_t memoryFlag;
  std::uint32_t imageFromCaller;
  std::uint64_t imageSize;
  std::uint32_t copyFlag;
  std::uint32_t readOnlyFlag;
  std::uint8_t* callerImage;
  std::uint32_t loadPending;
  FileHandle loadFile;
  std::uint64_t archiveFileSize;  // size of the archive file (file archives)
};

// A file entry as read from the file table (all versions widened).
struct ArchiveFileEntry {
  std::uint64_t offset;  // of the entry in the table block
  std::uint64_t nameOffset;
  std::uint64_t attributes;
  std::uint64_t creationTime;
  std::uint64_t lastAccessTime;
  std::uint64_t lastWriteTime;
  std::uint64_t dataOffset;
  std::uint64_t size;
  std::uint64_t packedSize;  // all bits set: stored
  bool IsDirectory() const { return (attributes & 0x10) != 0; }
};

// One file open inside an archive.
struct ArchiveFile {
  Archive* archive;
  ArchiveFileEntry entry;
  std::uint8_t* unpackedData;  // packed files: the whole content
  std::uint8_t* packedBuffer;
  FileHandle ownFile;  // own plain-set handle on the archive file
  std::uint32_t eofFlag;
  std::uint64_t position;
  std::uint32_t asyncFlag;
  std::uint32_t pendingState;
  std::uint64_t dataPosition;  // archive-file offset after the last read
  void* pendingBuffer;
  std::uint64_t pendingSize;
};

// The search form of one path component.
struct NameSearchKey {
  std::uint8_t name[1024];
  std::uint16_t parity;
  std::uint16_t length;  // in 4-byte units; 0 matches nothing
};

// One search inside an archive.
struct ArchiveFind {
  Archive* archive;
  std::uint8_t pattern[1536];
  std::uint64_t directory;  // directory-table offset
  std::uint32_t nextIndex;
};

int OpenArchiveFromFile(Archive* archive, const char16_t* path, const char* keyString);
int CloseArchiveObject(Archive* archive);
int ClearArchiveObject(Archive* archive);

int OpenFileInArchive(ArchiveFile* file, Archive* archive, const char* name, int asyncFlag);
std::uint64_t ReadFileInArchive(ArchiveFile* file, void* buffer, std::uint64_t bytes);
int SeekFileInArchive(ArchiveFile* file, std::int64_t offset, int origin);
std::uint64_t TellFileInArchive(ArchiveFile* file);
int EofFileInArchive(ArchiveFile* file);
int IsFileInArchiveReady(ArchiveFile* file);
int CloseFileInArchive(ArchiveFile* file);

ArchiveFind* FindFirstInArchive(Archive* archive, const char* patternPath, FileInfo* info);
int FindNextInArchive(ArchiveFind* find, FileInfo* info);
void CloseArchiveFind(ArchiveFind* find);

int ChangeArchiveDirectory(Archive* archive, const char* path, int restore, NameSearchKey* keyOut);
int FindArchiveDirectory(Archive* archive, const NameSearchKey* key);
// The file entry for a path in the archive's code page; false when not found.
bool FindArchiveFileEntryNew(Archive* archive, const char* path, ArchiveFileEntry* entry);
bool FindArchiveFileEntryOld(Archive* archive, const char* path, ArchiveFileEntry* entry);
void MakeNameSearchKey(const Archive* archive, NameSearchKey* key, const char* component,
                       std::size_t* componentBytes);
// Wildcard match of an upper-cased name against an upper-cased pattern.
bool MatchWildcard(const Archive* archive, const char* name, const char* pattern);

int OpenArchiveFromMemory(Archive* archive, void* image, std::uint64_t size, int copyFlag,
                          int readOnlyFlag, const char* keyString, const char16_t* path);
int OpenArchiveIntoMemory(Archive* archive, const char16_t* path, const char* keyString,
                          int asyncFlag);
void* GetArchiveMemoryImage(Archive* archive);
int GetArchiveFileLocation(Archive* archive, int nameCodePage, const void* name,
                           std::uint64_t* position, std::uint64_t* size);

// Converts text between code pages, including the archive code pages
// (932, 936, 949, 950, 1200, 1201, 1252, 65001, 32764, 32766, 32767).
int ConvertArchiveText(int srcCodePage, const void* src, int dstCodePage, void* dst,
                       std::size_t dstBytes);

// --- Folder-to-archive mapping ---------------------------------------------------

constexpr int kMaxOpenFiles = 32768;
constexpr int kMaxCachedArchives = 4096;
constexpr FileHandle kArchiveHandleBits = 0xF0000000u;

int SetArchiveExtension(const char* extension);
int SetArchiveKeyString(const char* keyString);
int InitializeArchiveLayer();
int TerminateArchiveLayer();
int ReleaseUnreferencedArchives();
// 0 when an archive stands for a folder of path (its reference count raised,
// the rest of the path in the archive's code page in nameOut); -1 otherwise.
int FindArchiveForPath(const char16_t* path, int* indexOut, char* nameOut,
                       std::size_t nameBytes);
// The cache index of the archive (its reference count raised), or -1.
// openPath is the path in the caller's case used to open the file (null:
// archivePath itself).
int OpenArchiveCached(const char16_t* archivePath, int hint, const char16_t* openPath);

namespace content {
// Observation points for tests and diagnostics.
int OpenFileCount();
int CachedArchiveCount();
int ArchiveReferenceCount(int index);   // -1 for an empty slot
const Archive* CachedArchive(int index);
// How many archive files the folder walks have tried to open so far.
long ArchiveOpenAttempts();
}  // namespace content
