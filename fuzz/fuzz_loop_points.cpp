// Loop texts from arbitrary bytes: the companion "_loop.txt" parser (every
// encoding mark), and the loop text's name made from the bytes taken as a
// UTF-16 sound path. A pair that is read must be a valid loop.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content/loop_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t start = -7, end = -7;
  if (content::ParseSoundLoopText(data, size, &start, &end) == 0) {
    if (start < 0 || end <= start) __builtin_trap();
  } else if (start != -7 || end != -7) {
    __builtin_trap();   // a failed read leaves the outputs untouched
  }

  // The same bytes as a sound path, into an output of exactly its size.
  std::vector<char16_t> path(size / 2 + 1, 0);
  std::memcpy(path.data(), data, size / 2 * 2);
  const std::size_t units = size % 32;
  std::vector<char16_t> out(units, 0x7777);
  MakeSoundLoopTextPath(path.data(), out.data(), units * 2);
  if (units > 0 && std::find(out.begin(), out.end(), u'\0') == out.end())
    __builtin_trap();   // the name is always terminated within the output
  return 0;
}
