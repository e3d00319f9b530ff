#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace core {

namespace {

// The error of a path that names something other than a regular file.
int NotRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ENXIO; }

}  // namespace

bool OtherThanAFileIsAt(const char* path, bool followLink) {
  struct stat st {};
  if (path == nullptr) return false;
  const int rc = followLink ? ::stat(path, &st) : ::lstat(path, &st);
  return rc == 0 && !S_ISREG(st.st_mode);
}

int OpenFileForWriting(const char* path, bool append) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return -1;
  }
  // What is there already is looked at first, so that a device is never
  // opened at all.
  struct stat st {};
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = NotRegularError(st.st_mode);
    return -1;
  }
  // Something may take its place meanwhile: the open itself does not wait
  // (a pipe without a reader fails with ENXIO), and it is checked again.
  // Nothing is emptied before the check.
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0);
  const int fd = ::open(path, flags, 0666);
  if (fd < 0) return -1;
  struct stat opened {};
  const bool known = ::fstat(fd, &opened) == 0;
  if (!known || !S_ISREG(opened.st_mode)) {
    const int error = known ? NotRegularError(opened.st_mode) : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  // A regular file: its writes never wait; the descriptor is made a plain one.
  if ((!append && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::FILE* OpenFileStreamForWriting(const char* path, bool append) {
  const int fd = OpenFileForWriting(path, append);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, append ? "ab" : "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

bool ReplaceFile(const char* from, const char* to) {
  if (OtherThanAFileIsAt(to, false)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from, to) == 0;
}

bool RemoveFile(const char* path) {
  if (OtherThanAFileIsAt(path, false)) {
    errno = EPERM;
    return false;
  }
  return ::unlink(path) == 0;
}

}  // namespace core
