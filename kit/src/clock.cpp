// The kit's millisecond clock. Outside test mode it counts real milliseconds
// since the process first asked for the time; in test mode it is a virtual
// clock that only moves when something waits (WaitMilliseconds, Sleep) or the
// test advances it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "kit/kit.h"
#include "window.h"

namespace kit {
namespace {

std::atomic<int> g_virtualNow{0};

std::chrono::steady_clock::time_point Start() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

int RealNow() {
  auto elapsed = std::chrono::steady_clock::now() - Start();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace

int ClockNow() { return TestModeOn() ? g_virtualNow.load() : RealNow(); }

void ClockAdvance(int ms) {
  if (ms > 0) g_virtualNow.fetch_add(ms);
}

void ClockReset() { g_virtualNow.store(0); }

}  // namespace kit

int GetMillisecondCounter() { return kit::ClockNow(); }

// Waits while still taking the window's messages, so a close or a wheel turn
// during the wait is not lost.
int WaitMilliseconds(int ms) {
  if (ms < 0) ms = 0;
  if (kit::TestModeOn()) {
    kit::ClockAdvance(ms);
    return 0;
  }
  const int end = kit::ClockNow() + ms;
  for (;;) {
    if (kit::LibraryRunning()) kit::ProcessWindowEvents();
    const int left = end - kit::ClockNow();
    if (left <= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
  }
  return 0;
}
