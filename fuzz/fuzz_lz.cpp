// Decodes arbitrary LZ blocks and checks the result against a plain
// byte-at-a-time reading of the same codes. The header's packed size is cut
// to the input and the unpacked size to 64 KB, so that the buffers given to
// the decoder hold exactly what the header claims (a read or write past them
// is seen) and every input stays cheap.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "content/archive.h"

// Keeps a function out of the coverage the fuzzer steers by (clang only).
#if defined(__clang__)
#define NOT_STEERING __attribute__((no_sanitize("coverage")))
#else
#define NOT_STEERING
#endif

namespace {

constexpr std::uint32_t kMaxUnpacked = 1u << 16;

// The block's codes read one output byte at a time: what the decoder must
// produce, up to the first code it cannot carry out. Returns the bytes
// produced. Left out of the coverage the fuzzer steers by (it would only
// mirror the decoder's) and of its comparison tracing, which would cost more
// than the decoding.
NOT_STEERING std::uint32_t ReferenceDecode(const std::uint8_t* block, std::uint8_t* out) {
  std::uint32_t unpacked, packed;
  std::memcpy(&unpacked, block, 4);
  std::memcpy(&packed, block + 4, 4);
  const std::uint8_t escape = block[8];
  std::uint32_t at = kLzHeaderSize, produced = 0, lastDistance = 0;
  while (at < packed) {
    const std::uint8_t b = block[at];
    if (b != escape || (packed - at >= 2 && block[at + 1] == escape)) {
      if (produced == unpacked) return produced;
      out[produced++] = b;
      at += b != escape ? 1 : 2;
      continue;
    }
    if (packed - at < 2) return produced;
    const std::uint8_t c = block[at + 1];
    at += 2;
    const std::uint32_t code = c > escape ? c - 1u : c;
    std::uint32_t length = code >> 3;
    if (code & 4) {
      if (at >= packed) return produced;
      length |= static_cast<std::uint32_t>(block[at++]) << 5;
    }
    length += 4;
    std::uint32_t distance = lastDistance ? lastDistance : 1;
    if ((code & 3) != 3) {
      const std::uint32_t bytes = (code & 3) + 1;
      if (packed - at < bytes) return produced;
      distance = 1;
      for (std::uint32_t i = 0; i < bytes; ++i) distance += static_cast<std::uint32_t>(block[at++]) << (8 * i);
    }
    if (distance > produced || length > unpacked - produced) return produced;
    lastDistance = distance;
    for (std::uint32_t i = 0; i < length; ++i, ++produced) out[produced] = out[produced - distance];
  }
  return produced;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kLzHeaderSize) return 0;
  std::uint32_t unpacked, packed;
  std::memcpy(&unpacked, data, 4);
  std::memcpy(&packed, data + 4, 4);
  if (packed > size) packed = static_cast<std::uint32_t>(size);
  if (unpacked > kMaxUnpacked) unpacked %= kMaxUnpacked + 1;
  const std::size_t blockBytes = packed < kLzHeaderSize ? kLzHeaderSize : packed;

  auto* block = static_cast<std::uint8_t*>(std::malloc(blockBytes));
  std::memcpy(block, data, blockBytes);
  std::memcpy(block, &unpacked, 4);
  std::memcpy(block + 4, &packed, 4);
  // The output is exactly the stated size; bytes the codes do not reach keep
  // their fill.
  auto* out = static_cast<std::uint8_t*>(std::malloc(unpacked ? unpacked : 1));
  std::memset(out, 0x5A, unpacked);
  static std::uint8_t expected[kMaxUnpacked];

  if (DecodeLzBlock(block, nullptr) != unpacked) __builtin_trap();
  if (DecodeLzBlock(block, out) != unpacked) __builtin_trap();
  const std::uint32_t produced = ReferenceDecode(block, expected);
  static std::uint8_t fill[kMaxUnpacked];
  if (fill[0] != 0x5A) std::memset(fill, 0x5A, sizeof fill);
  if (std::memcmp(out, expected, produced) != 0 ||
      std::memcmp(out + produced, fill, unpacked - produced) != 0)
    __builtin_trap();

  std::free(out);
  std::free(block);
  return 0;
}
