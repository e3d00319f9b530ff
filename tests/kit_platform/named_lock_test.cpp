// Named mutexes and the single-instance lock, seen from a second process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "kit/kit.h"
#include "kit/test_hook.h"
#include "kit/winapi.h"
#include "window.h"

namespace {

// The pid suffix keeps concurrent test runs from sharing names; for example, tag "mutex" in
// process 4242 gives "kitplat-mutex-4242".
std::string UniqueName(const char* tag) { return std::string("kitplat-") + tag + "-" + std::to_string(getpid()); }

// A child process that runs `body`, reports one int through a pipe, then
// (when `stay` is set) waits until it is killed.
struct Child {
  pid_t pid = -1;
  int readFd = -1;

  // Forks a child that runs body, writes its int result into the pipe and exits with 0, or with 3
  // if the write comes up short. With stay set, it pauses until a signal kills it, so anything
  // body took stays held. The parent keeps only the read end.
  template <typename Body>
  static Child Start(Body body, bool stay) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
      close(fds[0]);
      int value = body();
      if (write(fds[1], &value, sizeof value) != sizeof value) _exit(3);
      while (stay) pause();
      _exit(0);
    }
    close(fds[1]);
    c.readFd = fds[0];
    return c;
  }
  int Read() {
    // The sentinel is what comes back when the read fails, after the EXPECT has recorded the
    // failure.
    int value = -12345;
    EXPECT_EQ(read(readFd, &value, sizeof value), static_cast<ssize_t>(sizeof value));
    return value;
  }
  void Kill() {
    // SIGKILL gives the child no chance to release what it holds, which the crash test relies on;
    // Finish then reaps it and closes the pipe.
    kill(pid, SIGKILL);
    Finish();
  }
  void Finish() {
    int status = 0;
    waitpid(pid, &status, 0);
    close(readFd);
  }
};

// After a successful create, GetLastError is 0 for a new mutex and ERROR_ALREADY_EXISTS when
// another handle already has it open; -1 stands for a failed create.
int CreateAndReportError(const std::string& name) {
  HANDLE h = CreateMutexA(nullptr, 1, name.c_str());
  return h ? static_cast<int>(GetLastError()) : -1;
}

TEST(NamedMutex, ExistsForOtherProcessesUntilItsLastHandleCloses) {
  const std::string name = UniqueName("mutex");
  HANDLE mine = CreateMutexA(nullptr, 1, name.c_str());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), 0u);

  Child second = Child::Start([&] { return CreateAndReportError(name); }, false);
  EXPECT_EQ(second.Read(), static_cast<int>(ERROR_ALREADY_EXISTS));
  second.Finish();

  // Giving up ownership does not end the mutex; closing the handle does.
  EXPECT_EQ(ReleaseMutex(mine), 1);
  // Ownership was already given up, so a second release fails.
  EXPECT_EQ(ReleaseMutex(mine), 0);
  Child third = Child::Start([&] { return CreateAndReportError(name); }, false);
  EXPECT_EQ(third.Read(), static_cast<int>(ERROR_ALREADY_EXISTS));
  third.Finish();

  EXPECT_EQ(CloseHandle(mine), 1);
  EXPECT_EQ(CloseHandle(mine), 0);
  Child fourth = Child::Start([&] { return CreateAndReportError(name); }, false);
  EXPECT_EQ(fourth.Read(), 0);
  fourth.Finish();
}

TEST(NamedMutex, IsFreedWhenItsHolderIsKilled) {
  const std::string name = UniqueName("crash");
  Child holder = Child::Start([&] { return CreateAndReportError(name); }, true);
  ASSERT_EQ(holder.Read(), 0);

  HANDLE seen = CreateMutexA(nullptr, 1, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Opening a mutex another process created does not make this process its owner.
  EXPECT_EQ(ReleaseMutex(seen), 0);  // not the owner
  CloseHandle(seen);

  // Once the holder is killed its handle is gone, so the next create makes a fresh mutex and
  // reports no error.
  holder.Kill();
  HANDLE after = CreateMutexA(nullptr, 1, name.c_str());
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(after);
}

TEST(SingleInstance, InitLibraryRefusesWhileAnotherProcessOfTheProgramRuns) {
  kit::test::EnableTestMode();
  char exe[PATH_MAX] = {};
  // readlink writes no terminator; the zeroed buffer and the size minus one keep exe terminated.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string program = exe;
  // Keeps only the base name, for example "/usr/bin/kit_tests" becomes "kit_tests", under which
  // the child takes the "instance" lock.
  program = program.substr(program.find_last_of('/') + 1);

  Child other = Child::Start(
      [&] {
        kit::NamedLock lock;
        return kit::TakeNamedLock("instance", program, lock);
      },
      true);
  // The child reports 1 when it got the lock, then stays alive holding it.
  ASSERT_EQ(other.Read(), 1);

  SetAllowSecondInstance(1);
  // With a second instance allowed, InitLibrary starts even though the lock is held elsewhere.
  EXPECT_EQ(InitLibrary(), 0);
  EXPECT_EQ(EndLibrary(), 0);

  SetAllowSecondInstance(0);
  // Once second instances are refused, InitLibrary returns -1 while the other process holds the
  // lock, and 0 after it is killed.
  EXPECT_EQ(InitLibrary(), -1);
  other.Kill();
  EXPECT_EQ(InitLibrary(), 0);
  EXPECT_EQ(EndLibrary(), 0);
  SetAllowSecondInstance(1);
  kit::test::DisableTestMode();
}

}  // namespace
