// Temporary: the archive-aware set forwards to the plain set.
#include "layer_internal.h"

namespace content {
FileHandle ArchiveSetOpen(const char16_t* p, std::int32_t c, std::int32_t t, std::int32_t a) { return PlainOpen(p, c, t, a); }
int ArchiveSetClose(FileHandle f) { return PlainClose(f); }
std::int64_t ArchiveSetTell(FileHandle f) { return PlainTell(f); }
int ArchiveSetSeek(FileHandle f, std::int64_t o, int r) { return PlainSeek(f, o, r); }
std::uint32_t ArchiveSetRead(void* b, std::uint32_t s, std::uint32_t c, FileHandle f) { return PlainRead(b, s, c, f); }
int ArchiveSetEof(FileHandle f) { return PlainEof(f); }
int ArchiveSetIdleCheck(FileHandle f) { return PlainIdleCheck(f); }
int ArchiveSetChangeDirectory(const char16_t* p) { SetCurrentDirectoryUtf16(p); return 0; }
int ArchiveSetGetDirectory(char16_t* b) { CurrentDirectoryUtf16(b, 1536); return 0; }
int ArchiveSetGetDirectoryWithSize(char16_t* b, std::size_t n) { CurrentDirectoryUtf16(b, n / 2); return 0; }
FindHandle ArchiveSetFindFirst(const char16_t* p, FileInfo* i) { return PlainFindFirst(p, i); }
int ArchiveSetFindNext(FindHandle f, FileInfo* i) { return PlainFindNext(f, i); }
int ArchiveSetFindClose(FindHandle f) { return PlainFindClose(f); }
}  // namespace content

int SetArchiveExtension(const char*) { return 0; }
int SetArchiveKeyString(const char*) { return 0; }
int InitializeArchiveLayer() { return 0; }
int TerminateArchiveLayer() { return 0; }
int ReleaseUnreferencedArchives() { return 0; }
