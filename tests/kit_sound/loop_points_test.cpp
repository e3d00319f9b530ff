// Loop points from the companion loop text and from Ogg Vorbis comment tags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/file_access.h"
#include "content/loop_points.h"
#include "core/codepage.h"
#include "media_fixtures.h"

namespace {

using media_fixtures::Bytes;

// Copies the string's characters without a terminator.
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Starts with the byte-order mark, then splits each UTF-16 unit into two bytes in that order: 'L'
// (0x004C) gives 4C 00 little-endian and 00 4C big-endian.
Bytes Utf16(const std::string& utf8, bool bigEndian) {
  Bytes b = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : core::Utf8ToUtf16(utf8)) {
    const std::uint8_t lo = c & 0xFF, hi = c >> 8;
    b.push_back(bigEndian ? hi : lo);
    b.push_back(bigEndian ? lo : hi);
  }
  return b;
}

// start and end are checked only when result is 0.
struct TextCase {
  const char* name;
  Bytes bytes;
  int result;
  std::int32_t start, end;
};

TEST(SoundLoopText, ParsesPairsAndRefusesMalformedTexts) {
  const std::string sjisComment = core::Utf8ToSjis("ループ\n");
  // LOOPLENGTH cases expect end = start + length (100 + 500 = 600). The last-but-one case expects
  // a refusal because 2000000000 + 2000000000 is above the int32 maximum of 2147483647.
  const std::vector<TextCase> cases = {
      {"length", Raw("LOOPSTART=100\r\nLOOPLENGTH=500\r\n"), 0, 100, 600},
      {"absolute end", Raw("LOOPSTART=100\nLOOPEND=500"), 0, 100, 500},
      {"blanks around", Raw("LOOPSTART = 44100 \n  LOOPEND : = x 88200\n"), 0, 44100, 88200},
      {"utf-16le", Utf16("LOOPSTART=100\nLOOPLENGTH=500", false), 0, 100, 600},
      {"utf-16be", Utf16("LOOPSTART=100\nLOOPLENGTH=500", true), 0, 100, 600},
      {"utf-8 mark", Raw("\xEF\xBB\xBFLOOPSTART=100\nLOOPLENGTH=500"), 0, 100, 600},
      {"shift-jis", Raw(sjisComment + "LOOPSTART=100\nLOOPLENGTH=500"), 0, 100, 600},
      {"end before start", Raw("LOOPSTART=100\nLOOPEND=50"), -1, 0, 0},
      {"end equals start", Raw("LOOPSTART=100\nLOOPEND=100"), -1, 0, 0},
      {"no separator", Raw("LOOPSTART=100LOOPEND=200"), -1, 0, 0},
      {"first L of another word", Raw("Loop of the title\nLOOPSTART=1\nLOOPEND=9"), -1, 0, 0},
      {"ends after start", Raw("LOOPSTART=100"), -1, 0, 0},
      {"no end key", Raw("LOOPSTART=100\n"), -1, 0, 0},
      {"lower case", Raw("loopstart=1\nloopend=9"), -1, 0, 0},
      {"start without =", Raw("LOOPSTART 100\nLOOPEND=200"), -1, 0, 0},
      {"end without digits", Raw("LOOPSTART=100\nLOOPEND="), -1, 0, 0},
      {"too short", Raw("L="), -1, 0, 0},
      {"absurd start", Raw("LOOPSTART=99999999999\nLOOPEND=5"), -1, 0, 0},
      {"length past 31 bits", Raw("LOOPSTART=2000000000\nLOOPLENGTH=2000000000"), -1, 0, 0},
      {"zero before the text", Bytes{'L', 'O', 0, 'L', 'O', 'O', 'P'}, -1, 0, 0},
  };
  for (const auto& c : cases) {
    // The -7 sentinel lets the failing cases prove that the outputs are left untouched.
    std::int32_t start = -7, end = -7;
    const int rc = content::ParseSoundLoopText(c.bytes.data(), c.bytes.size(), &start, &end);
    EXPECT_EQ(rc, c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(start, c.start) << c.name;
      EXPECT_EQ(end, c.end) << c.name;
    } else {
      EXPECT_EQ(start, -7) << c.name << ": outputs must stay untouched";
      EXPECT_EQ(end, -7) << c.name;
    }
  }
}

TEST(SoundLoopText, OnlyTheFirst239CharactersCount) {
  const std::string head = "LOOPSTART=100\n";
  // Spaces pad the head so that LOOPEND begins at character at: for 200 that is 186 spaces after
  // the 14-character head, and the 11-character key then ends at 211.
  auto withEndAt = [&](std::size_t at) {
    std::string text = head + std::string(at - head.size(), ' ') + "LOOPEND=200";
    return Raw(text);
  };
  // After the first call, end still holds 200, so the later failing calls are judged by their
  // return code alone.
  std::int32_t start = 0, end = 0;
  const Bytes inside = withEndAt(200);      // key ends at character 211
  EXPECT_EQ(content::ParseSoundLoopText(inside.data(), inside.size(), &start, &end), 0);
  EXPECT_EQ(end, 200);
  const Bytes beyond = withEndAt(235);      // the key's value lies past character 239
  EXPECT_EQ(content::ParseSoundLoopText(beyond.data(), beyond.size(), &start, &end), -1);
  // In this UTF-16 text the key begins at character 300, well past the limit.
  const Bytes wideBeyond = Utf16(std::string(head) + std::string(286, ' ') + "LOOPEND=200", false);
  EXPECT_EQ(content::ParseSoundLoopText(wideBeyond.data(), wideBeyond.size(), &start, &end), -1);
}

TEST(SoundLoopText, PathReplacesTheExtension) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"./se/a.ogg", u"./se/a_loop.txt"},
      {u"./bgm/Menu.mp3", u"./bgm/Menu_loop.txt"},
      {u"./bgm/noext", u"_loop.txt"},   // the last "." is the one of "./"
      {u"noext", u"noext_loop.txt"},
      {u"a.b.wav", u"a.b_loop.txt"},
  };
  for (const auto& c : cases) {
    char16_t out[64];
    // The size is given in bytes (sizeof of a char16_t array), so small, 6 units or 12 bytes,
    // keeps 5 units and the terminator.
    MakeSoundLoopTextPath(c.in, out, sizeof out);
    EXPECT_EQ(std::u16string(out), std::u16string(c.out));
  }
  char16_t small[6];
  MakeSoundLoopTextPath(u"./se/a.ogg", small, sizeof small);
  EXPECT_EQ(std::u16string(small), u"./se/");   // cut to 5 units and the terminator
}

// The text is written to a scratch directory and read back by its UTF-16 path; a file that does
// not exist yields -1.
TEST(SoundLoopText, ReadsTheFileThroughTheFileTable) {
  media_fixtures::ScratchDir dir("looptext");
  ASSERT_TRUE(media_fixtures::WriteBytes(dir.path() / "a_loop.txt", Raw("LOOPSTART=10\nLOOPEND=20\n")));
  const std::u16string path = core::Utf8ToUtf16((dir.path() / "a_loop.txt").string());
  std::int32_t start = 0, end = 0;
  EXPECT_EQ(ReadSoundLoopText(path.c_str(), &start, &end), 0);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 20);
  const std::u16string missing = core::Utf8ToUtf16((dir.path() / "b_loop.txt").string());
  EXPECT_EQ(ReadSoundLoopText(missing.c_str(), &start, &end), -1);
}

// Opens an Ogg image through a memory stream, as the kit does.
struct OpenedOgg {
  // convert is zeroed so that fields the opener does not set start from zero, and a failed open
  // still leaves the destructor something to close.
  explicit OpenedOgg(const Bytes& bytes, bool alternate = false) {
    std::memset(&convert, 0, sizeof convert);
    memory = CreateMemoryStream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    convert.stream = MakeStreamSource(GetMemoryStreamFunctions(), ToStreamHandle(memory));
    // Two bytes per sample; the stream-description test expects 16 bits per sample.
    convert.sampleBytes = 2;
    convert.alternateDecoder = alternate ? 1 : 0;
    result = OpenOggVorbisSound(&convert);
  }
  // Closes in reverse order of opening: the decoder first, then the memory stream it reads.
  ~OpenedOgg() {
    CloseOggVorbisSound(&convert);
    CloseMemoryStream(ToStreamHandle(memory));
  }
  SoundConvert convert;
  MemoryStream* memory;
  int result;
};

TEST(OggVorbisLoopTags, PairFromTheCommentTags) {
  const auto pcm = media_fixtures::TonePcm(4000, 1, 22050, 440);
  const struct {
    std::vector<std::string> tags;
    // Only start is compared to -1 for the no-loop cases, because a refusal must leave the outputs
    // at -7.
    std::int32_t start, end;   // -1: no loop
  } cases[] = {
      {{"LOOPSTART=0"}, 0, 4000},                        // to the end of the stream
      {{"LOOPLENGTH=1000"}, 0, 1000},
      {{"LOOPSTART=10", "LOOPLENGTH=5", "LOOPSTART=20"}, 20, 25},   // the later start counts
      {{"TITLE=x", "LOOPSTART=  300", "LOOPLENGTH=700"}, 300, 1000},
      {{"loopstart=5", "looplength=9"}, -1, -1},
      {{"LOOPSTART=-5"}, -1, -1},
      {{}, -1, -1},
  };
  for (const auto& c : cases) {
    OpenedOgg ogg(media_fixtures::MakeOggVorbis(pcm, 1, 22050, c.tags));
    ASSERT_EQ(ogg.result, 0);
    std::int32_t start = -7, end = -7;
    const int rc = GetOggVorbisLoopPoints(&ogg.convert, &start, &end);
    if (c.start < 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(start, -7);
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(end, c.end);
    }
  }
}

// Two channels of 2-byte samples give blockAlign 4 and 32000 × 4 = 128000 bytes per second. 3000
// frames give a dataSize of 12000, and loopEnd is the frame count even though only LOOPSTART is
// tagged.
TEST(OggVorbisLoopTags, DescribesTheStreamInBothOpeningWays) {
  const Bytes bytes = media_fixtures::MakeOggVorbis(media_fixtures::TonePcm(3000, 2, 32000, 300), 2, 32000,
                                                    {"LOOPSTART=100"});
  // Both decoders must describe the stream identically.
  for (bool alternate : {false, true}) {
    OpenedOgg ogg(bytes, alternate);
    ASSERT_EQ(ogg.result, 0);
    EXPECT_EQ(ogg.convert.kind, kSoundConvertOggVorbis);
    EXPECT_EQ(ogg.convert.format.formatTag, 1);
    EXPECT_EQ(ogg.convert.format.channels, 2);
    EXPECT_EQ(ogg.convert.format.sampleRate, 32000u);
    EXPECT_EQ(ogg.convert.format.blockAlign, 4);
    EXPECT_EQ(ogg.convert.format.bitsPerSample, 16);
    EXPECT_EQ(ogg.convert.format.bytesPerSecond, 128000u);
    EXPECT_EQ(ogg.convert.dataSize, 3000 * 4);
    EXPECT_EQ(ogg.convert.loopEnd, 3000);
  }
}

TEST(OggVorbisLoopTags, RefusesWhatIsNotVorbis) {
  // Text that begins with "OggS", an empty image and a WAV image must all fail to open as Vorbis.
  const Bytes bytes[] = {Raw("OggS but not really a stream at all"), Bytes{},
                         media_fixtures::MakeWav(media_fixtures::CounterPcm(100, 1), 1, 8000)};
  for (const auto& b : bytes) {
    OpenedOgg ogg(b);
    EXPECT_EQ(ogg.result, -1);
    // A failed open leaves no loop to report, even with null outputs.
    EXPECT_EQ(GetOggVorbisLoopPoints(&ogg.convert, nullptr, nullptr), -1);
  }
  char buffer[4];
  // With a null handle, each callback returns its error value; read reports it as size_t(-1).
  EXPECT_EQ(OggVorbisReadCallback(buffer, 1, 4, nullptr), static_cast<std::size_t>(-1));
  EXPECT_EQ(OggVorbisSeekCallback(nullptr, 0, 0), -1);
  EXPECT_EQ(OggVorbisCloseCallback(nullptr), -1);
  EXPECT_EQ(OggVorbisTellCallback(nullptr), -1);
}

}  // namespace
