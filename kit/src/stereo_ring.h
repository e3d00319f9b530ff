// A ring of interleaved 16-bit stereo frames between one writer (a decoding
// thread) and one reader (the mixer). Positions only grow; the ring index is
// the position modulo the capacity.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kit {

class StereoRing {
 public:
  explicit StereoRing(std::size_t capacityFrames)
      : capacity_(capacityFrames), samples_(capacityFrames * 2, 0) {}

  // Reader side: copies up to `frames` frames into out; returns how many.
  int Read(std::int16_t* out, int frames) {
    const std::uint64_t w = write_.load(std::memory_order_acquire);
    const std::uint64_t r = read_.load(std::memory_order_relaxed);
    const int n = static_cast<int>(std::min<std::uint64_t>(frames, w - r));
    for (int i = 0; i < n;) {
      const std::size_t at = (r + i) % capacity_;
      const int run = static_cast<int>(std::min<std::size_t>(n - i, capacity_ - at));
      std::memcpy(out + 2 * i, samples_.data() + 2 * at, static_cast<std::size_t>(run) * 4);
      i += run;
    }
    read_.store(r + n, std::memory_order_release);
    return n;
  }

  // Writer side: appends up to Space() frames of `in`; returns how many.
  std::size_t Write(const std::int16_t* in, std::size_t frames) {
    const std::uint64_t w = write_.load(std::memory_order_relaxed);
    frames = std::min(frames, Space());
    for (std::size_t i = 0; i < frames;) {
      const std::size_t at = (w + i) % capacity_;
      const std::size_t run = std::min(frames - i, capacity_ - at);
      std::memcpy(samples_.data() + 2 * at, in + 2 * i, run * 4);
      i += run;
    }
    write_.store(w + frames, std::memory_order_release);
    return frames;
  }

  std::size_t Buffered() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }
  std::size_t Space() const { return capacity_ - Buffered(); }
  // Frames read since the last Clear.
  std::uint64_t Consumed() const { return read_.load(std::memory_order_acquire); }
  // Empties the ring. Neither side may be running.
  void Clear() {
    read_.store(0);
    write_.store(0);
  }

 private:
  std::size_t capacity_;
  std::vector<std::int16_t> samples_;
  std::atomic<std::uint64_t> read_{0};
  std::atomic<std::uint64_t> write_{0};
};

}  // namespace kit
