/*
 * Keeps one deleter per handle type and sends DeleteKitHandle to the one the handle's top byte
 * names.
 */
#include "handles.h"

#include <array>
#include <mutex>

#include "kit/kit.h"

namespace kit {
namespace {
std::mutex g_deleterLock;
std::array<HandleDeleter, 8> g_deleters;
}  // namespace

void RegisterHandleDeleter(HandleType type, HandleDeleter deleter) {
  std::lock_guard<std::mutex> guard(g_deleterLock);
  g_deleters[static_cast<int>(type)] = std::move(deleter);
}

}  // namespace kit

int DeleteKitHandle(int handle, int /*flags*/) {
  if (handle <= 0) return -1;
  const int type = handle >> 24;
  if (type <= 0 || type >= 8) return -1;
  kit::HandleDeleter deleter;
  {
    std::lock_guard<std::mutex> guard(kit::g_deleterLock);
    // Copied out so the deleter runs after the lock is released.
    deleter = kit::g_deleters[type];
  }
  return deleter ? deleter(handle) : -1;
}
