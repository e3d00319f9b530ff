// Small, deterministic sound and movie files made in memory for tests,
// benchmarks and the demo content: WAVE, Ogg Vorbis (libvorbisenc), Ogg
// Opus, MP3 and MP4 (FFmpeg's encoders); a PNG that only states its size, and
// progressive JPEGs (libjpeg).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace media_fixtures {

using Bytes = std::vector<std::uint8_t>;
using Pcm = std::vector<std::int16_t>;   // interleaved frames

// Frame f, channel c of a counter ramp: (f * 7 + c * 1000) wrapped into
// -16384..16383, so every frame of a short run is distinct.
std::int16_t CounterSample(std::int64_t frame, int channel);
Pcm CounterPcm(int frames, int channels);
// A sine tone at `hz` (amplitude 0..1), the same on every channel.
Pcm TonePcm(int frames, int channels, int rate, double hz, double amplitude = 0.5);

// 16-bit PCM WAVE. A loop pair (end exclusive) adds a sampler chunk.
Bytes MakeWav(const Pcm& pcm, int channels, int rate, std::int64_t loopStart = -1,
              std::int64_t loopEnd = -1);
// Ogg Vorbis (quality 0.4) with the given user comments ("KEY=value").
Bytes MakeOggVorbis(const Pcm& pcm, int channels, int rate,
                    const std::vector<std::string>& comments = {});
// Ogg Opus (48 kHz inside; other rates are resampled) and MP3 (128 kbit/s).
Bytes MakeOggOpus(const Pcm& pcm, int channels, int rate);
Bytes MakeMp3(const Pcm& pcm, int channels, int rate);

// The same sound file with its header stating another sample rate: a WAVE
// file's format chunk, or the identification header (Vorbis or Opus) on an
// Ogg file's first page, whose checksum is made anew. Empty for other files.
Bytes WithStatedRate(const Bytes& file, std::uint32_t rate);
// The same Ogg file with its last page's granule position (the stream's
// stated length in frames) changed; checksum made anew.
Bytes WithLastGranule(const Bytes& ogg, std::int64_t granule);
// The same stereo Ogg Opus file with a head stating `channels` channels
// (mapping family 1 up to 8, beyond that 255): its stream decoded into the
// first two, the others silent. Empty when the file's first page is not a
// lone stereo OpusHead.
Bytes WithOpusChannels(const Bytes& opus, int channels);

enum class VideoCodec { H264, Mpeg4 };
enum class AudioCodec { None, Aac, Mp3 };
struct MovieSpec {
  int width = 64;
  int height = 48;
  int fps = 10;
  int frames = 10;
  VideoCodec video = VideoCodec::H264;
  AudioCodec audio = AudioCodec::Aac;
  int audioRate = 44100;
  // Moving texture instead of flat colours (a realistic decoding load; the
  // frame colours are then not checkable).
  bool textured = false;
  int videoBitRate = 400000;
};
// The colour (0xRRGGBB) of every pixel of movie frame i: a few well-separated
// colours that survive lossy coding.
std::uint32_t MovieFrameColour(int frame);
// An MP4 whose frame i is a flat MovieFrameColour(i), with a tone as audio.
Bytes MakeMp4(const MovieSpec& params);

// A PNG (8-bit RGB) whose header states width x height while its image data
// holds a few bytes: what a decoder sees of a picture of that size before it
// decodes, in a file of under a hundred bytes.
Bytes MakePngStatingSize(std::uint32_t width, std::uint32_t height);

// A progressive JPEG of one colour (0xRRGGBB) as libjpeg writes it (ten
// scans), with its last scan repeated so that it has `scans` scans (ten or
// more): a file of a few kilobytes that costs its decoder a pass over the
// whole picture for every scan.
Bytes MakeProgressiveJpeg(int width, int height, std::uint32_t rgb, int scans);
// The JPEG with one more scan before its end, one that names a component the
// picture does not have: a decoder that reads that far refuses the file.
Bytes WithUndecodableLastScan(Bytes jpeg);

// Writes bytes to a file (parent folders are made). False on failure.
bool WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace media_fixtures
