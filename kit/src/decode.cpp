/*
 * Reads and seeks over a sound file held in memory, folds three or more channels to stereo, and
 * picks a decoder from the image's first bytes. OpenAudioDecoder tries WAVE for a RIFF/WAVE
 * header, then Vorbis and then Opus for an "OggS" start, and MP3 for anything else. It then
 * refuses streams whose stated channels or rate fall outside the kit's bounds.
 */
#include "decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kit {

std::size_t ImageReader::Read(void* out, std::size_t bytes) {
  const std::int64_t left = Size() - pos;
  if (left <= 0 || bytes == 0) return 0;
  // Copies only what lies past pos; with size 10, pos 8 and bytes 5, two bytes are copied and pos
  // becomes 10.
  const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(bytes)));
  std::memcpy(out, image->data() + pos, n);
  pos += static_cast<std::int64_t>(n);
  return n;
}

std::int64_t ImageReader::Seek(std::int64_t offset, int whence) {
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = pos;
  else if (whence == SEEK_END) base = Size();
  else if (whence != SEEK_SET) return -1;
  const std::int64_t target = base + offset;
  // Seeking exactly to the end is allowed; a target before 0 or past the end returns -1 and leaves
  // pos as it was.
  if (target < 0 || target > Size()) return -1;
  pos = target;
  return pos;
}

void FoldToStereo(const std::int16_t* in, int channels, int frames, std::int16_t* out) {
  const int left = (channels + 1) / 2;
  const int right = channels / 2;
  for (int f = 0; f < frames; ++f) {
    const std::int16_t* s = in + static_cast<std::size_t>(f) * channels;
    std::int32_t l = 0, r = 0;
    // Sums in 32 bits so no add overflows; with 5 channels, left is (c0+c2+c4)/3 and right is
    // (c1+c3)/2.
    for (int c = 0; c < channels; ++c) (c % 2 == 0 ? l : r) += s[c];
    out[2 * f] = static_cast<std::int16_t>(l / left);
    out[2 * f + 1] = static_cast<std::int16_t>(r / right);
  }
}

std::unique_ptr<AudioDecoder> OpenAudioDecoder(const FileImage& image, std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<AudioDecoder> {
    if (error) *error = why;
    return nullptr;
  };
  if (!image || image->size() < 4) return fail("empty or too short");
  const std::uint8_t* d = image->data();
  std::unique_ptr<AudioDecoder> dec;
  if (image->size() >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WAVE", 4) == 0) {
    dec = OpenWaveDecoder(image);
    if (!dec) return fail("damaged WAVE file");
  } else if (std::memcmp(d, "OggS", 4) == 0) {
    dec = OpenVorbisDecoder(image);
    // Opus is tried only when the Vorbis decoder refuses the Ogg stream.
    if (!dec) dec = OpenOpusDecoder(image);
    if (!dec) return fail("an Ogg stream that is neither Vorbis nor Opus, or damaged");
  } else {
    dec = OpenMp3Decoder(image);
    if (!dec) return fail("not a sound file (no WAVE, Ogg or MP3 stream)");
  }
  // What is sized from the rate (a streamed sound's ring, the frames a sound
  // decoded whole may hold) and from the channels stays within these bounds.
  if (dec->statedChannels > kMaxSoundChannels)
    return fail("a " + std::string(dec->kind) + " stream of " + std::to_string(dec->statedChannels) +
                " channels, more than the " + std::to_string(kMaxSoundChannels) + " the kit plays");
  // The rate is checked only after the channel count has passed.
  if (dec->rate < kMinSoundRate || dec->rate > kMaxSoundRate)
    return fail("a " + std::string(dec->kind) + " stream of " + std::to_string(dec->rate) +
                " samples a second, outside the " + std::to_string(kMinSoundRate) + " to " +
                std::to_string(kMaxSoundRate) + " the kit plays");
  return dec;
}

}  // namespace kit
