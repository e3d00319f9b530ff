#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "content_fixture.h"
#include "lz_encoder.h"

using namespace contenttest;

namespace {

std::vector<std::uint8_t> KeyOf(const char* s) {
  ArchiveKey key;
  MakeArchiveKey(s, &key);
  return std::vector<std::uint8_t>(key.bytes, key.bytes + 12);
}

// An LZ block from an escape byte and codes.
std::vector<std::uint8_t> Block(std::uint32_t unpacked, std::uint8_t escape,
                                const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> b(9);
  std::uint32_t packed = static_cast<std::uint32_t>(9 + codes.size());
  std::memcpy(b.data(), &unpacked, 4);
  std::memcpy(b.data() + 4, &packed, 4);
  b[8] = escape;
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

std::string Decode(const std::vector<std::uint8_t>& block, std::size_t prefill = 0) {
  std::uint32_t unpacked;
  std::memcpy(&unpacked, block.data(), 4);
  std::string out(unpacked + prefill, '#');
  EXPECT_EQ(DecodeLzBlock(block.data(), out.data()), unpacked);
  return out;
}

}  // namespace

TEST(ArchiveKey, FixedTransformAndKeyStrings) {
  EXPECT_EQ(KeyOf(nullptr), (std::vector<std::uint8_t>{0x6F, 0xC5, 0xC4, 0x6E, 0x42, 0xF4, 0xF7,
                                                       0xBC, 0x87, 0x26, 0x12, 0x5A}));
  EXPECT_EQ(KeyOf(""), KeyOf(nullptr));
  // A 5-byte string repeats: abcde abcde ab.
  EXPECT_EQ(KeyOf("abcde"), (std::vector<std::uint8_t>{0xF8, 0xE6, 0x8A, 0x82, 0xBB, 0x06, 0x93,
                                                       0x2F, 0xBC, 0x58, 0xAE, 0x43}));
  EXPECT_EQ(KeyOf("0123456789AB"), KeyOf("0123456789ABC"));
  EXPECT_NE(KeyOf("0123456789AB"), KeyOf("0123456789AC"));
  ArchiveKey fallback;
  MakeFallbackArchiveKey(&fallback);
  EXPECT_EQ(std::vector<std::uint8_t>(fallback.bytes, fallback.bytes + 12),
            std::vector<std::uint8_t>(12, 0));
}

TEST(ArchiveKey, PiecesPairWithKeyPositions) {
  ArchiveKey key;
  MakeArchiveKey("key", &key);
  std::vector<std::uint8_t> data = PictureLike(200, 3);
  std::vector<std::uint8_t> whole = data, pieces = data;
  ApplyArchiveKey(whole.data(), 30, 10, &key);
  ApplyArchiveKey(pieces.data(), 5, 10, &key);
  ApplyArchiveKey(pieces.data() + 5, 12, 15, &key);
  ApplyArchiveKey(pieces.data() + 17, 13, 27, &key);
  EXPECT_EQ(whole, pieces);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(whole[i], data[i] ^ key.bytes[(10 + i) % 12]) << i;
  // Long runs at every phase agree with the byte-wise rule; twice restores.
  for (std::int64_t position : {0, 1, 7, 11, 12, 1000001}) {
    std::vector<std::uint8_t> run = data;
    ApplyArchiveKey(run.data(), run.size(), position, &key);
    for (std::size_t i = 0; i < run.size(); ++i)
      ASSERT_EQ(run[i], data[i] ^ key.bytes[(position + i) % 12]) << position << " " << i;
    ApplyArchiveKey(run.data(), run.size(), position, &key);
    EXPECT_EQ(run, data);
  }
}

TEST(LzDecode, CodeForms) {
  // Literals only.
  EXPECT_EQ(Decode(Block(3, 0xFF, {'a', 'b', 'c'})), "abc");
  // The escape byte as a literal only through escape, escape.
  EXPECT_EQ(Decode(Block(3, 'A', {'A', 'A', 'B', 'C'})), "ABC");
  // Length 10 at distance 3 after xyz: code' = (6 << 3) | 0, distance byte 2.
  EXPECT_EQ(Decode(Block(13, 0xFF, {'x', 'y', 'z', 0xFF, 48, 2})), "xyzxyzxyzxyzx");
  // A code byte above the escape stands for one less.
  EXPECT_EQ(Decode(Block(13, 0x10, {'x', 'y', 'z', 0x10, 49, 2})), "xyzxyzxyzxyzx");
  // The repeat code as the first copy uses distance 1.
  EXPECT_EQ(Decode(Block(5, 0xFF, {'a', 0xFF, 3})), "aaaaa");
  // ...and later repeats the previous copy's distance exactly.
  EXPECT_EQ(Decode(Block(11, 0xFF, {'a', 'b', 0xFF, 0, 1, 'c', 0xFF, 3})), "abababcbcbc");
  // A length byte supplies bits 5 and up: 4 + (1 | 2 << 5) = 69.
  std::string longRun = Decode(Block(70, 0xFF, {'q', 0xFF, (1 << 3) | 4 | 0, 2, 0}));
  EXPECT_EQ(longRun, std::string(70, 'q'));
  // Two- and three-byte distances.
  std::vector<std::uint8_t> codes;
  for (int i = 0; i < 300; ++i) codes.push_back(static_cast<std::uint8_t>(i % 200));
  std::vector<std::uint8_t> two = codes;
  two.insert(two.end(), {0xFF, 1, 0x2B, 0x01});  // length 4, distance 0x12B + 1 = 300
  std::string out2 = Decode(Block(304, 0xFF, two));
  EXPECT_EQ(out2.substr(300), out2.substr(0, 4));
  std::vector<std::uint8_t> three = codes;
  three.insert(three.end(), {0xFF, 2, 0x2B, 0x01, 0x00});
  EXPECT_EQ(Decode(Block(304, 0xFF, three)), out2);
}

TEST(LzDecode, DamagedBlocksStopAtTheFaultyCode) {
  // Copy from before the output start.
  EXPECT_EQ(Decode(Block(6, 0xFF, {'a', 0xFF, 0, 5, 'b'})), "a#####");
  // Copy past the unpacked size.
  EXPECT_EQ(Decode(Block(3, 0xFF, {'a', 0xFF, 3})), "a##");
  // Literal past the unpacked size leaves the following buffer bytes alone.
  EXPECT_EQ(Decode(Block(2, 0xFF, {'a', 'b', 'c'}), 1), "ab#");
  // Codes running past the end of the block.
  EXPECT_EQ(Decode(Block(4, 0xFF, {'a', 0xFF})), "a###");
  EXPECT_EQ(Decode(Block(4, 0xFF, {'a', 0xFF, 4})), "a###");
  EXPECT_EQ(Decode(Block(8, 0xFF, {'a', 0xFF, 2, 0, 0})), "a#######");
  // With no destination only the size is reported; no code is read even
  // when the header claims more bytes than the block has.
  std::vector<std::uint8_t> header = Block(1234, 0, {});
  std::uint32_t claimed = 100000;
  std::memcpy(header.data() + 4, &claimed, 4);
  EXPECT_EQ(DecodeLzBlock(header.data(), nullptr), 1234u);
}

TEST(LzEncode, RoundTripsAndUsesEveryCodeForm) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> data;
  for (int b = 0; b < 256; ++b) data.push_back(static_cast<std::uint8_t>(b));
  std::vector<std::uint8_t> noise(70000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  data.insert(data.end(), noise.begin(), noise.end());
  data.insert(data.end(), 5000, 'r');                              // long runs
  data.insert(data.end(), noise.begin(), noise.begin() + 600);    // 3-byte distance
  for (int i = 0; i < 50; ++i) {                                   // short copies, repeats
    data.insert(data.end(), {'p', 'q', 'r', 's', 't', static_cast<std::uint8_t>(i)});
  }
  data.insert(data.end(), noise.end() - 3000, noise.end() - 2000); // 2-byte distance
  std::vector<std::uint8_t> picture = PictureLike(200000, 9);
  data.insert(data.end(), picture.begin(), picture.end());

  testsupport::LzEncodeStats stats;
  std::vector<std::uint8_t> block = testsupport::EncodeLzBlock(data.data(), data.size(), &stats);
  std::vector<std::uint8_t> out(data.size(), 0);
  EXPECT_EQ(DecodeLzBlock(block.data(), out.data()), data.size());
  EXPECT_EQ(out, data);
  EXPECT_GT(stats.literals, 0u);
  EXPECT_GT(stats.escapedEscapes, 0u);
  EXPECT_GT(stats.shortLengths, 0u);
  EXPECT_GT(stats.longLengths, 0u);
  EXPECT_GT(stats.distance1, 0u);
  EXPECT_GT(stats.distance2, 0u);
  EXPECT_GT(stats.distance3, 0u);
  EXPECT_GT(stats.repeatDistance, 0u);

  std::vector<std::uint8_t> empty = testsupport::EncodeLzBlock(nullptr, 0);
  EXPECT_EQ(DecodeLzBlock(empty.data(), out.data()), 0u);
}

TEST(LzEncode, CompressesPictureLikeData) {
  std::vector<std::uint8_t> picture = PictureLike(1 << 20, 4);
  std::vector<std::uint8_t> block = testsupport::EncodeLzBlock(picture.data(), picture.size());
  EXPECT_LT(block.size() * 100, picture.size() * 35);
  std::vector<std::uint8_t> out(picture.size());
  DecodeLzBlock(block.data(), out.data());
  EXPECT_EQ(out, picture);
}
