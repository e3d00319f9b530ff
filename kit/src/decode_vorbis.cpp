// Ogg Vorbis through the content layer's converter, which reads the stream
// through a memory stream over the file image and picks up its loop tags.
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "content/loop_points.h"
#include "decode.h"

namespace kit {
namespace {

class VorbisDecoder : public AudioDecoder {
 public:
  // convert_ is zeroed because the destructor always passes it to CloseOggVorbisSound, even when
  // Open failed before filling it.
  explicit VorbisDecoder(const FileImage& image) : image_(image) { std::memset(&convert_, 0, sizeof convert_); }
  ~VorbisDecoder() override {
    CloseOggVorbisSound(&convert_);
    if (memory_) CloseMemoryStream(ToStreamHandle(memory_));
  }

  bool Open() {
    // The memory stream takes a 32-bit length, so larger images are refused.
    if (image_->size() > UINT32_MAX) return false;
    memory_ = CreateMemoryStream(image_->data(), static_cast<std::uint32_t>(image_->size()));
    const StreamFunctions* functions = GetMemoryStreamFunctions();
    if (!memory_ || !functions || !functions->read) return false;
    convert_.stream = MakeStreamSource(functions, ToStreamHandle(memory_));
    convert_.sampleBytes = 2;
    convert_.alternateDecoder = 0;
    if (OpenOggVorbisSound(&convert_) != 0) return false;
    // The rate and the channel count are held to the kit's bounds by the
    // caller, before anything is decoded.
    sourceChannels_ = convert_.format.channels;
    if (sourceChannels_ < 1) return false;
    // Layouts wider than two channels are folded to stereo in Read; statedChannels keeps the
    // source count.
    channels = sourceChannels_ > 2 ? 2 : sourceChannels_;
    statedChannels = sourceChannels_;
    rate = convert_.format.sampleRate;
    const ogg_int64_t total = ov_pcm_total(&convert_.vorbis, -1);
    // An unknown or zero length becomes -1.
    totalFrames = total > 0 ? total : -1;
    std::int32_t s = -1, e = -1;
    // loopStart and loopEnd are set only when the stream carries loop points; otherwise they keep
    // their previous values.
    if (GetOggVorbisLoopPoints(&convert_, &s, &e) == 0) {
      loopStart = s;
      loopEnd = e;
    }
    kind = "vorbis";
    return true;
  }

  int Read(std::int16_t* out, int frames) override {
    int done = 0;
    int holes = 0;
    // Decoded data keeps the source layout at 2 bytes per channel, so 6 channels take 12 bytes a
    // frame and 1200 bytes are 100 frames.
    const int bytesPerFrame = 2 * sourceChannels_;
    work_.resize(static_cast<std::size_t>(frames) * sourceChannels_);
    // Mono and stereo decode straight into out; wider layouts decode into work_, sized for the
    // whole request, and are folded afterwards.
    char* dst = reinterpret_cast<char*>(sourceChannels_ > 2 ? work_.data() : out);
    while (done < frames) {
      int link = 0;
      // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples; link receives the
      // logical stream the bytes came from.
      const long n = ov_read(&convert_.vorbis, dst + done * bytesPerFrame, (frames - done) * bytesPerFrame,
                             0, 2, 1, &link);
      if (n == 0) break;
      if (n < 0) {
        // Up to seven holes are skipped; any other error, or an eighth hole, ends the read with
        // what was already decoded.
        if (n == OV_HOLE && ++holes < 8) continue;
        break;
      }
      const vorbis_info* info = ov_info(&convert_.vorbis, link);
      if (!info || info->channels != sourceChannels_) break;   // a chained link of another layout
      done += static_cast<int>(n / bytesPerFrame);
    }
    if (sourceChannels_ > 2) FoldToStereo(work_.data(), sourceChannels_, done, out);
    return done;
  }

  // ov_pcm_seek returns 0 on success.
  bool Seek(std::int64_t frame) override { return ov_pcm_seek(&convert_.vorbis, frame) == 0; }

 private:
  FileImage image_;
  MemoryStream* memory_ = nullptr;
  SoundConvert convert_;
  int sourceChannels_ = 0;
  std::vector<std::int16_t> work_;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenVorbisDecoder(const FileImage& image) {
  auto dec = std::make_unique<VorbisDecoder>(image);
  if (!dec->Open()) return nullptr;
  return dec;
}

}  // namespace kit
