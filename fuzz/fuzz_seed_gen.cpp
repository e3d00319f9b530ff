// Writes the seed corpora of every fuzz target into <folder>/<target>/:
// archives of every version, LZ blocks that use every code form, loop texts
// in every encoding, short sounds of every kind the kit decodes, picture
// files, route scripts (as text and scrambled) and resume records.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "core/codepage.h"
#include "game_harness.h"
#include "load_game.h"
#include "lz_encoder.h"
#include "media_fixtures.h"
#include "script_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class SeedFolder {
 public:
  SeedFolder(const std::string& root, const std::string& target) : dir_(root + "/" + target) {
    mkdir(dir_.c_str(), 0755);
  }
  void Add(const std::string& name, const Bytes& bytes) { media_fixtures::WriteBytes(dir_ + "/" + name, bytes); }
  void Add(const std::string& name, const std::string& text) { Add(name, Bytes(text.begin(), text.end())); }

 private:
  std::string dir_;
};

Bytes Sample(std::size_t n, unsigned seed) {
  Bytes out(n);
  unsigned x = seed;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = (x >> 29) == 0 ? static_cast<std::uint8_t>(x >> 16) : static_cast<std::uint8_t>(i / 7);
  }
  return out;
}

Bytes Noise(std::size_t n, unsigned seed) {
  Bytes out(n);
  unsigned x = seed;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return out;
}

void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

std::uint64_t Field(const Bytes& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

void PutField(Bytes& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An unscrambled archive whose table block ends in a name entry of one unit,
// "ABCD" with no terminator, that every file entry names. A search whose
// pattern reads a name to its end ("*.PNG") reads it up to the end of the
// block, which is also the end of the image: one byte further is outside
// every copy of the block. Kept as regressions/archive/wildcard-overflow.bin
// (version 5).
Bytes UnterminatedNameArchive(int version, int codePage) {
  testsupport::ArchiveWriterOptions options;
  options.version = version;
  options.codePage = codePage;
  options.unscrambled = true;
  testsupport::ArchiveWriter w(options);
  w.AddFile("A.PNG", Sample(40, 6));
  w.AddFile("SUB/X.PNG", Sample(30, 7));
  Bytes image = w.Build();
  const bool wide = version >= 6;
  const int offsetBytes = wide ? 8 : 4;
  const std::size_t entryBytes = wide ? 64 : version >= 2 ? 44 : 40;
  const std::uint64_t blockSize = Field(image, 4, 4);
  const std::uint64_t tableStart = Field(image, wide ? 16 : 12, offsetBytes);
  const std::uint64_t fileTable = Field(image, wide ? 24 : 16, offsetBytes);
  const std::uint64_t directoryTable = Field(image, wide ? 32 : 20, offsetBytes);
  if (tableStart + blockSize != image.size()) {
    std::fprintf(stderr, "fuzz_seed_gen: the table block is not at the end of the archive\n");
    std::exit(1);
  }
  for (std::uint64_t at = fileTable; at + entryBytes <= directoryTable; at += entryBytes)
    PutField(image, static_cast<std::size_t>(tableStart + at), blockSize, offsetBytes);
  Append(image, Bytes{1, 0, 0, 0, 'A', 'B', 'C', 'D'});
  PutField(image, 4, blockSize + 8, 4);
  return image;
}

void ArchiveSeeds(const std::string& root) {
  SeedFolder seeds(root, "archive");
  int n = 0;
  for (int version = 0; version <= 6; ++version) {
    for (int codePage : {932, 65001}) {
      testsupport::ArchiveWriterOptions options;
      options.version = version;
      options.codePage = codePage;
      options.unscrambled = true;
      testsupport::ArchiveWriter w(options);
      w.AddFile("A.PNG", Sample(200, 1), true);
      w.AddFile("SUB/X.PNG", Sample(120, 2));
      w.AddFile("SUB/DEEP/b.txt", Sample(60, 3), true);
      w.AddFile("\xe8\xa1\xa8.ogg", Sample(30, 4));
      seeds.Add("seed" + std::to_string(n++), w.Build());
    }
  }
  testsupport::ArchiveWriterOptions scrambled;
  testsupport::ArchiveWriter w(scrambled);
  w.AddFile("a.png", Sample(100, 5), true);
  seeds.Add("seed" + std::to_string(n++), w.Build());
  seeds.Add("unterminated-name-v2", UnterminatedNameArchive(2, 932));
  seeds.Add("unterminated-name-v5", UnterminatedNameArchive(5, 932));
  seeds.Add("unterminated-name-v6", UnterminatedNameArchive(6, 65001));
}

// LZ blocks: small ones of each kind of data, and one whose codes use every
// form (checked: a form the encoder stops using would leave the decoder's
// paths to mutation alone).
void LzSeeds(const std::string& root) {
  SeedFolder seeds(root, "lz");
  unsigned seed = 10;
  for (std::size_t size : {0u, 1u, 40u, 300u, 5000u}) {
    Bytes data = Sample(size, seed++);
    seeds.Add("sample" + std::to_string(size), testsupport::EncodeLzBlock(data.data(), data.size()));
  }
  Bytes all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));   // escaped escape
  const Bytes far = Noise(300, 3);
  Append(all, far);
  all.insert(all.end(), 9000, 'r');                         // long lengths, repeat distance
  for (int i = 0; i < 300; ++i) Append(all, Sample(190, 40 + i % 4));   // 1- and 2-byte distances
  all.insert(all.end(), 8000, 's');
  Append(all, far);                                         // 3-byte distance (beyond 64 KB)
  for (int i = 0; i < 30; ++i) {                            // short copies
    all.insert(all.end(), {'p', 'q', 'r', 's', 't', static_cast<std::uint8_t>(i)});
  }
  testsupport::LzEncodeStats stats;
  Bytes block = testsupport::EncodeLzBlock(all.data(), all.size(), &stats);
  if (!stats.literals || !stats.escapedEscapes || !stats.shortLengths || !stats.longLengths ||
      !stats.distance1 || !stats.distance2 || !stats.distance3 || !stats.repeatDistance) {
    std::fprintf(stderr, "fuzz_seed_gen: the LZ seed misses a code form\n");
    std::exit(1);
  }
  seeds.Add("every-form", block);
  // The same codes with a smaller stated size (the output ends early) and
  // with the block cut short.
  Bytes shorter = block;
  const std::uint32_t half = static_cast<std::uint32_t>(all.size() / 2);
  std::memcpy(shorter.data(), &half, 4);
  seeds.Add("every-form-short-output", shorter);
  Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2));
  seeds.Add("every-form-cut", cut);
}

Bytes Utf16(const std::string& utf8, bool bigEndian) {
  Bytes out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : core::Utf8ToUtf16(utf8)) {
    const std::uint8_t lo = static_cast<std::uint8_t>(c), hi = static_cast<std::uint8_t>(c >> 8);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
  return out;
}

void LoopPointSeeds(const std::string& root) {
  SeedFolder seeds(root, "loop_points");
  const std::string length = "LOOPSTART=100\r\nLOOPLENGTH=500\r\n";
  const std::string end = "LOOPSTART=44100\nLOOPEND=88200\n";
  seeds.Add("sjis-length", length);
  seeds.Add("sjis-end", end);
  seeds.Add("sjis-comment", core::Utf8ToSjis("ループ 位置\nLOOPSTART = 12\nLOOPEND = 3000\n"));
  seeds.Add("utf8", "\xEF\xBB\xBF" + length);
  seeds.Add("utf16le", Utf16(end, false));
  seeds.Add("utf16be", Utf16(length, true));
  seeds.Add("no-end", "LOOPSTART=100");
  seeds.Add("wide-numbers", "LOOPSTART=2147483647\nLOOPLENGTH=2147483647\n");
  seeds.Add("lower-case", "loopstart=1\nloopend=2\n");
}

media_fixtures::Bytes Wave(int format, int channels, int rate, int bits, int frames, bool extensible) {
  media_fixtures::Bytes b;
  auto le = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
  const int blockAlign = channels * bits / 8;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * blockAlign);
  const std::uint32_t fmtBytes = extensible ? 40 : 16;
  tag("RIFF");
  le(4 + 8 + fmtBytes + 8 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  le(fmtBytes, 4);
  le(extensible ? 0xFFFE : static_cast<std::uint32_t>(format), 2);
  le(static_cast<std::uint32_t>(channels), 2);
  le(static_cast<std::uint32_t>(rate), 4);
  le(static_cast<std::uint32_t>(rate * blockAlign), 4);
  le(static_cast<std::uint32_t>(blockAlign), 2);
  le(static_cast<std::uint32_t>(bits), 2);
  if (extensible) {
    le(22, 2);
    le(static_cast<std::uint32_t>(bits), 2);
    le(0, 4);                                    // channel mask
    le(static_cast<std::uint32_t>(format), 2);   // the sub-format GUID's first two bytes
    b.insert(b.end(), 14, 0);
  }
  tag("data");
  le(dataBytes, 4);
  for (std::uint32_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<std::uint8_t>(i * 37 + (i >> 5)));
  return b;
}

void SoundSeeds(const std::string& root) {
  SeedFolder seeds(root, "sound");
  using namespace media_fixtures;
  const Pcm mono = TonePcm(2000, 1, 22050, 440.0);
  const Pcm stereo = TonePcm(2000, 2, 22050, 660.0);
  seeds.Add("wave-mono-loop.wav", MakeWav(mono, 1, 22050, 100, 1500));
  seeds.Add("wave-stereo.wav", MakeWav(stereo, 2, 22050));
  seeds.Add("wave-8bit.wav", Wave(1, 1, 8000, 8, 300, false));
  seeds.Add("wave-24bit.wav", Wave(1, 2, 48000, 24, 300, false));
  seeds.Add("wave-32bit.wav", Wave(1, 1, 44100, 32, 300, false));
  seeds.Add("wave-float.wav", Wave(3, 2, 44100, 32, 300, false));
  seeds.Add("wave-extensible-6ch.wav", Wave(1, 6, 48000, 16, 200, true));
  seeds.Add("vorbis-tags.ogg", MakeOggVorbis(mono, 1, 22050, {"LOOPSTART=100", "LOOPLENGTH=1000"}));
  seeds.Add("vorbis-start.ogg", MakeOggVorbis(stereo, 2, 22050, {"TITLE=x", "LOOPSTART=0"}));
  seeds.Add("vorbis-length.ogg", MakeOggVorbis(mono, 1, 22050, {"LOOPLENGTH=500", "LOOPSTART=-3"}));
  seeds.Add("vorbis-3ch.ogg", MakeOggVorbis(TonePcm(1500, 3, 22050, 300.0), 3, 22050));
  seeds.Add("opus.opus", MakeOggOpus(TonePcm(2400, 2, 48000, 500.0), 2, 48000));
  Bytes mp3 = MakeMp3(TonePcm(3000, 1, 22050, 440.0), 1, 22050);
  seeds.Add("mp3.mp3", mp3);
  Bytes tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10};
  tagged.insert(tagged.end(), 10, 0);
  Append(tagged, mp3);
  seeds.Add("mp3-id3.mp3", tagged);
  seeds.Add("mp3-stereo.mp3", MakeMp3(TonePcm(3000, 2, 44100, 440.0), 2, 44100));
}

// A 24 x 10 picture with a colour ramp and, with alpha, a transparency ramp,
// as the decoders' own writers write it (PNG or JPEG).
Bytes WritePicture(bool jpeg, bool alpha) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 24, 10, 32, alpha ? SDL_PIXELFORMAT_ARGB8888
                                                                       : SDL_PIXELFORMAT_RGB888);
  Bytes out(1 << 16);
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
  if (!s || !rw) {
    std::fprintf(stderr, "fuzz_seed_gen: %s\n", SDL_GetError());
    std::exit(1);
  }
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      row[x] = SDL_MapRGBA(s->format, static_cast<Uint8>(x * 10), static_cast<Uint8>(y * 25), 128,
                           static_cast<Uint8>(255 - x * 8));
  }
  const int failed = jpeg ? IMG_SaveJPG_RW(s, rw, 0, 90) : IMG_SavePNG_RW(s, rw, 0);
  const Sint64 size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  if (failed || size <= 0) {
    std::fprintf(stderr, "fuzz_seed_gen: cannot write a picture: %s\n", IMG_GetError());
    std::exit(1);
  }
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// Where the first segment with `marker` starts in a JPEG file (its 0xFF).
std::size_t JpegSegment(const Bytes& jpeg, std::uint8_t marker) {
  std::size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    if (jpeg[i + 1] == marker) return i;
    i += 2 + (static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
  }
  std::fprintf(stderr, "fuzz_seed_gen: no JPEG segment %02X\n", marker);
  std::exit(1);
}

Bytes Splice(const Bytes& b, std::size_t at, const Bytes& insert) {
  Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at));
  Append(out, insert);
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at), b.end());
  return out;
}

Bytes Cut(const Bytes& b, std::size_t size) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size)); }

// An uncompressed RGB TIFF of `width` x 1 in either byte order.
Bytes Tiff(bool bigEndian, int width) {
  Bytes t = bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
      t.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  };
  put(8, 4);
  // Tag, type (3 short, 4 long), count, value or offset; a single short
  // sits in the field's first two bytes.
  const std::uint32_t pixelsAt = 8 + 2 + 9 * 12 + 4 + 6;
  const std::uint32_t entries[][4] = {{256, 3, 1, static_cast<std::uint32_t>(width)}, {257, 3, 1, 1},
                                      {258, 3, 3, 8 + 2 + 9 * 12 + 4}, {259, 3, 1, 1}, {262, 3, 1, 2},
                                      {273, 4, 1, pixelsAt}, {277, 3, 1, 3}, {278, 3, 1, 1},
                                      {279, 4, 1, static_cast<std::uint32_t>(width) * 3}};
  put(9, 2);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
    if (e[1] == 3 && e[2] == 1) {
      put(e[3], 2);
      put(0, 2);
    } else {
      put(e[3], 4);
    }
  }
  put(0, 4);
  put(8, 2), put(8, 2), put(8, 2);
  for (int x = 0; x < width; ++x) Append(t, Bytes{static_cast<std::uint8_t>(x * 40), 0x80, 0xFF});
  return t;
}

// Pictures whole, cut short and damaged where the size reader of put-off
// decoding looks: the PNG signature and header chunk, the JPEG segments
// before the frame (fill bytes, markers without a length, an Exif thumbnail
// with a frame of its own, a stuffed zero where a marker belongs), and TIFF,
// which is decoded at once.
void PictureSeeds(const std::string& root) {
  SeedFolder seeds(root, "picture");
  const Bytes png = WritePicture(false, true);
  seeds.Add("rgba.png", png);
  seeds.Add("rgb.png", WritePicture(false, false));
  seeds.Add("png-header.png", Cut(png, 33));
  seeds.Add("png-cut.png", Cut(png, png.size() / 2));
  seeds.Add("png-signature.png", Cut(png, 8));
  Bytes wide = png;
  wide[17] = 0x50;   // 20480 pixels wide
  seeds.Add("png-wide.png", wide);
  Bytes notHeader = png;
  notHeader[15] = 'X';
  seeds.Add("png-no-header-chunk.png", notHeader);

  const Bytes jpeg = WritePicture(true, false);
  const std::size_t frame = JpegSegment(jpeg, 0xC0);
  const std::size_t frameEnd = frame + 2 + (static_cast<std::size_t>(jpeg[frame + 2]) << 8 | jpeg[frame + 3]);
  seeds.Add("photo.jpg", jpeg);
  seeds.Add("jpeg-to-frame.jpg", Cut(jpeg, frameEnd));
  seeds.Add("jpeg-cut-in-frame.jpg", Cut(jpeg, frame + 6));
  seeds.Add("jpeg-soi.jpg", Cut(jpeg, 3));
  // Markers without a length before the frame: a restart marker after fill
  // bytes, and TEM.
  seeds.Add("jpeg-fill-bytes.jpg", Splice(jpeg, frame, Bytes{0xFF, 0xFF, 0xFF, 0xD0}));
  seeds.Add("jpeg-tem.jpg", Splice(jpeg, frame, Bytes{0xFF, 0x01}));
  // A scan before any frame.
  seeds.Add("jpeg-scan-first.jpg", Splice(jpeg, frame, Bytes{0xFF, 0xDA, 0x00, 0x02}));
  // An Exif segment holding a thumbnail, itself a JPEG with a frame of 8 x 8.
  Bytes thumbnail = Cut(jpeg, frameEnd);
  thumbnail[frame + 5] = 0, thumbnail[frame + 6] = 8, thumbnail[frame + 7] = 0, thumbnail[frame + 8] = 8;
  Bytes exif = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  Append(exif, thumbnail);
  exif[2] = static_cast<std::uint8_t>((exif.size() - 2) >> 8);
  exif[3] = static_cast<std::uint8_t>(exif.size() - 2);
  seeds.Add("jpeg-exif-thumbnail.jpg", Splice(jpeg, 2, exif));
  // A stuffed zero (FF 00) right after the start of image, then what a
  // decoder skipping it sees as an APP1 segment of 255 bytes, which holds a
  // frame of 32 x 32 and a comment; the file's own segments follow.
  Bytes stuffed = {0xFF, 0x00, 0x00, 0x05, 0xFF, 0xE1, 0x00};
  Append(stuffed, Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x20, 0x00, 0x20, 0x03,
                        0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
  Append(stuffed, Bytes{0xFF, 0xFE, 0x00, 0xE9});
  stuffed.insert(stuffed.end(), 0xE9 - 2, ' ');
  seeds.Add("jpeg-stuffed-zero.jpg", Splice(jpeg, 2, stuffed));

  seeds.Add("rgb-le.tif", Tiff(false, 2));
  seeds.Add("rgb-be.tif", Tiff(true, 3));
  seeds.Add("tiff-cut.tif", Cut(Tiff(false, 2), 20));
  seeds.Add("empty", Bytes{});
}

// Script inputs: the two unscrambling values, then the file (the text as
// it stands with 0 and 0, or scrambled with the fuzz directory's values).
Bytes ScriptInput(const std::vector<std::string>& utf8Lines, bool scramble) {
  std::vector<std::string> sjis;
  for (const std::string& line : utf8Lines) sjis.push_back(core::Utf8ToSjis(line));
  Bytes out;
  if (scramble) {
    if (!script_writer::ScrambleScript(sjis, fuzz_game::kScrambledElem, fuzz_game::kScrambledKey, &out)) {
      std::fprintf(stderr, "fuzz_seed_gen: a script line cannot be scrambled\n");
      std::exit(1);
    }
  } else {
    for (const std::string& line : sjis) {
      out.insert(out.end(), line.begin(), line.end());
      out.push_back('\n');
    }
  }
  const Bytes values = scramble ? Bytes{fuzz_game::kScrambledElem, fuzz_game::kScrambledKey} : Bytes{0, 0};
  out.insert(out.begin(), values.begin(), values.end());
  return out;
}

void ScriptSeeds(const std::string& root) {
  SeedFolder seeds(root, "script");
  const std::vector<std::string>& story = fuzz_game::StoryLines();
  // Each group runs within the lines one input runs.
  for (std::size_t i = 0; i < story.size(); i += 3) {
    std::vector<std::string> group(story.begin() + static_cast<std::ptrdiff_t>(i),
                                   story.begin() + static_cast<std::ptrdiff_t>(std::min(i + 3, story.size())));
    seeds.Add("story" + std::to_string(i), ScriptInput(group, (i / 3) % 2 == 1));
  }
  const std::vector<std::vector<std::string>> more = {
      {"@@goto,two", "@@message,skipped", "@@label two", "@@message,おはよう、星屑の試験飛行だね。$emp$emp"},
      {"@@goto,nowhere", "@@message,x"},
      {"@@nescript,./script/b.rvk5", "@@message,one"},
      {"@@op"},
      {"@@end,./09/Ending.mp4,usa"},
      {"@@chaim,wait", "@@blood", "@@quake,s", "@@fall,2"},
      {"@@mescat,x,null,BGM,./se/a.wav", "@@bgm,NULL", "@@sestop", "@@pintout"},
      {"@@zoom,11,2", "@@hide,4", "@@delchara,4", "@@alldel"},
      {"@@zoomWin,./back/sky.png", "@@run,stop", "@@armerOff", "@@filter,blue"},
      {"@@message,mess,機械の声$院内$ァ", "@@select,まっすぐ向かう@@main_route,寄り道する@@detour"},
      {"@@back,./back/room.png,pout,bstop,past", "@@cg,cg00", "@@message,A$emp$emp,center,./back/room.png"},
  };
  int n = 0;
  for (const auto& lines : more) {
    seeds.Add("lines" + std::to_string(n), ScriptInput(lines, n % 2 == 0));
    ++n;
  }
  // Line ends and limits: CR LF, a last line without its end, a long line.
  Bytes crlf = {0, 0};
  for (const char* c = "@@name,mess\r\n@@message,a\r\n\r\n@@message,b"; *c; ++c) crlf.push_back(static_cast<std::uint8_t>(*c));
  seeds.Add("crlf", crlf);
  Bytes longLine = {0, 0};
  const std::string message = "@@message," + std::string(2100, 'x') + "\n";
  longLine.insert(longLine.end(), message.begin(), message.end());
  seeds.Add("long-line", longLine);
}

Bytes ResumeRecord(std::int32_t line, const std::string& path, const std::string& name,
                   std::size_t bytes = kResumeRecordBytes) {
  Bytes record(kResumeRecordBytes, 0);
  std::memcpy(record.data(), &line, 4);
  std::memcpy(record.data() + 4, path.data(), std::min<std::size_t>(path.size(), 2000));
  std::memcpy(record.data() + 2004, name.data(), std::min<std::size_t>(name.size(), 21));
  std::memcpy(record.data() + 2025, "text", 4);
  record.resize(bytes);
  return record;
}

// The rows taken at choices that may follow a resume record: their count,
// then each row's line and row.
Bytes ResumeRows(const std::vector<std::pair<std::int32_t, std::int32_t>>& rows) {
  Bytes tail(4 + 8 * rows.size(), 0);
  PutField(tail, 0, rows.size(), 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PutField(tail, 4 + 8 * i, static_cast<std::uint32_t>(rows[i].first), 4);
    PutField(tail, 8 + 8 * i, static_cast<std::uint32_t>(rows[i].second), 4);
  }
  return tail;
}

void ResumeSeeds(const std::string& root) {
  SeedFolder seeds(root, "resume");
  // maf.rvk5's choice at line 6 taken (its label at line 8), and rows that
  // cannot be used: a row without a choice, one at another line, a cut tail.
  Bytes chosen = ResumeRecord(9, "./script/maf.rvk5", "mess");
  Append(chosen, ResumeRows({{6, 1}}));
  seeds.Add("maf-chosen", chosen);
  Bytes unusable = ResumeRecord(9, "./script/maf.rvk5", "mess");
  Append(unusable, ResumeRows({{6, 3}, {2, 1}}));
  seeds.Add("maf-unusable-rows", unusable);
  Bytes cut = chosen;
  cut.resize(cut.size() - 3);
  seeds.Add("maf-cut-rows", cut);
  seeds.Add("maf-0", ResumeRecord(0, "./script/maf.rvk5", "mess"));
  seeds.Add("maf-4", ResumeRecord(4, "./script/maf.rvk5", "mess"));
  seeds.Add("maf-all", ResumeRecord(1000, "./script/maf.rvk5", core::Utf8ToSjis("カイ")));
  seeds.Add("b-4", ResumeRecord(4, "./script/b.rvk5", "mess"));
  seeds.Add("negative", ResumeRecord(-5, "./script/b.rvk5", "mess"));
  seeds.Add("missing-script", ResumeRecord(3, "./script/none.rvk5", "mess"));
  seeds.Add("short", ResumeRecord(2, "./script/b.rvk5", "mess", 4 + 16));
  seeds.Add("empty", Bytes{});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_seed_gen <folder>  (writes <folder>/<target>/...)\n");
    return 1;
  }
  const std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  ArchiveSeeds(root);
  LzSeeds(root);
  LoopPointSeeds(root);
  SoundSeeds(root);
  PictureSeeds(root);
  ScriptSeeds(root);
  ResumeSeeds(root);
  return 0;
}
