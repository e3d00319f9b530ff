/*
 * Hands out memory through malloc and calloc, except while tests have armed failure injection:
 * ShouldFail counts down the armed successes, then the failures, and then turns injection off by
 * itself. For example, SetAllocFailureInjection(3, 2) lets the next three calls succeed, fails
 * two, and then every call succeeds again.
 */
#include "core/alloc.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> g_successesLeft{-1};
std::atomic<long> g_failuresLeft{0};

bool ShouldFail() {
  if (g_successesLeft.load(std::memory_order_relaxed) < 0) return false;
  if (g_successesLeft.load() > 0) {
    --g_successesLeft;
    return false;
  }
  if (g_failuresLeft.load() > 0) {
    if (--g_failuresLeft == 0) g_successesLeft = -1;
    return true;
  }
  g_successesLeft = -1;
  return false;
}
}  // namespace

void* KitAlloc(std::size_t bytes, const char* /*tag*/) {
  if (ShouldFail()) return nullptr;
  // A request for zero bytes asks for one byte, so only an injected failure or malloc itself gives
  // nullptr for size 0.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* KitCalloc(std::size_t bytes, const char* /*tag*/) {
  if (ShouldFail()) return nullptr;
  return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void KitFree(void* p) { std::free(p); }

namespace core {
void SetAllocFailureInjection(long successes, long failures) {
  g_failuresLeft = failures;
  // A failures count of zero or less switches injection off whatever `successes` is, because -1 in
  // g_successesLeft means off.
  g_successesLeft = failures > 0 ? successes : -1;
}
}  // namespace core
