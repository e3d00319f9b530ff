// A pipe (FIFO) put where the program writes a file, as a player or another
// program may leave one in the game folder, and a watchdog for the test.
//
// An open of a pipe for writing waits for a reader, one for reading waits
// for a writer, a write into a full pipe waits for the reader to take it and
// a read waits while a writer holds the pipe open: a program that does any
// of these would hang the test for good. So, should the object still live
// after kRescueAfterMs, the watchdog opens the pipe at both ends, lets go of
// its writing end and of what the test holds, and drains the pipe until the
// object goes, which frees such a program; rescued() then says so and the
// test fails instead of hanging. A program that never waits on the pipe
// ends its work in milliseconds, far from the watchdog.
//
//   PipeInPlace pipe(dir.File("save/save00.tmp"), PipeInPlace::kNothing);
//   ... the action ...
//   EXPECT_FALSE(pipe.rescued());
//   EXPECT_TRUE(pipe.StillThere());
//   EXPECT_EQ(pipe.BytesThrough(), 0u);
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <thread>

namespace pipe_fixture {

class PipeInPlace {
 public:
  enum Holder {
    kNothing,   // nothing holds the pipe open: an open waits for the other end
    kReader,    // the test holds it open for reading and takes nothing out
    kWriter,    // the test holds it open for writing (and reading) and writes nothing
  };
  static constexpr int kRescueAfterMs = 60000;

  // Makes the pipe at `file` (its folder must exist; nothing may be there).
  PipeInPlace(const std::filesystem::path& file, Holder holder);
  ~PipeInPlace();
  PipeInPlace(const PipeInPlace&) = delete;
  PipeInPlace& operator=(const PipeInPlace&) = delete;

  bool made() const { return made_; }
  // The same pipe is still at the path: not removed, not replaced.
  bool StillThere() const;
  // Bytes that came through the pipe so far: what the test's end holds now
  // and what the watchdog drained.
  std::size_t BytesThrough();
  // Whether the watchdog had to free a program waiting on the pipe.
  bool rescued() const { return rescued_; }

 private:
  void Watch();

  std::filesystem::path file_;
  bool made_ = false;
  unsigned long long device_ = 0, inode_ = 0;
  int held_ = -1;
  std::atomic<std::size_t> drained_{0};
  std::atomic<bool> rescued_{false};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace pipe_fixture
