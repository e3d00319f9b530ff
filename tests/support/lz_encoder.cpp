/*
 * Compresses a byte buffer into one LZ block. The block has a 9-byte header (unpacked size, packed
 * size, escape byte) followed by literals and copy codes. The escape is the rarest byte value. A
 * literal equal to it is written twice, and any other escape starts a copy code. Matches come from
 * hash chains over 4-byte prefixes in head and prev. A copy that reuses the previous copy's
 * distance may drop its distance bytes.
 */
#include "lz_encoder.h"

#include <cstring>

namespace testsupport {
namespace {

constexpr std::size_t kMinMatch = 4;
// lengthCode is length minus 4 and holds 13 bits: 5 in the code byte and 8 in the length byte.
// 8191 + 4 = 8195.
constexpr std::size_t kMaxMatch = 8195;
// Three distance bytes hold distance − 1 up to 0xFFFFFF, so the largest distance is 2^24.
constexpr std::size_t kMaxDistance = 1u << 24;
constexpr int kHashBits = 17;

// memcpy reads the 4 bytes without an alignment requirement. The top kHashBits bits of the product
// pick one of 131072 chains.
std::uint32_t Hash4(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - kHashBits);
}

// `from` lies before `at`, and the two ranges may overlap. At distance 1, a run of one byte value
// matches up to the length limit.
std::size_t MatchLength(const std::uint8_t* data, std::size_t size, std::size_t at,
                        std::size_t from) {
  std::size_t limit = size - at < kMaxMatch ? size - at : kMaxMatch;
  std::size_t n = 0;
  while (n < limit && data[from + n] == data[at + n]) ++n;
  return n;
}

// Counts the bytes of distance − 1. Distance 256 gives 255, one byte; distance 257 gives 256, two
// bytes.
int DistanceBytes(std::size_t distance) {
  std::size_t d = distance - 1;
  return d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
}

}  // namespace

std::vector<std::uint8_t> EncodeLzBlock(const std::uint8_t* data, std::size_t size,
                                        LzEncodeStats* stats, int chainDepth) {
  LzEncodeStats local;
  LzEncodeStats& st = stats ? *stats : local;
  st = LzEncodeStats{};

  std::size_t counts[256] = {};
  for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
  // Ties go to the lowest byte value, because only a strictly smaller count replaces the current
  // escape.
  std::uint8_t escape = 0;
  for (int b = 1; b < 256; ++b)
    if (counts[b] < counts[escape]) escape = static_cast<std::uint8_t>(b);

  // Nine placeholder bytes hold the header, which is filled in once the packed size is known.
  std::vector<std::uint8_t> out(9);
  out.reserve(size / 2 + 64);
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> prev(size, -1);
  auto insert = [&](std::size_t at) {
    // Positions with fewer than 4 bytes left are not hashed, so Hash4 stays inside the data.
    if (at + kMinMatch > size) return;
    std::uint32_t h = Hash4(data + at);
    prev[at] = head[h];
    head[h] = static_cast<std::int64_t>(at);
  };
  auto emitLiteral = [&](std::uint8_t b) {
    out.push_back(b);
    if (b == escape) {
      out.push_back(escape);
      ++st.escapedEscapes;
    } else {
      ++st.literals;
    }
  };

  std::size_t previousDistance = 0;  // 0: no copy yet (the repeat code means 1)
  std::size_t i = 0;
  while (i < size) {
    std::size_t bestLength = 0, bestDistance = 0;
    // Before the first copy, the repeat code stands for distance 1.
    std::size_t repeat = previousDistance ? previousDistance : 1;
    std::size_t repeatLength = i >= repeat ? MatchLength(data, size, i, i - repeat) : 0;
    if (i + kMinMatch <= size) {
      std::int64_t candidate = head[Hash4(data + i)];
      // Walks the newest candidates first. It stops at chainDepth candidates, at the first one
      // beyond kMaxDistance (older ones are farther still), or at a maximal match. Only a strictly
      // longer match replaces the best, so the nearest of equal matches wins.
      for (int depth = chainDepth; candidate >= 0 && depth > 0; --depth) {
        std::size_t distance = i - static_cast<std::size_t>(candidate);
        if (distance > kMaxDistance) break;
        std::size_t length = MatchLength(data, size, i, static_cast<std::size_t>(candidate));
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == kMaxMatch) break;
        }
        candidate = prev[static_cast<std::size_t>(candidate)];
      }
    }
    // The repeat copy wins when its length plus the distance bytes it saves reaches the best
    // explicit length. Example: repeat 10 against 11 at distance 300 (2 bytes): 12 ≥ 11, so the
    // repeat copy is used.
    bool useRepeat = repeatLength >= kMinMatch &&
                     repeatLength + static_cast<std::size_t>(DistanceBytes(bestDistance ? bestDistance : 1)) >= bestLength;
    std::size_t length = useRepeat ? repeatLength : bestLength;
    std::size_t distance = useRepeat ? repeat : bestDistance;
    std::size_t lengthCode = length >= kMinMatch ? length - kMinMatch : 0;
    // A copy with the repeat code and a length byte whose low bits are all set
    // has no code byte; it takes an explicit distance instead.
    if (useRepeat && lengthCode >= 32 && (lengthCode & 31) == 31) useRepeat = false;
    // Cost is the escape plus the code byte, a length byte when lengthCode ≥ 32, and any distance
    // bytes. Example: length 4 at distance 1000 costs 4, so a literal is emitted.
    std::size_t cost = 2 + (lengthCode >= 32 ? 1 : 0) + (useRepeat ? 0 : DistanceBytes(distance));
    if (length < kMinMatch || cost >= length) {
      emitLiteral(data[i]);
      insert(i);
      ++i;
      continue;
    }
    // Bits 3–7 hold the low 5 bits of lengthCode, bit 2 marks a length byte, and bits 0–1 give the
    // distance form (0–2 for 1–3 bytes, 3 for repeat).
    std::uint32_t code = static_cast<std::uint32_t>((lengthCode & 31) << 3);
    if (lengthCode >= 32) code |= 4;
    int distanceCode = useRepeat ? 3 : DistanceBytes(distance) - 1;
    code |= static_cast<std::uint32_t>(distanceCode);
    // Codes at or above the escape move up by one, so a code byte never equals the escape. Code
    // 255 (31<<3|4|3) is excluded, so the shift never passes 255.
    std::uint8_t c = static_cast<std::uint8_t>(code >= escape ? code + 1 : code);
    out.push_back(escape);
    out.push_back(c);
    if (lengthCode >= 32) {
      // Example: length 100 gives lengthCode 96, code bits 0, and length byte 3.
      out.push_back(static_cast<std::uint8_t>(lengthCode >> 5));
      ++st.longLengths;
    } else {
      ++st.shortLengths;
    }
    // Distances are stored minus one, low byte first.
    std::size_t d = distance - 1;
    switch (distanceCode) {
      case 0: out.push_back(static_cast<std::uint8_t>(d)); ++st.distance1; break;
      case 1:
        out.push_back(static_cast<std::uint8_t>(d));
        out.push_back(static_cast<std::uint8_t>(d >> 8));
        ++st.distance2;
        break;
      case 2:
        out.push_back(static_cast<std::uint8_t>(d));
        out.push_back(static_cast<std::uint8_t>(d >> 8));
        out.push_back(static_cast<std::uint8_t>(d >> 16));
        ++st.distance3;
        break;
      default: ++st.repeatDistance; break;
    }
    previousDistance = distance;
    // Every position inside the copy enters the chains, so later matches can start within it.
    for (std::size_t k = 0; k < length; ++k) insert(i + k);
    i += length;
  }
  // The sizes are stored in host byte order, truncated to 32 bits.
  std::uint32_t unpacked = static_cast<std::uint32_t>(size);
  std::uint32_t packed = static_cast<std::uint32_t>(out.size());
  std::memcpy(out.data(), &unpacked, 4);
  std::memcpy(out.data() + 4, &packed, 4);
  out[8] = escape;
  return out;
}

}  // namespace testsupport
