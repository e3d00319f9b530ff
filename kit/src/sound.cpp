// Sound handles: loading through the content layer, the two load modes
// (decoded whole, or kept as the file image and decoded while playing), loop
// ranges, and the play, stop and volume calls.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <exception>
#include <new>
#include <string>

#include "content/file_access.h"
#include "content/loop_points.h"
#include "content_read.h"
#include "core/codepage.h"
#include "core/log.h"
#include "decode.h"
#include "handles.h"
#include "kit/kit.h"
#include "kit/test_audio.h"
#include "kit/test_hook.h"
#include "lifecycle.h"
#include "mixer.h"
#include "stereo_ring.h"

namespace kit {
namespace {

constexpr int kDecodeChunk = 2048;                // frames decoded per step
constexpr std::int64_t kMaxWholeSeconds = 30 * 60;   // longest sound decoded whole

std::atomic<int> g_loadMode{0};

// The range a looping voice repeats: the sound's pair when it is usable,
// else the whole sound (end -1: up to the end of the stream).
struct LoopRange {
  std::int64_t start = 0;
  std::int64_t end = -1;
};

LoopRange EffectiveLoop(std::int64_t start, std::int64_t end, std::int64_t total) {
  LoopRange r;
  r.end = total;
  if (start < 0 || end <= start) return r;
  if (total >= 0) {
    if (start >= total) return r;
    end = std::min(end, total);
  }
  r.start = start;
  r.end = end;
  return r;
}

void ExpandToStereo(const std::int16_t* in, int channels, int frames, std::int16_t* out) {
  if (channels == 2) {
    std::memcpy(out, in, static_cast<std::size_t>(frames) * 4);
    return;
  }
  for (int i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

// Load mode 0: the whole sound decoded into memory.
class PcmVoice : public Voice {
 public:
  PcmVoice(std::vector<std::int16_t> pcm, int channels) : pcm_(std::move(pcm)), channels_(channels) {
    total_ = static_cast<std::int64_t>(pcm_.size()) / channels_;
  }

  int Produce(std::int16_t* out, int frames) override {
    int done = 0;
    finished_ = false;
    while (done < frames) {
      const std::int64_t end = loop && range.end >= 0 ? range.end : total_;
      if (pos >= end) {
        if (loop && range.start < end) {
          pos = range.start;
          continue;
        }
        finished_ = true;
        break;
      }
      const int n = static_cast<int>(std::min<std::int64_t>(frames - done, end - pos));
      ExpandToStereo(pcm_.data() + pos * channels_, channels_, n, out + 2 * done);
      pos += n;
      done += n;
    }
    return done;
  }
  bool Finished() const override { return finished_; }

  std::int64_t Total() const { return total_; }

  // Under the mixer lock.
  bool loop = false;
  LoopRange range;
  std::int64_t pos = 0;

 private:
  std::vector<std::int16_t> pcm_;
  int channels_;
  std::int64_t total_ = 0;
  bool finished_ = false;
};

// Load mode 2: the file image, decoded ahead into a ring while playing.
class StreamVoice : public Voice {
 public:
  explicit StreamVoice(std::unique_ptr<AudioDecoder> decoder)
      : dec_(std::move(decoder)), ring_(static_cast<std::size_t>(std::max<std::int64_t>(dec_->rate, 16384))) {
    tmp_.resize(static_cast<std::size_t>(kDecodeChunk) * 2);
    stereo_.resize(static_cast<std::size_t>(kDecodeChunk) * 2);
  }

  bool Streams() const override { return true; }

  int Produce(std::int16_t* out, int frames) override { return ring_.Read(out, frames); }

  bool Finished() const override {
    return eof_.load(std::memory_order_acquire) && ring_.Buffered() == 0;
  }

  void Refill() override {
    std::lock_guard<std::mutex> guard(decodeLock_);
    bool justLooped = false;
    while (!eof_.load(std::memory_order_relaxed)) {
      if (ring_.Space() < static_cast<std::size_t>(kDecodeChunk)) break;
      int want = kDecodeChunk;
      if (loop_ && range_.end >= 0) {
        if (decodePos_ >= range_.end) {
          if (!SeekTo(range_.start)) eof_.store(true, std::memory_order_release);
          continue;
        }
        want = static_cast<int>(std::min<std::int64_t>(want, range_.end - decodePos_));
      }
      const int got = dec_->Read(tmp_.data(), want);
      if (got <= 0) {
        // End of the stream (or of what could be decoded).
        if (loop_ && !justLooped && SeekTo(range_.start)) {
          justLooped = true;
          continue;
        }
        eof_.store(true, std::memory_order_release);
        break;
      }
      justLooped = false;
      ExpandToStereo(tmp_.data(), dec_->channels, got, stereo_.data());
      ring_.Write(stereo_.data(), static_cast<std::size_t>(got));   // fits: Space() >= kDecodeChunk
      decodePos_ += got;
    }
  }

  // Rewinds to `frame` and decodes ahead. The voice must not be playing.
  void Restart(std::int64_t frame) {
    {
      std::lock_guard<std::mutex> guard(decodeLock_);
      ring_.Clear();
      eof_.store(!SeekTo(frame));
    }
    Refill();
  }

  void SetLoop(bool loop, LoopRange range) {
    std::lock_guard<std::mutex> guard(decodeLock_);
    loop_ = loop;
    range_ = range;
    // Looped while the rest of a single play is still to be heard, and the
    // decoder already at the end: decoding goes on from the loop start.
    if (loop_ && eof_.load(std::memory_order_relaxed) && SeekTo(range_.start))
      eof_.store(false, std::memory_order_release);
  }

  std::int64_t Total() const { return dec_->totalFrames; }

 private:
  bool SeekTo(std::int64_t frame) {
    if (!dec_->Seek(frame)) return false;
    decodePos_ = frame;
    return true;
  }

  std::unique_ptr<AudioDecoder> dec_;
  std::mutex decodeLock_;          // decoder, loop settings and the write side
  bool loop_ = false;
  LoopRange range_;
  std::int64_t decodePos_ = 0;
  std::atomic<bool> eof_{false};
  StereoRing ring_;                // decoded stereo frames at the sound's rate
  std::vector<std::int16_t> tmp_;
  std::vector<std::int16_t> stereo_;
};

struct Sound {
  std::shared_ptr<Voice> voice;
  PcmVoice* pcm = nullptr;        // one of the two
  StreamVoice* stream = nullptr;
  std::int64_t loopStart = -1;    // the sound's loop pair, -1 for none
  std::int64_t loopEnd = -1;
  bool played = false;

  std::int64_t Total() const { return pcm ? pcm->Total() : stream->Total(); }
  ~Sound() { Mixer::Get().RemoveVoice(voice.get()); }
};

HandleTable<Sound>& Sounds() {
  static HandleTable<Sound>* table = new HandleTable<Sound>(HandleType::Sound);
  return *table;
}

void LogFailure(const char* path, const std::string& why) noexcept {
  try {
    KitLog(("sound: cannot load " + core::SjisToUtf8(path) + ": " + why + "\n").c_str());
  } catch (const std::exception&) {
    // No memory even for the line: the load fails all the same.
  }
}

// Decodes a whole sound; empty when nothing could be decoded.
std::vector<std::int16_t> DecodeWhole(AudioDecoder& dec) {
  std::vector<std::int16_t> pcm;
  const std::int64_t limit = kMaxWholeSeconds * dec.rate;
  if (dec.totalFrames > 0) pcm.reserve(static_cast<std::size_t>(std::min(dec.totalFrames, limit)) * dec.channels);
  std::vector<std::int16_t> chunk(static_cast<std::size_t>(kDecodeChunk) * dec.channels);
  std::int64_t frames = 0;
  while (frames < limit) {
    const int got = dec.Read(chunk.data(), kDecodeChunk);
    if (got <= 0) break;
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got) * dec.channels);
    frames += got;
  }
  return pcm;
}

}  // namespace

bool StartAudio() {
  RegisterHandleDeleter(HandleType::Sound, [](int handle) { return Sounds().Remove(handle) ? 0 : -1; });
  return Mixer::Get().Start();
}

void EndAudio() {
  Sounds().Clear();
  Mixer::Get().Stop();
}

}  // namespace kit

using kit::Mixer;
using kit::Sounds;

int SetSoundLoadMode(int mode) {
  kit::g_loadMode = mode;
  return 0;
}

namespace kit {
namespace {

// LoadSoundFile's work: the handle, or -1 for a file that cannot be played;
// std::bad_alloc when memory runs out on the way.
int LoadSound(const char* path) {
  const std::u16string widePath = core::SjisToUtf16(path);
  auto image = std::make_shared<std::vector<std::uint8_t>>();
  if (!ReadContentFile(path, *image)) {
    LogFailure(path, "file not found, unreadable or too large");
    return -1;
  }

  std::string why;
  std::unique_ptr<AudioDecoder> dec = OpenAudioDecoder(image, &why);
  if (!dec) {
    LogFailure(path, why);
    return -1;
  }

  // Loop pair: the loop text beside the sound, else what the file carries.
  std::int64_t loopStart = -1, loopEnd = -1;
  char16_t loopPath[1536];
  MakeSoundLoopTextPath(widePath.c_str(), loopPath, sizeof loopPath);
  std::int32_t s = -1, e = -1;
  if (ReadSoundLoopText(loopPath, &s, &e) == 0) {
    loopStart = s;
    loopEnd = e;
  } else if (dec->loopStart >= 0 && dec->loopEnd > dec->loopStart) {
    loopStart = dec->loopStart;
    loopEnd = dec->loopEnd;
  }
  int mode = g_loadMode.load();
  if (loopStart >= 0 && mode == 0) mode = 2;   // a looped sound is streamed

  auto sound = std::make_shared<Sound>();
  sound->loopStart = loopStart;
  sound->loopEnd = loopEnd;
  const int rate = static_cast<int>(dec->rate);   // within the kit's bounds
  if (mode == 0) {
    std::vector<std::int16_t> pcm = DecodeWhole(*dec);
    if (pcm.empty()) {
      LogFailure(path, "no audio could be decoded");
      return -1;
    }
    auto voice = std::make_shared<PcmVoice>(std::move(pcm), dec->channels);
    sound->pcm = voice.get();
    sound->voice = voice;
  } else {
    // A stream that yields nothing at all is refused now rather than at play.
    std::vector<std::int16_t> probe(64 * 2);
    if (dec->Read(probe.data(), 64) <= 0 || !dec->Seek(0)) {
      LogFailure(path, "no audio could be decoded");
      return -1;
    }
    auto voice = std::make_shared<StreamVoice>(std::move(dec));
    sound->stream = voice.get();
    sound->voice = voice;
  }
  sound->voice->rate = rate;
  Mixer::Get().AddVoice(sound->voice);   // taken out again when the sound goes
  return Sounds().Add(sound);
}

}  // namespace
}  // namespace kit

int LoadSoundFile(const char* path, int /*bufferCount*/, int /*reserved*/) {
  if (!Mixer::Get().Started() || !path || !*path) return -1;
  try {
    return kit::LoadSound(path);
  } catch (const std::bad_alloc&) {
    // What was made for it goes with the unwinding; the game goes on
    // without the sound, as without a missing one.
    kit::LogFailure(path, "not enough memory to set it up");
  }
  return -1;
}

int PlaySoundHandle(int handle, int playType, int fromStart) {
  auto sound = Sounds().Get(handle);
  if (!sound) return -1;
  Mixer& mixer = Mixer::Get();
  mixer.SyncToClock();
  const bool loop = playType == 3;
  kit::Voice& v = *sound->voice;
  if (sound->pcm) {
    std::lock_guard<std::mutex> guard(mixer.Lock());
    sound->pcm->loop = loop;
    sound->pcm->range = kit::EffectiveLoop(sound->loopStart, sound->loopEnd, sound->Total());
    if (fromStart || v.ended || sound->pcm->pos >= sound->Total()) {
      sound->pcm->pos = 0;
      v.ResetResampler();
    }
    v.ended = false;
    v.playing = true;
    return 0;
  }
  bool restart = false;
  {
    std::lock_guard<std::mutex> guard(mixer.Lock());
    // Without the from-start flag a stopped sound resumes where it stopped.
    restart = fromStart || v.ended || !sound->played;
    if (restart) v.playing = false;
  }
  sound->stream->SetLoop(loop, kit::EffectiveLoop(sound->loopStart, sound->loopEnd, sound->Total()));
  sound->played = true;
  for (;;) {
    if (restart) sound->stream->Restart(0);
    std::lock_guard<std::mutex> guard(mixer.Lock());
    if (!restart && v.ended) {
      // It ran out while the call was under way: from the start, as any
      // sound that has ended.
      restart = true;
      continue;
    }
    if (restart) v.ResetResampler();
    v.ended = false;
    v.playing = true;
    break;
  }
  mixer.WakeWorker();
  return 0;
}

int StopSoundHandle(int handle) {
  auto sound = Sounds().Get(handle);
  if (!sound) return -1;
  Mixer& mixer = Mixer::Get();
  mixer.SyncToClock();
  std::lock_guard<std::mutex> guard(mixer.Lock());
  sound->voice->playing = false;
  return 0;
}

int SetSoundHandleVolume(int volume, int handle) {
  auto sound = Sounds().Get(handle);
  if (!sound) return -1;
  Mixer::Get().SyncToClock();
  sound->voice->volume = std::clamp(volume, 0, 255);
  return 0;
}

int GetSoundHandlePlayState(int handle) {
  auto sound = Sounds().Get(handle);
  if (!sound) return -1;
  Mixer& mixer = Mixer::Get();
  mixer.SyncToClock();
  std::lock_guard<std::mutex> guard(mixer.Lock());
  return sound->voice->playing ? 1 : 0;
}

int SetSoundLoopSamplePositions(std::int64_t loopStart, std::int64_t loopEnd, int handle) {
  auto sound = Sounds().Get(handle);
  if (!sound) return -1;
  if (!(loopStart == -1 && loopEnd == -1) && (loopStart < 0 || loopEnd <= loopStart)) return -1;
  Mixer& mixer = Mixer::Get();
  std::lock_guard<std::mutex> guard(mixer.Lock());
  sound->loopStart = loopStart;
  sound->loopEnd = loopEnd;
  // A change takes effect at the next PlaySoundHandle.
  return 0;
}

namespace kit::test {

int AudioRate() { return Mixer::Get().Rate(); }

std::vector<std::int16_t> PullAudio(int frames) {
  std::vector<std::int16_t> out;
  if (!IsTestMode() || !Mixer::Get().Started() || frames <= 0) return out;
  out.resize(static_cast<std::size_t>(frames) * 2);
  Mixer::Get().Mix(out.data(), frames);
  return out;
}

}  // namespace kit::test
