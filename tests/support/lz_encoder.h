// LZ block encoder for building packed archive files (test support).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// How often each code form was used in a block.
struct LzEncodeStats {
  std::size_t literals = 0;
  std::size_t escapedEscapes = 0;
  std::size_t shortLengths = 0;  // copies without a length byte
  std::size_t longLengths = 0;   // copies with a length byte
  std::size_t distance1 = 0;     // one distance byte
  std::size_t distance2 = 0;
  std::size_t distance3 = 0;
  std::size_t repeatDistance = 0;  // the previous copy's distance
};

// Packs data into one LZ block (9-byte header and codes). A hash-chain match
// finder looks back up to 16 MB; `chainDepth` bounds the candidates tried at
// each position.
std::vector<std::uint8_t> EncodeLzBlock(const std::uint8_t* data, std::size_t size,
                                        LzEncodeStats* stats = nullptr, int chainDepth = 48);

}  // namespace testsupport
