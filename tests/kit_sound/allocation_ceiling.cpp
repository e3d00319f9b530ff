/*
 * Replaces the program's global operator new and delete so that each C++ allocation passes through
 * Allocate, which records the largest request and refuses any request above the current ceiling.
 * AllocationCeiling sets and resets the three shared atomics that Allocate reads, and its
 * accessors read them back. Memory comes from malloc and goes back through free. The throwing
 * forms turn a refusal into std::bad_alloc, and the nothrow forms return null.
 */
#include "allocation_ceiling.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// All bits set gives the largest size_t, so no request can be above it.
constexpr std::size_t kNoCeiling = static_cast<std::size_t>(-1);

std::atomic<std::size_t> g_ceiling{kNoCeiling};
std::atomic<std::size_t> g_largest{0};
std::atomic<int> g_refused{0};

// Null when the request is above the ceiling or malloc has nothing.
void* Allocate(std::size_t bytes) {
  std::size_t seen = g_largest.load(std::memory_order_relaxed);
  // The value is raised only when this request is larger; a failed compare_exchange_weak reloads
  // seen, and the loop ends once seen is at least bytes.
  while (bytes > seen && !g_largest.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
  }
  // The largest request is recorded before this check, so refused requests count in largest().
  if (bytes > g_ceiling.load(std::memory_order_relaxed)) {
    g_refused.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  // malloc(0) may return null, which operator new would report as failure, so a zero request takes
  // one byte.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace

namespace testsupport {

AllocationCeiling::AllocationCeiling(std::size_t ceilingBytes) {
  // Resetting the counters makes the readings cover only this object's life.
  g_largest = 0;
  g_refused = 0;
  g_ceiling = ceilingBytes;
}

// Counters keep their last values after the ceiling is lifted.
AllocationCeiling::~AllocationCeiling() { g_ceiling = kNoCeiling; }

std::size_t AllocationCeiling::largest() const { return g_largest.load(); }

int AllocationCeiling::refused() const { return g_refused.load(); }

}  // namespace testsupport

void* operator new(std::size_t bytes) {
  if (void* p = Allocate(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
  if (void* p = Allocate(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
