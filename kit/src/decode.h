// Sound decoders: Ogg Vorbis, Ogg Opus, MP3 and WAVE PCM, each reading a
// file image that was read whole through the content layer's file table.
// Every decoder hands out interleaved 16-bit frames of one or two channels
// (more channels are folded down to two).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace kit {

// The lowest sample rate the kit plays (kMaxSoundRate is the highest).
constexpr int kMinSoundRate = 1000;

using FileImage = std::shared_ptr<const std::vector<std::uint8_t>>;

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // Decodes up to `frames` frames into out (channels() values per frame).
  // Returns the frames written; 0 at the end of the stream or on an error.
  virtual int Read(std::int16_t* out, int frames) = 0;
  // Moves to a frame position, sample-exactly. False when it cannot.
  virtual bool Seek(std::int64_t frame) = 0;

  int channels = 0;                  // 1 or 2
  int statedChannels = 0;            // as the file states them, before folding
  std::int64_t rate = 0;             // samples a second, as the file states it
  std::int64_t totalFrames = -1;     // -1 when unknown
  // Loop pair the file itself carries (Ogg comment tags, WAVE sampler
  // loop); -1, -1 for none.
  std::int64_t loopStart = -1;
  std::int64_t loopEnd = -1;
  const char* kind = "";
};

// Opens the right decoder for the image by its content (not its name).
// Null, with a reason in `error`, when no decoder accepts it, or when the
// stream states a rate or a channel count beyond the kit's bounds (then
// before anything is decoded).
std::unique_ptr<AudioDecoder> OpenAudioDecoder(const FileImage& image, std::string* error);

// The decoders, in the order OpenAudioDecoder tries them.
std::unique_ptr<AudioDecoder> OpenWaveDecoder(const FileImage& image);
std::unique_ptr<AudioDecoder> OpenVorbisDecoder(const FileImage& image);
std::unique_ptr<AudioDecoder> OpenOpusDecoder(const FileImage& image);
std::unique_ptr<AudioDecoder> OpenMp3Decoder(const FileImage& image);

// Folds `channels` (3 or more) interleaved channels into two: even channels
// to the left, odd ones to the right.
void FoldToStereo(const std::int16_t* in, int channels, int frames, std::int16_t* out);

// A read position over a file image, for the decoders' read callbacks.
struct ImageReader {
  FileImage image;
  std::int64_t pos = 0;

  std::size_t Read(void* out, std::size_t bytes);
  // whence as in fseek; returns the new position, or -1 (position unchanged).
  std::int64_t Seek(std::int64_t offset, int whence);
  std::int64_t Size() const { return static_cast<std::int64_t>(image->size()); }
};

}  // namespace kit
