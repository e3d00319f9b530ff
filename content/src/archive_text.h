// Character walking in the archive code pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace content {
// Bytes per code unit: 1, 2 (UTF-16) or 4 (the four-byte kit codes).
int CodePageUnit(std::uint32_t cp);
// Length in bytes of the character at p (never more than avail).
std::size_t CharLength(std::uint32_t cp, const std::uint8_t* p, std::size_t avail);
// The value of a one-unit character (ASCII for single-byte characters);
// a multi-unit character gives a value above the Unicode range.
std::uint32_t CharValue(std::uint32_t cp, const std::uint8_t* p, std::size_t length);
// True at a terminator (or when fewer bytes than a unit remain).
bool IsZeroChar(std::uint32_t cp, const std::uint8_t* p, std::size_t avail);
// Copies one character with a-z turned into A-Z.
void UpperCopy(std::uint32_t cp, const std::uint8_t* p, std::size_t length, std::uint8_t* out);
// Length in bytes of a zero-terminated text (at most avail).
std::size_t TextBytes(std::uint32_t cp, const std::uint8_t* p, std::size_t avail);
// Writes an ASCII text with its terminator in the code page; returns the
// bytes without the terminator.
std::size_t EncodeAscii(std::uint32_t cp, const char* ascii, std::uint8_t* out);
}  // namespace content
