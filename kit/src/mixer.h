// The kit's software mixer: any number of voices, each with its own volume
// and sample rate, mixed into the audio device's 16-bit stereo stream.
//
// Voices produce 16-bit stereo frames at their own rate; the mixer resamples
// them to the device rate by linear interpolation (an exact copy when the
// rates match) and sums them with their volume.
//
// On a real device the SDL callback pulls the mix. In the kit's test mode no
// device is opened: the mix is pulled by the virtual clock (SyncToClock) or
// explicitly by a test (kit/test_audio.h), and streaming voices are refilled
// synchronously (a movie's sound by waiting for its decoder), so every
// position and every mixed sample is deterministic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kit {

class Voice {
 public:
  virtual ~Voice() = default;

  // Mixer side, under the mixer lock: writes up to `frames` stereo frames.
  // Fewer frames than asked means the voice has ended (Finished() true) or
  // its stream is starved for the moment (Finished() false).
  virtual int Produce(std::int16_t* out, int frames) = 0;
  virtual bool Finished() const = 0;
  // Streaming voices decode ahead here (worker thread, or the mixer itself in
  // test mode, before each pass of at most Mixer::kChunkFrames frames). Must
  // not take the mixer lock.
  virtual void Refill() {}
  virtual bool Streams() const { return false; }

  int rate = 44100;
  std::atomic<int> volume{255};      // 0 silent .. 255 full
  bool playing = false;              // guarded by the mixer lock
  bool ended = false;                // set by the mixer when the voice ran out

  // Resampler state, owned by the mixer.
  void ResetResampler() {
    havePrev_ = haveNext_ = lastFrame_ = false;
    frac_ = 0;
    bufUsed_ = bufLen_ = 0;
  }

 private:
  friend class Mixer;
  bool havePrev_ = false;
  bool haveNext_ = false;
  bool lastFrame_ = false;
  std::int32_t prev_[2] = {0, 0};
  std::int32_t next_[2] = {0, 0};
  std::uint64_t frac_ = 0;           // 32.32 fixed point between prev_ and next_
  std::vector<std::int16_t> buf_;    // source frames pulled ahead
  int bufUsed_ = 0;
  int bufLen_ = 0;
};

class Mixer {
 public:
  static constexpr int kChunkFrames = 1024;   // output frames mixed per pass (at most)

  static Mixer& Get();

  // Opens the device (or, in test mode, the virtual pull). Returns false when
  // no device could be opened.
  bool Start();
  void Stop();
  bool Started() const { return started_; }
  int Rate() const { return rate_; }

  void AddVoice(const std::shared_ptr<Voice>& voice);
  void RemoveVoice(const Voice* voice);

  // The mixer lock: held while mixing, and by callers that change a voice's
  // playing state or position.
  std::mutex& Lock() { return lock_; }

  // Mixes `frames` frames into out (interleaved stereo).
  void Mix(std::int16_t* out, int frames);
  // Test mode: mixes (and discards) the frames that the virtual clock says
  // the device has played since the last sync.
  void SyncToClock();
  // Frames mixed since the start.
  std::uint64_t FramesMixed() const { return framesMixed_.load(); }

  // Wakes the decode worker (a streaming voice needs data).
  void WakeWorker();

 private:
  Mixer() = default;
  void MixLocked(std::int16_t* out, int frames);
  void MixVoice(Voice& v, float* acc, int frames);
  void WorkerLoop();
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  std::mutex lock_;
  std::vector<std::shared_ptr<Voice>> voices_;
  std::vector<float> acc_;
  std::vector<std::int16_t> scratch_;
  bool started_ = false;
  bool testMode_ = false;
  int rate_ = 44100;
  std::uint32_t device_ = 0;
  std::atomic<std::uint64_t> framesMixed_{0};
  int syncBaseMs_ = 0;
  std::uint64_t syncBaseFrames_ = 0;

  // Decode-ahead worker for streaming voices.
  struct Worker;
  std::shared_ptr<Worker> worker_;
};

}  // namespace kit
