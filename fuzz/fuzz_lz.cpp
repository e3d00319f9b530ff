// Decodes arbitrary LZ blocks. The header's packed size is cut to the input
// and the unpacked size to 1 MB so that the buffers given to the decoder
// always hold what the header claims.
#include <cstdint>
#include <cstring>
#include <vector>

#include "content/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kLzHeaderSize) return 0;
  std::vector<std::uint8_t> block(data, data + size);
  std::uint32_t unpacked, packed;
  std::memcpy(&unpacked, block.data(), 4);
  std::memcpy(&packed, block.data() + 4, 4);
  if (packed > size) packed = static_cast<std::uint32_t>(size);
  unpacked %= (1u << 20);
  std::memcpy(block.data(), &unpacked, 4);
  std::memcpy(block.data() + 4, &packed, 4);
  block.resize(packed < kLzHeaderSize ? kLzHeaderSize : packed);
  if (DecodeLzBlock(block.data(), nullptr) != unpacked) __builtin_trap();
  std::vector<std::uint8_t> out(unpacked);
  if (DecodeLzBlock(block.data(), out.data()) != unpacked) __builtin_trap();
  return 0;
}
