// Whole-file reads through the content layer, for pictures and sounds.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Reads a whole content file through the content layer's live file table
// (ReadWholeFile). `path` is Shift-JIS, relative to the working directory or
// absolute. False (with `out` empty) when the file cannot be opened or read,
// when it is larger than kMaxWholeFileBytes (nothing of it is read) or when
// no memory is left for it.
bool ReadContentFile(const char* path, std::vector<std::uint8_t>& out);

}  // namespace kit
