// The kit's critical section: a plain, non-recursive mutex.
#pragma once
#include <mutex>

namespace core {
using CriticalSection = std::mutex;
using CriticalSectionGuard = std::lock_guard<std::mutex>;
}  // namespace core
