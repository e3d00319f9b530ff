// The kit's allocator: plain malloc/free that may fail. Tests can make the
// next allocations fail to drive out-of-memory paths.
#pragma once
#include <cstddef>

void* KitAlloc(std::size_t bytes, const char* tag);
void* KitCalloc(std::size_t bytes, const char* tag);
void KitFree(void* p);

namespace core {
// Makes the allocator fail after `successes` more successful calls, for
// `failures` calls. (-1, 0) turns failure injection off.
void SetAllocFailureInjection(long successes, long failures);
}  // namespace core
