// WAVE files: integer PCM of 8, 16, 24 or 32 bits and 32-bit float, with an
// optional sampler chunk whose first loop becomes the sound's loop pair.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "decode.h"

namespace kit {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is widened before shifting so that bit 31 is set on an unsigned value rather than
  // on an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

class WaveDecoder : public AudioDecoder {
 public:
  // Only totalFrames and kind are set here; OpenWaveDecoder fills channels, statedChannels, rate
  // and the loop pair after construction.
  WaveDecoder(FileImage image, std::size_t dataOffset, std::int64_t frames, int srcChannels, int bits,
              bool isFloat)
      : image_(std::move(image)), data_(dataOffset), srcChannels_(srcChannels), bits_(bits),
        float_(isFloat) {
    totalFrames = frames;
    kind = "wave";
  }

  int Read(std::int16_t* out, int frames) override {
    // Clamped to the frames left after pos_; at or past the end nothing is read.
    const int n = static_cast<int>(std::min<std::int64_t>(frames, totalFrames - pos_));
    if (n <= 0) return 0;
    const int bytes = bits_ / 8;
    // Byte position of frame pos_: frame 100 of 16-bit stereo lies 100 x 2 x 2 = 400 bytes into
    // the data chunk.
    const std::uint8_t* p = image_->data() + data_ + static_cast<std::size_t>(pos_) * srcChannels_ * bytes;
    if (srcChannels_ <= 2) {
      for (int i = 0; i < n * srcChannels_; ++i, p += bytes) out[i] = Sample(p);
    } else {
      work_.resize(static_cast<std::size_t>(n) * srcChannels_);
      for (std::size_t i = 0; i < work_.size(); ++i, p += bytes) work_[i] = Sample(p);
      // More than two channels are converted into work_ first and then folded to stereo into out.
      FoldToStereo(work_.data(), srcChannels_, n, out);
    }
    pos_ += n;
    return n;
  }

  bool Seek(std::int64_t frame) override {
    // totalFrames itself is accepted, after which Read returns 0.
    if (frame < 0 || frame > totalFrames) return false;
    pos_ = frame;
    return true;
  }

 private:
  std::int16_t Sample(const std::uint8_t* p) const {
    switch (bits_) {
      // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
      case 8: return static_cast<std::int16_t>((p[0] - 128) << 8);
      case 16: return static_cast<std::int16_t>(Le16(p));
      // 24-bit samples keep their upper two bytes and drop the lowest.
      case 24: return static_cast<std::int16_t>(p[1] | (p[2] << 8));
      default: break;
    }
    // 32-bit float is scaled by 32768 and clamped: 0.5 gives 16384 and 1.0 gives 32767; NaN and
    // infinities give silence.
    if (float_) {
      float f;
      std::uint32_t u = Le32(p);
      std::memcpy(&f, &u, 4);
      if (!std::isfinite(f)) return 0;
      return static_cast<std::int16_t>(std::lrint(std::clamp(f * 32768.0f, -32768.0f, 32767.0f)));
    }
    // 32-bit integer samples keep their upper 16 bits.
    return static_cast<std::int16_t>(Le32(p) >> 16);
  }

  FileImage image_;
  // Byte offset of the data chunk's body within the image.
  std::size_t data_;
  int srcChannels_;
  int bits_;
  bool float_;
  std::int64_t pos_ = 0;
  std::vector<std::int16_t> work_;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenWaveDecoder(const FileImage& image) {
  const std::vector<std::uint8_t>& f = *image;
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0)
    return nullptr;
  int format = -1, channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t rate = 0;
  std::size_t dataOffset = 0, dataSize = 0;
  bool haveData = false;
  std::int64_t loopStart = -1, loopEnd = -1;

  std::size_t at = 12;
  while (at + 8 <= f.size()) {
    const std::uint8_t* h = f.data() + at;
    const std::size_t size = Le32(h + 4);
    const std::size_t body = at + 8;
    // Sizes past the end of the image are cut to what is present, so a truncated data chunk still
    // yields the frames it holds.
    const std::size_t avail = std::min(size, f.size() - body);   // a cut file keeps what it has
    if (std::memcmp(h, "fmt ", 4) == 0 && avail >= 16) {
      format = Le16(f.data() + body);
      channels = Le16(f.data() + body + 2);
      rate = Le32(f.data() + body + 4);
      blockAlign = Le16(f.data() + body + 12);
      bits = Le16(f.data() + body + 14);
      // With the extensible format tag, the sub-format GUID starts at byte 24 of the chunk and its
      // first two bytes give the real format code.
      if (format == 0xFFFE && avail >= 26) format = Le16(f.data() + body + 24);   // sub-format GUID
    } else if (std::memcmp(h, "data", 4) == 0 && !haveData) {
      // Only the first data chunk counts; later ones fail the haveData test.
      dataOffset = body;
      dataSize = avail;
      haveData = true;
    } else if (std::memcmp(h, "smpl", 4) == 0 && avail >= 36) {
      // The loop count sits at byte 28 of the sampler chunk and the first 24-byte loop record at
      // byte 36, its start at +8 and its end at +12.
      const std::uint32_t loops = Le32(f.data() + body + 28);
      if (loops > 0 && avail >= 36 + 24) {
        const std::uint8_t* loop = f.data() + body + 36;
        const std::int64_t s = Le32(loop + 8), e = Le32(loop + 12);   // end is inclusive
        if (s <= e) {
          loopStart = s;
          // Stored as an exclusive end: an inclusive range 0 to 99 gives loopStart 0 and loopEnd
          // 100.
          loopEnd = e + 1;
        }
      }
    }
    // A chunk running past the image ends the walk; otherwise chunks are padded to even sizes, so
    // a 7-byte body is followed by the next header 8 bytes later.
    if (size > f.size() - body) break;
    at = body + size + (size & 1);
  }
  // The rate and the channel count are held to the kit's bounds by the caller.
  if (!haveData || channels < 1) return nullptr;
  const bool isFloat = format == 3 && bits == 32;
  // Accepted are integer PCM (tag 1) of 8, 16, 24 or 32 bits and 32-bit float (tag 3).
  if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat) return nullptr;
  // The block size must match the sample layout; 2 channels of 24 bits need 6 bytes.
  if (blockAlign != channels * bits / 8) return nullptr;
  // A trailing partial frame is ignored: 13 bytes of 6-byte frames give 2 frames.
  const std::int64_t frames = static_cast<std::int64_t>(dataSize / blockAlign);
  if (frames <= 0) return nullptr;
  auto dec = std::make_unique<WaveDecoder>(image, dataOffset, frames, channels, bits, isFloat);
  dec->channels = std::min(channels, 2);
  dec->statedChannels = channels;
  dec->rate = rate;
  dec->loopStart = loopStart;
  dec->loopEnd = loopEnd;
  return dec;
}

}  // namespace kit
