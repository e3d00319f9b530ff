// MP3 through libmpg123, its reader replaced by one over the file image.
#include <mpg123.h>

#include <cstring>
#include <mutex>

#include "decode.h"

namespace kit {
namespace {

// Adapts libmpg123's read callback to the ImageReader over the file image; the count
// ImageReader::Read returns is passed back as the callback's result.
mpg123_ssize_t Mp3Read(void* handle, void* out, size_t bytes) {
  return static_cast<mpg123_ssize_t>(static_cast<ImageReader*>(handle)->Read(out, bytes));
}
// Seek callback for libmpg123, forwarding offset and whence unchanged to the ImageReader that Open
// hands over as the handle.
off_t Mp3Seek(void* handle, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<ImageReader*>(handle)->Seek(offset, whence));
}

// Skips an ID3v2 tag and checks that an MPEG audio frame header follows, so
// that random bytes are not handed to the (very forgiving) decoder.
bool LooksLikeMp3(const std::vector<std::uint8_t>& f) {
  std::size_t at = 0;
  // Each ID3v2 tag has a 10-byte header whose bytes 6 to 9 hold the body size as four 7-bit
  // values; a set top bit rejects the file. Example: 00 00 02 01 gives 2 << 7 | 1 = 257, so the
  // tag spans 267 bytes, plus 10 more when flag bit 0x10 announces a footer. Back-to-back tags are
  // skipped in turn.
  while (f.size() >= at + 10 && std::memcmp(f.data() + at, "ID3", 3) == 0) {
    const std::uint8_t* s = f.data() + at + 6;
    if ((s[0] | s[1] | s[2] | s[3]) & 0x80) return false;
    const std::size_t size = (s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3];
    at += 10 + size + ((f[at + 5] & 0x10) ? 10 : 0);
  }
  if (f.size() < at + 4) return false;
  const std::uint8_t* h = f.data() + at;
  // The first 11 bits must all be set (frame sync); then version 1, layer 0, bitrate index 15 and
  // sample-rate index 3 are the reserved or invalid codes that reject the header.
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
  const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  const int bitrate = h[2] >> 4, sampleRate = (h[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitrate != 15 && sampleRate != 3;
}

class Mp3Decoder : public AudioDecoder {
 public:
  explicit Mp3Decoder(const FileImage& image) { reader_.image = image; }
  ~Mp3Decoder() override {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  // Must run after construction and before Read or Seek; OpenMp3Decoder calls it and drops the
  // decoder on false. The library itself is initialised once per process.
  bool Open() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int error = 0;
    handle_ = mpg123_new(nullptr, &error);
    if (!handle_) return false;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Output is limited to signed 16-bit, mono or stereo, at every rate the library lists, so
    // whatever format it reports first is one Read can take.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
      mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The callbacks receive &reader_ as their handle, so reader_ has to outlive handle_.
    if (mpg123_replace_reader_handle(handle_, &Mp3Read, &Mp3Seek, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(handle_, &reader_) != MPG123_OK) return false;
    long r = 0;
    int ch = 0, enc = 0;
    if (mpg123_getformat(handle_, &r, &ch, &enc) != MPG123_OK || r <= 0 || ch < 1 || ch > 2) return false;
    mpg123_format_none(handle_);   // keep this format for the whole stream
    mpg123_format(handle_, r, ch, MPG123_ENC_SIGNED_16);
    // A full scan makes mpg123_length exact, with gapless trimming, and moves the read position,
    // which is why Open ends by seeking back to frame 0.
    if (mpg123_scan(handle_) != MPG123_OK) return false;
    const off_t length = mpg123_length(handle_);
    if (length <= 0) return false;
    // mpg123_length counts samples per channel, which is the frame count used here.
    totalFrames = length;
    channels = ch;
    statedChannels = ch;
    rate = r;
    kind = "mp3";
    return mpg123_seek(handle_, 0, SEEK_SET) >= 0;
  }

  int Read(std::int16_t* out, int frames) override {
    // Bytes wanted are frames x channels x 2; 1024 stereo frames ask for 4096 bytes.
    const std::size_t want = static_cast<std::size_t>(frames) * channels * 2;
    std::size_t got = 0;
    int tries = 0;
    while (got < want && tries < 64) {
      std::size_t done = 0;
      const int rc = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + got, want - got, &done);
      got += done;
      if (rc == MPG123_DONE) break;
      // A format change, a call that made no progress or a request for more input is retried, at
      // most 64 times per Read, so a stalled stream cannot loop forever.
      if (rc == MPG123_NEW_FORMAT || (rc == MPG123_OK && done == 0) || rc == MPG123_NEED_MORE) {
        ++tries;
        continue;
      }
      if (rc != MPG123_OK) break;
    }
    // Only whole frames are reported; the bytes of a trailing partial frame are not counted.
    return static_cast<int>(got / (static_cast<std::size_t>(channels) * 2));
  }

  bool Seek(std::int64_t frame) override {
    // Succeeds only when the decoder lands exactly on the requested frame.
    return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame);
  }

 private:
  ImageReader reader_;
  mpg123_handle* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenMp3Decoder(const FileImage& image) {
  // Bytes that fail the header check never reach the decoder; either failure yields nullptr.
  if (!LooksLikeMp3(*image)) return nullptr;
  auto dec = std::make_unique<Mp3Decoder>(image);
  if (!dec->Open()) return nullptr;
  return dec;
}

}  // namespace kit
