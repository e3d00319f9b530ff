/*
 * Mixes every playing voice into 16-bit stereo frames at the device rate. In normal running, the
 * SDL audio callback drives Mix, MixLocked and MixVoice, and MixVoice pulls source frames from
 * each voice through Fetch and Voice::Produce. A worker thread refills streaming voices when
 * woken, or every 10 ms. With no device, the worker also mixes at wall-clock pace into a discard
 * buffer. In test mode there is no device and no worker: SyncToClock mixes up to the virtual
 * clock, and streaming voices are refilled inline. lock_ guards voices_ and the mixing state;
 * Start must run before the other calls.
 */
#include "mixer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

#include "core/log.h"
#include "kit/test_hook.h"

namespace kit {
namespace {
constexpr int kPullFrames = 512;     // source frames a voice hands over per pull
// Voice positions are 32.32 fixed point, so frac_ equal to kOne means one whole source frame.
constexpr std::uint64_t kOne = 1ull << 32;
}  // namespace

struct Mixer::Worker {
  std::mutex lock;
  std::condition_variable wake;
  bool quit = false;
  bool pending = false;
  bool nullDevice = false;           // no audio device: mix by wall time
  std::thread thread;
};

Mixer& Mixer::Get() {
  static Mixer* mixer = new Mixer();   // lives for the whole process
  return *mixer;
}

// Repeated calls return at once. In test mode it returns before touching SDL, so no device or
// worker exists.
bool Mixer::Start() {
  if (started_) return true;
  testMode_ = kit::test::IsTestMode();
  rate_ = 44100;
  framesMixed_ = 0;
  syncBaseFrames_ = 0;
  syncBaseMs_ = testMode_ ? kit::test::Now() : 0;
  // Sized for one chunk of stereo frames; MixLocked and SyncToClock never write more than
  // kChunkFrames frames into them at a time.
  acc_.assign(kChunkFrames * 2, 0.0f);
  scratch_.assign(kChunkFrames * 2, 0);
  started_ = true;
  if (testMode_) return true;

  bool nullDevice = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Mixer::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ != 0) {
      // SDL_AUDIO_ALLOW_FREQUENCY_CHANGE lets the device grant another rate, and every step and
      // clock target uses this value.
      rate_ = have.freq;
      nullDevice = false;
    } else {
      KitLog("sound: no audio device, mixing silently\n");
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  worker_ = std::make_shared<Worker>();
  worker_->nullDevice = nullDevice;
  // worker_ is set before the device is unpaused, so the callback's wake request in MixLocked can
  // reach it.
  worker_->thread = std::thread([this] { WorkerLoop(); });
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  return true;
}

// Closing the device first means no callback mixes while the worker is joined and the voices are
// dropped. The dropped voices are marked not playing, then released outside lock_.
void Mixer::Stop() {
  if (!started_) return;
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);   // waits for a running callback
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (worker_) {
    {
      std::lock_guard<std::mutex> guard(worker_->lock);
      worker_->quit = true;
    }
    worker_->wake.notify_all();
    worker_->thread.join();
    worker_.reset();
  }
  std::vector<std::shared_ptr<Voice>> old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    old.swap(voices_);
    for (auto& v : old) v->playing = false;
  }
  started_ = false;
}

void Mixer::AddVoice(const std::shared_ptr<Voice>& voice) {
  std::lock_guard<std::mutex> guard(lock_);
  voices_.push_back(voice);
}

void Mixer::RemoveVoice(const Voice* voice) {
  // keep is declared before guard, so it is destroyed after the lock is released. A voice that is
  // not in the list leaves the list unchanged.
  std::shared_ptr<Voice> keep;   // released outside the lock
  std::lock_guard<std::mutex> guard(lock_);
  auto it = std::find_if(voices_.begin(), voices_.end(),
                         [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; });
  if (it == voices_.end()) return;
  (*it)->playing = false;
  keep = std::move(*it);
  voices_.erase(it);
}

void Mixer::WakeWorker() {
  if (!worker_) return;
  {
    std::lock_guard<std::mutex> guard(worker_->lock);
    worker_->pending = true;
  }
  worker_->wake.notify_one();
}

void Mixer::Callback(void* self, std::uint8_t* stream, int bytes) {
  // One frame is two 16-bit samples, or 4 bytes: 4096 bytes give 1024 frames.
  static_cast<Mixer*>(self)->Mix(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

void Mixer::Mix(std::int16_t* out, int frames) {
  std::lock_guard<std::mutex> guard(lock_);
  MixLocked(out, frames);
}

void Mixer::SyncToClock() {
  if (!started_ || !testMode_) return;
  const int now = kit::test::Now();
  std::lock_guard<std::mutex> guard(lock_);
  const std::uint64_t mixed = framesMixed_.load();
  if (now < syncBaseMs_) {   // the virtual clock was reset
    syncBaseMs_ = now;
    syncBaseFrames_ = mixed;
    return;
  }
  // Example: base 0 frames at 0 ms, now 250 ms, rate 44100 gives a target of 11025 frames. If
  // 10000 frames are already mixed, 1025 more go into scratch_.
  const std::uint64_t target =
      syncBaseFrames_ + static_cast<std::uint64_t>(now - syncBaseMs_) * rate_ / 1000;
  if (target <= mixed) return;
  std::uint64_t left = target - mixed;
  while (left > 0) {
    const int n = static_cast<int>(std::min<std::uint64_t>(left, kChunkFrames));
    MixLocked(scratch_.data(), n);
    left -= n;
  }
}

void Mixer::MixLocked(std::int16_t* out, int frames) {
  bool starved = false;
  while (frames > 0) {
    const int n = std::min(frames, kChunkFrames);
    std::fill(acc_.begin(), acc_.begin() + 2 * n, 0.0f);
    for (auto& v : voices_) {
      if (!v->playing) continue;
      if (testMode_ && v->Streams()) v->Refill();
      MixVoice(*v, acc_.data(), n);
      // Any streaming voice still playing after its mix raises the request for a refill.
      if (v->Streams() && v->playing) starved = true;
    }
    for (int i = 0; i < 2 * n; ++i) {
      // Sums beyond 16 bits saturate: 40000.4 becomes 32767, and -40000 becomes -32768.
      const float s = std::clamp(acc_[i], -32768.0f, 32767.0f);
      out[i] = static_cast<std::int16_t>(std::lrint(s));
    }
    out += 2 * n;
    frames -= n;
    framesMixed_ += n;
  }
  if (starved && !testMode_ && worker_) {
    // Streaming voices consumed data: let the worker top their rings up. The
    // flag is set without waiting for the worker's lock when it is busy.
    if (worker_->lock.try_lock()) {
      worker_->pending = true;
      worker_->lock.unlock();
      worker_->wake.notify_one();
    }
  }
}

namespace {
// 1: a frame is there; 0: the stream is starved for now; -1: the voice ended.
int Fetch(Voice& v, std::vector<std::int16_t>& buf, int& used, int& len, std::int32_t* frame) {
  // The buffer is refilled only when fully used. Produce is asked for kPullFrames, and a negative
  // count is treated as 0: after Produce returns 300, that many frames are served before the next
  // pull.
  if (used == len) {
    if (buf.size() < 2 * kPullFrames) buf.resize(2 * kPullFrames);
    const int n = v.Produce(buf.data(), kPullFrames);
    used = 0;
    len = std::max(n, 0);
    if (len == 0) return v.Finished() ? -1 : 0;
  }
  frame[0] = buf[2 * used];
  frame[1] = buf[2 * used + 1];
  ++used;
  return 1;
}
}  // namespace

void Mixer::MixVoice(Voice& v, float* acc, int frames) {
  const float gain = static_cast<float>(std::clamp(v.volume.load(), 0, 255)) / 255.0f;
  // Source rate over device rate in 32.32. Example: 22050 into 48000 gives about 0.459 of kOne per
  // output frame. A rate below 1 counts as 1.
  const std::uint64_t step = (static_cast<std::uint64_t>(std::max(v.rate, 1)) << 32) / rate_;
  auto stop = [&v] {
    v.playing = false;
    v.ended = true;
  };
  // Makes next_ valid; false when the voice stopped or is starved.
  auto ensureNext = [&]() -> int {
    if (v.haveNext_) return 1;
    const int r = Fetch(v, v.buf_, v.bufUsed_, v.bufLen_, v.next_);
    if (r == 1) {
      v.haveNext_ = true;
      return 1;
    }
    if (r == 0) return 0;
    // Ended: hold the last frame for its own period, then stop.
    v.next_[0] = v.prev_[0];
    v.next_[1] = v.prev_[1];
    v.haveNext_ = true;
    v.lastFrame_ = true;
    return 1;
  };

  for (int i = 0; i < frames; ++i) {
    if (!v.havePrev_) {
      const int r = Fetch(v, v.buf_, v.bufUsed_, v.bufLen_, v.prev_);
      if (r < 0) return stop();
      // Starved: the voice keeps its position and adds silence for the rest of this call.
      if (r == 0) return;
      v.havePrev_ = true;
    }
    // Each pass moves prev_ on by one source frame until less than one frame of position remains.
    while (v.frac_ >= kOne) {
      if (v.lastFrame_) return stop();
      if (ensureNext() == 0) return;
      if (v.lastFrame_) return stop();
      v.prev_[0] = v.next_[0];
      v.prev_[1] = v.next_[1];
      v.haveNext_ = false;
      v.frac_ -= kOne;
    }
    std::int32_t l = v.prev_[0];
    std::int32_t r = v.prev_[1];
    if (v.frac_ != 0) {
      if (ensureNext() == 0) return;
      // Linear interpolation on the top 16 bits of the fraction. Half way (f 32768) between 100
      // and 300 gives 100 + (200*32768>>16) = 200.
      const std::int64_t f = static_cast<std::int64_t>(v.frac_ >> 16);   // 16-bit fraction
      l += static_cast<std::int32_t>(((v.next_[0] - v.prev_[0]) * f) >> 16);
      r += static_cast<std::int32_t>(((v.next_[1] - v.prev_[1]) * f) >> 16);
    }
    acc[2 * i] += static_cast<float>(l) * gain;
    acc[2 * i + 1] += static_cast<float>(r) * gain;
    v.frac_ += step;
  }
}

void Mixer::WorkerLoop() {
  using Clock = std::chrono::steady_clock;
  auto startTime = Clock::now();
  std::uint64_t nullFrames = 0;
  std::vector<std::int16_t> discard(kChunkFrames * 2);
  std::vector<std::shared_ptr<Voice>> streaming;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(worker_->lock);
      worker_->wake.wait_for(guard, std::chrono::milliseconds(10),
                             [this] { return worker_->quit || worker_->pending; });
      if (worker_->quit) return;
      worker_->pending = false;
    }
    streaming.clear();
    {
      // Only the list is copied under lock_. Refill runs outside it, so refilling never holds up
      // the callback.
      std::lock_guard<std::mutex> guard(lock_);
      for (auto& v : voices_)
        if (v->Streams()) streaming.push_back(v);
    }
    for (auto& v : streaming) v->Refill();
    streaming.clear();
    if (worker_->nullDevice) {
      // No device: play at wall-clock pace into nothing, so play states move on.
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startTime).count();
      // Example: 100 ms elapsed at 44100 gives 4410 frames due, mixed in chunks of at most
      // kChunkFrames.
      const std::uint64_t due = static_cast<std::uint64_t>(elapsed) * rate_ / 1000;
      while (nullFrames < due) {
        const int n = static_cast<int>(std::min<std::uint64_t>(due - nullFrames, kChunkFrames));
        Mix(discard.data(), n);
        nullFrames += n;
      }
    }
  }
}

}  // namespace kit
