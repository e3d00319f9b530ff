// Handle tables shared by the kit's object types. A handle is
// (type << 24) | serial; serials are never reused, so a deleted handle stays
// invalid for the whole run.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kit {

enum class HandleType : int { Graph = 1, Sound = 2, Font = 3 };

constexpr int kHandleSerialMask = 0x00FFFFFF;

inline int MakeHandle(HandleType type, int serial) {
  return (static_cast<int>(type) << 24) | (serial & kHandleSerialMask);
}
inline bool HandleIs(int handle, HandleType type) {
  return handle > 0 && (handle >> 24) == static_cast<int>(type);
}

// Thread-safe table of objects of one type.
template <typename T>
class HandleTable {
 public:
  explicit HandleTable(HandleType type) : type_(type) {}

  int Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> guard(lock_);
    int serial = ++lastSerial_;
    if (serial > kHandleSerialMask) return -1;
    int handle = MakeHandle(type_, serial);
    objects_.emplace(handle, std::move(object));
    return handle;
  }
  std::shared_ptr<T> Get(int handle) const {
    if (!HandleIs(handle, type_)) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }
  // Removes the object; returns it (null when the handle was not valid).
  std::shared_ptr<T> Remove(int handle) {
    if (!HandleIs(handle, type_)) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    auto object = std::move(it->second);
    objects_.erase(it);
    return object;
  }
  void ForEach(const std::function<void(int, const std::shared_ptr<T>&)>& fn) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [handle, object] : objects_) fn(handle, object);
  }
  void Clear() {
    std::unordered_map<int, std::shared_ptr<T>> old;
    {
      std::lock_guard<std::mutex> guard(lock_);
      old.swap(objects_);
    }
  }
  std::size_t Size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return objects_.size();
  }

 private:
  HandleType type_;
  mutable std::mutex lock_;
  int lastSerial_ = 0;
  std::unordered_map<int, std::shared_ptr<T>> objects_;
};

// DeleteKitHandle dispatches by type to the deleter each subsystem registers
// (graphs and movies by the drawing code, sounds by the mixer).
using HandleDeleter = std::function<int(int handle)>;
void RegisterHandleDeleter(HandleType type, HandleDeleter deleter);

}  // namespace kit
