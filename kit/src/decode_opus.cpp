// Ogg Opus through libopusfile's callbacks, always 48 kHz stereo.
#include <opusfile.h>

#include <cstdio>

#include "decode.h"

namespace kit {
namespace {

int OpusRead(void* stream, unsigned char* out, int bytes) {
  if (bytes < 0) return -1;
  return static_cast<int>(static_cast<ImageReader*>(stream)->Read(out, static_cast<std::size_t>(bytes)));
}
int OpusSeek(void* stream, opus_int64 offset, int whence) {
  return static_cast<ImageReader*>(stream)->Seek(offset, whence) < 0 ? -1 : 0;
}
opus_int64 OpusTell(void* stream) { return static_cast<ImageReader*>(stream)->pos; }

class OpusDecoder : public AudioDecoder {
 public:
  explicit OpusDecoder(const FileImage& image) { reader_.image = image; }
  ~OpusDecoder() override {
    if (file_) op_free(file_);
  }

  bool Open() {
    const OpusFileCallbacks callbacks = {&OpusRead, &OpusSeek, &OpusTell, nullptr};
    int error = 0;
    file_ = op_open_callbacks(&reader_, &callbacks, nullptr, 0, &error);
    if (!file_) return false;
    // Decoded at 48 kHz whatever the head says of its source, and folded to
    // two channels; the channel count is held to the kit's bound by the caller.
    const OpusHead* head = op_head(file_, -1);
    if (!head) return false;
    statedChannels = head->channel_count;
    channels = 2;
    rate = 48000;
    const opus_int64 total = op_pcm_total(file_, -1);
    totalFrames = total >= 0 ? total : -1;
    kind = "opus";
    return true;
  }

  int Read(std::int16_t* out, int frames) override {
    int done = 0;
    int errors = 0;
    while (done < frames) {
      const int n = op_read_stereo(file_, out + 2 * done, (frames - done) * 2);
      if (n == 0) break;
      if (n < 0) {
        if (n == OP_HOLE && ++errors < 8) continue;   // a gap in the stream: go on after it
        break;
      }
      done += n;
    }
    return done;
  }

  bool Seek(std::int64_t frame) override { return op_pcm_seek(file_, frame) == 0; }

 private:
  ImageReader reader_;
  OggOpusFile* file_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenOpusDecoder(const FileImage& image) {
  auto dec = std::make_unique<OpusDecoder>(image);
  if (!dec->Open()) return nullptr;
  return dec;
}

}  // namespace kit
