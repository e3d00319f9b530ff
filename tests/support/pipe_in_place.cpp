#include "pipe_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace pipe_fixture {

namespace {

// Reads what `fd` has now without waiting; the count read.
std::size_t DrainNow(int fd) {
  std::size_t total = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      total += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return total;   // empty (EAGAIN), no writer left (0) or an error
  }
}

}  // namespace

PipeInPlace::PipeInPlace(const std::filesystem::path& file, Holder holder) : file_(file) {
  if (mkfifo(file_.c_str(), 0600) != 0) return;
  struct stat st {};
  if (lstat(file_.c_str(), &st) != 0) return;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  // Neither open waits: one for reading without waiting never does, and one
  // for reading and writing holds both ends itself.
  if (holder == kReader) held_ = open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (holder == kWriter) held_ = open(file_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (holder != kNothing && held_ < 0) return;
  made_ = true;
  watchdog_ = std::thread([this] { Watch(); });
}

PipeInPlace::~PipeInPlace() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
  if (held_ >= 0) close(held_);
}

void PipeInPlace::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_.wait_for(lock, std::chrono::milliseconds(kRescueAfterMs), [this] { return stopping_; }))
    return;
  rescued_ = true;
  // A reading end lets a program waiting in its open for writing go on; a
  // writing end opened and let go, one waiting in its open for reading, which
  // then reads the end of the pipe, as it does once the test's own end is
  // gone. Draining lets its writes end. The pipe may be gone by now.
  const int fd = open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) close(writer);
  if (held_ >= 0) {
    drained_ += DrainNow(held_);
    close(held_);
    held_ = -1;
  }
  while (!stopping_) {
    lock.unlock();
    if (fd >= 0) drained_ += DrainNow(fd);
    lock.lock();
    stop_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; });
  }
  if (fd >= 0) close(fd);
}

bool PipeInPlace::StillThere() const {
  struct stat st {};
  return made_ && lstat(file_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && st.st_dev == device_ &&
         st.st_ino == inode_;
}

std::size_t PipeInPlace::BytesThrough() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_ >= 0) drained_ += DrainNow(held_);
  return drained_;
}

}  // namespace pipe_fixture
