// Sound files from arbitrary bytes, opened from memory as the kit's sound
// loader opens a file image: the decoder is chosen by content (WAVE, Ogg
// Vorbis through the content layer's converter and its loop tags, Ogg Opus,
// MP3), its rate and channels checked against the kit's bounds, then a
// bounded number of frames is decoded, with seeks to the start, to the loop
// start and past the end.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decode.h"

namespace {

// Frames decoded per input at most: a few tenths of a second.
constexpr int kMaxFrames = 16384;
constexpr int kChunk = 2048;

// Reads up to `frames` frames; traps on a count the decoder cannot have given.
int ReadFrames(kit::AudioDecoder& dec, int frames) {
  static std::int16_t buffer[kChunk * 2];
  int done = 0;
  while (done < frames) {
    const int want = std::min(kChunk, frames - done);
    const int got = dec.Read(buffer, want);
    if (got < 0 || got > want) __builtin_trap();
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

// Two decoder libraries lose a few bytes inside a failed open, whatever the
// caller does: libvorbisfile the serial-number list of a damaged chained
// stream (ov_open_callbacks), libopusfile the comment texts of a damaged
// header (op_open_callbacks). Not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvorbisfile.so\nleak:libopusfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  std::string why;
  std::unique_ptr<kit::AudioDecoder> dec = kit::OpenAudioDecoder(image, &why);
  if (!dec) return 0;
  // What the kit sizes from the rate and the channels stays within its bounds.
  if (dec->channels < 1 || dec->channels > 2 || dec->statedChannels < dec->channels ||
      dec->statedChannels > kMaxSoundChannels || dec->rate < kit::kMinSoundRate || dec->rate > kMaxSoundRate)
    __builtin_trap();

  const int first = ReadFrames(*dec, kMaxFrames / 2);
  if (dec->Seek(0)) ReadFrames(*dec, first > 0 ? 64 : 1);
  if (dec->loopStart >= 0 && dec->Seek(dec->loopStart)) ReadFrames(*dec, kMaxFrames / 4);
  if (dec->totalFrames > 0) {
    if (dec->Seek(dec->totalFrames - 1)) ReadFrames(*dec, 64);
    dec->Seek(dec->totalFrames + 1000);
  }
  return 0;
}
