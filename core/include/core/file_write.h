// The one way the program writes, replaces and removes its files. What
// lies in the game folder may be anything a player or another program left
// there: a pipe (whose open for writing waits for a reader, and whose
// writes wait for the reader to take them), a device, a folder. Only
// regular files are written, replaced or removed; anything else at the
// path fails as a file that cannot be written does, at once, and is left
// as it is.
#pragma once

#include <cstdio>

namespace core {

// Whether something other than a regular file (a pipe, a device, a folder)
// is at `path`: false when nothing is there. `followLink`: a link is taken
// as what it leads to, else as itself.
bool OtherThanAFileIsAt(const char* path, bool followLink);

// Opens `path` for writing without waiting, creating a regular file when
// nothing is there; with `append` writes go to its end, otherwise it is
// emptied first. Returns the descriptor, or -1 (errno set; ENXIO for a pipe
// or a device) when the path names something other than a regular file or
// cannot be opened.
int OpenFileForWriting(const char* path, bool append);
// The same as a stdio stream (binary), or nullptr.
std::FILE* OpenFileStreamForWriting(const char* path, bool append);

// rename(from, to), but only over nothing or a regular file: anything else
// at `to` is left and the call fails (errno EEXIST). True on success.
bool ReplaceFile(const char* from, const char* to);

// Removes `path` when it is a regular file. False when it is not removed:
// nothing was there (errno ENOENT), something else is (EPERM), or the
// removal failed.
bool RemoveFile(const char* path);

}  // namespace core
