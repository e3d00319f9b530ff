// Archive scrambling (the 12-byte key) and the LZ block decoder.
#include <cstring>

#include "content/archive.h"
#include "layer_internal.h"

namespace {

// Builds the 12-byte archive key from a key string, XORs archive data with that key starting at
// any key position, reads and unscrambles bytes from an archive file, and unpacks LZ blocks.
// MakeArchiveKey passes each byte of the repeated key string through TransformKeyByte.
// ApplyArchiveKey and ReadArchiveBytes both work through CopyWithArchiveKey. DecodeLzBlock stands
// alone and keeps every copy within the sizes its header states.
constexpr std::uint8_t kFillByte = 0xAA;
constexpr std::uint8_t kFallbackByte = 0x00;
constexpr std::uint8_t kPositionMask[kArchiveKeyLength] = {0x3A, 0x6F, 0x91, 0xC4, 0x17, 0x5E,
                                                           0xA2, 0xE9, 0x2D, 0x73, 0xB8, 0x0F};

std::uint8_t TransformKeyByte(int position, std::uint8_t b) {
  // The rotation is 1 to 7 bits, never 0 or 8, so both shifts stay in range; position 9 gives 9 %
  // 7 = 2, so r = 3.
  int r = 1 + position % 7;
  std::uint8_t rotated = static_cast<std::uint8_t>((b << r) | (b >> (8 - r)));
  return rotated ^ kPositionMask[position];
}

}  // namespace

namespace content {

void CopyWithArchiveKey(void* dest, const void* src, std::uint64_t size, std::int64_t position,
                        const ArchiveKey* key) {
  auto* out = static_cast<std::uint8_t*>(dest);
  const auto* in = static_cast<const std::uint8_t*>(src);
  // C++ keeps the sign of a negative remainder, so a position of -5 gives -5, which the next line
  // turns into phase 7.
  std::int64_t phase = position % kArchiveKeyLength;
  if (phase < 0) phase += kArchiveKeyLength;
  std::uint64_t i = 0;
  // Byte by byte up to the key's start.
  while (i < size && phase != 0) {
    out[i] = in[i] ^ key->bytes[phase];
    ++i;
    phase = (phase + 1) % kArchiveKeyLength;
  }
  // Four whole keys are three 16-byte vectors: 48 bytes a step.
  typedef std::uint8_t V16 __attribute__((vector_size(16)));
  std::uint8_t wide[48];
  // Phase is 0 from here on, and 48 is four whole keys, so each 48-byte step starts again at key
  // byte 0.
  for (int k = 0; k < 48; ++k) wide[k] = key->bytes[k % kArchiveKeyLength];
  V16 k0, k1, k2;
  std::memcpy(&k0, wide, 16);
  std::memcpy(&k1, wide + 16, 16);
  std::memcpy(&k2, wide + 32, 16);
#pragma GCC unroll 4
  for (; size - i >= 48; i += 48) {
    V16 a, b, c;
    std::memcpy(&a, in + i, 16);
    std::memcpy(&b, in + i + 16, 16);
    std::memcpy(&c, in + i + 32, 16);
    a ^= k0;
    b ^= k1;
    c ^= k2;
    std::memcpy(out + i, &a, 16);
    std::memcpy(out + i + 16, &b, 16);
    std::memcpy(out + i + 32, &c, 16);
  }
  // The tail restarts at key byte 0, which holds because the 48-byte steps ended on a key
  // boundary.
  for (int k = 0; i < size; ++i, k = (k + 1) % kArchiveKeyLength) out[i] = in[i] ^ key->bytes[k];
}

}  // namespace content

void MakeArchiveKey(const char* keyString, ArchiveKey* key) {
  if (!key) return;
  std::size_t length = keyString ? std::strlen(keyString) : 0;
  for (int i = 0; i < kArchiveKeyLength; ++i) {
    // A null or empty string gives kFillByte at every position; a string "ab" gives a, b, a, b and
    // so on before the transform.
    std::uint8_t b = length == 0 ? kFillByte
                                 : static_cast<std::uint8_t>(keyString[static_cast<std::size_t>(i) % length]);
    key->bytes[i] = TransformKeyByte(i, b);
  }
}

void MakeFallbackArchiveKey(ArchiveKey* key) {
  if (key) std::memset(key->bytes, kFallbackByte, sizeof(key->bytes));
}

void ApplyArchiveKey(void* data, std::uint64_t size, std::int64_t position, const ArchiveKey* key) {
  if (!data || !key || size == 0) return;
  content::CopyWithArchiveKey(data, data, size, position, key);
}

std::uint64_t ReadArchiveBytes(void* dest, std::uint64_t size, FileHandle plainFile,
                               const ArchiveKey* key, std::int64_t position) {
  if (!dest || size == 0) return 0;
  // -1 takes the key position from the file's current offset, so the unscrambling matches the file
  // offset where the read began.
  if (position == -1) position = content::PlainTell(plainFile);
  // Read with pread, never through a mapping: an archive cut short on disk
  // while it is open then reads short here instead of faulting.
  std::uint64_t got = content::PlainReadBytes(plainFile, dest, size);
  // Only the bytes actually read are unscrambled; the zero fill after them stays zero.
  ApplyArchiveKey(dest, got, position, key);
  if (got < size) std::memset(static_cast<std::uint8_t*>(dest) + got, 0, size - got);
  return got;
}

std::uint32_t DecodeLzBlock(const void* block, void* dest) {
  if (!block) return 0;
  const auto* in = static_cast<const std::uint8_t*>(block);
  std::uint32_t unpacked, packed;
  std::memcpy(&unpacked, in, 4);
  std::memcpy(&packed, in + 4, 4);
  const std::uint8_t escape = in[8];
  // With a null dest, or a block that is only its header, the stated size is returned without
  // decoding, which lets callers size dest first.
  if (!dest || packed <= kLzHeaderSize) return unpacked;

  auto* out = static_cast<std::uint8_t*>(dest);
  const std::uint8_t* src = in + kLzHeaderSize;
  const std::uint8_t* end = in + packed;
  std::uint64_t produced = 0;
  std::uint64_t previousDistance = 0;  // 0: no copy yet

  while (src < end) {
    std::uint8_t b = *src;
    if (b != escape) {
      if (produced >= unpacked) break;
      out[produced++] = b;
      ++src;
      continue;
    }
    if (end - src < 2) break;
    std::uint8_t c = src[1];
    if (c == escape) {
      if (produced >= unpacked) break;
      out[produced++] = escape;
      src += 2;
      continue;
    }
    // A code byte above the escape is shifted down by one, since the escape value itself marks a
    // literal escape; with escape 0x20, byte 0x21 gives code 0x20 and length 0x20 >> 3 = 4, plus
    // 4, which is 8.
    std::uint32_t code = c > escape ? c - 1u : c;
    const std::uint8_t* p = src + 2;
    std::uint32_t length = code >> 3;
    if (code & 4) {
      if (p >= end) break;
      length |= static_cast<std::uint32_t>(*p++) << 5;
    }
    length += 4;
    std::uint64_t distance;
    // The low two bits choose a distance of one, two or three little-endian bytes plus one, or
    // else reuse of the previous distance (1 when there was none).
    switch (code & 3) {
      case 0:
        if (end - p < 1) goto done;
        distance = p[0];
        p += 1;
        distance += 1;
        break;
      case 1:
        if (end - p < 2) goto done;
        distance = static_cast<std::uint64_t>(p[0]) | (static_cast<std::uint64_t>(p[1]) << 8);
        p += 2;
        distance += 1;
        break;
      case 2:
        if (end - p < 3) goto done;
        distance = static_cast<std::uint64_t>(p[0]) | (static_cast<std::uint64_t>(p[1]) << 8) |
                   (static_cast<std::uint64_t>(p[2]) << 16);
        p += 3;
        distance += 1;
        break;
      default:
        distance = previousDistance ? previousDistance : 1;
        break;
    }
    // A copy that would reach before the output's start or past the unpacked size ends decoding.
    if (distance > produced || length > unpacked - produced) break;
    previousDistance = distance;
    std::uint8_t* to = out + produced;
    const std::uint8_t* from = to - distance;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else {
      // Overlapping run: copy the pattern in chunks that double in size.
      std::uint64_t done = 0;
      // With distance 2 and length 7, the chunks are 2, 2 and then 3 bytes; no chunk's source ever
      // overlaps its destination, so memcpy is usable.
      std::uint64_t chunk = distance;
      while (done < length) {
        std::uint64_t n = length - done < chunk ? length - done : chunk;
        std::memcpy(to + done, from, n);
        done += n;
        chunk = done;
      }
    }
    produced += length;
    src = p;
  }
done:
  return unpacked;
}
