// Text in the archive code pages: character walking, upper-casing and
// conversion between code pages.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "content/archive.h"
#include "core/codepage.h"
#include "layer_internal.h"
#include "archive_text.h"

namespace content {

// Bytes per code unit: 1200 and 1201 (UTF-16LE and UTF-16BE in IconvName) give 2, 32766 and 32767
// (UTF-32LE and UTF-32BE there) give 4, and every other value gives 1, unknown pages included.
int CodePageUnit(std::uint32_t cp) {
  switch (cp) {
    case 1200:
    case 1201: return 2;
    case 32766:
    case 32767: return 4;
    default: return 1;
  }
}

// The length is chosen from the lead byte alone. Double-byte pages take two bytes in their lead
// ranges, UTF-8 takes 2 to 4 from the top bits, UTF-16 takes four when the first unit is a high
// surrogate (0xD8 to 0xDB) and UTF-32 always takes four. The result is then clipped to avail, to
// any terminator and to whole units.
std::size_t CharLength(std::uint32_t cp, const std::uint8_t* p, std::size_t avail) {
  if (avail == 0) return 0;
  std::size_t n = 1;
  std::uint8_t b = p[0];
  switch (cp) {
    case 932:
      n = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
      break;
    case 936:
    case 949:
    case 950:
      n = (b >= 0x81 && b <= 0xFE) ? 2 : 1;
      break;
    case 65001:
      n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
      break;
    case 1200:
      // In little-endian order the high byte of the unit is p[1], so it is read only when two
      // bytes are there.
      n = (avail >= 2 && p[1] >= 0xD8 && p[1] <= 0xDB) ? 4 : 2;
      break;
    case 1201:
      n = (p[0] >= 0xD8 && p[0] <= 0xDB) ? 4 : 2;
      break;
    case 32766:
    case 32767:
      n = 4;
      break;
    default:
      n = 1;
      break;
  }
  // A lead byte followed by the end of the text is one character on its own.
  if (n > avail) n = avail;
  std::size_t unit = static_cast<std::size_t>(CodePageUnit(cp));
  if (unit == 1) {
    // A zero trail byte ends the character in front of it. For example Shift-JIS 0x82 0x00 gives
    // 1, so a walk stops on the terminator instead of swallowing it.
    for (std::size_t i = 1; i < n; ++i)
      if (p[i] == 0) return i;
    return n;
  }
  // A lead surrogate followed by the terminator is one unit on its own, and
  // a character never ends inside a unit.
  if (n >= 2 * unit && IsZeroChar(cp, p + unit, unit)) n = unit;
  // Rounds down to whole units: with 3 bytes left in UTF-16, n=4 becomes 2. A value under one
  // unit, such as 1, is kept.
  if (n >= unit) n -= n % unit;
  return n;
}

std::uint32_t CharValue(std::uint32_t cp, const std::uint8_t* p, std::size_t length) {
  int unit = CodePageUnit(cp);
  // Any length other than one unit, such as a two-byte Shift-JIS or UTF-8 character, gives a value
  // that no ASCII comparison can match.
  if (static_cast<int>(length) != unit) return 0x110000;  // several units: never ASCII
  switch (cp) {
    case 1200: return p[0] | (p[1] << 8);
    case 1201: return (p[0] << 8) | p[1];
    case 32766: return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    case 32767: return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    default: return p[0];
  }
}

bool IsZeroChar(std::uint32_t cp, const std::uint8_t* p, std::size_t avail) {
  int unit = CodePageUnit(cp);
  // A tail shorter than one unit counts as the end, so callers never read a partial unit.
  if (avail < static_cast<std::size_t>(unit)) return true;
  for (int i = 0; i < unit; ++i)
    if (p[i]) return false;
  return true;
}

// out must hold length bytes. Only the byte holding the low 8 bits is rewritten, because a to z
// fits there: offset 0 for little-endian and single-byte pages, 1 for UTF-16BE and 3 for UTF-32BE.
void UpperCopy(std::uint32_t cp, const std::uint8_t* p, std::size_t length, std::uint8_t* out) {
  std::memcpy(out, p, length);
  std::uint32_t v = CharValue(cp, p, length);
  if (v >= 'a' && v <= 'z') {
    switch (cp) {
      case 1200:
      case 32766: out[0] = static_cast<std::uint8_t>(v - 32); break;
      case 1201: out[1] = static_cast<std::uint8_t>(v - 32); break;
      case 32767: out[3] = static_cast<std::uint8_t>(v - 32); break;
      default: out[0] = static_cast<std::uint8_t>(v - 32); break;
    }
  }
}

// The terminator is not counted. For example UTF-16LE bytes 41 00 00 00 give 2.
std::size_t TextBytes(std::uint32_t cp, const std::uint8_t* p, std::size_t avail) {
  std::size_t i = 0;
  while (i < avail && !IsZeroChar(cp, p + i, avail - i)) {
    std::size_t n = CharLength(cp, p + i, avail - i);
    if (n == 0) break;
    i += n;
  }
  return i;
}

// out needs (characters + 1) * unit bytes. Each ASCII byte goes into the low-order byte of a
// zeroed unit, and the terminator unit is written without being counted. For example "?" in
// UTF-16BE writes 00 3F 00 00 and returns 2.
std::size_t EncodeAscii(std::uint32_t cp, const char* ascii, std::uint8_t* out) {
  int unit = CodePageUnit(cp);
  std::size_t k = 0;
  for (const char* s = ascii;; ++s) {
    std::uint8_t c = static_cast<std::uint8_t>(*s);
    std::uint8_t unitBytes[4] = {0, 0, 0, 0};
    if (cp == 1201) unitBytes[1] = c;
    else if (cp == 32767) unitBytes[3] = c;
    else unitBytes[0] = c;
    std::memcpy(out + k, unitBytes, static_cast<std::size_t>(unit));
    if (!c) break;
    k += static_cast<std::size_t>(unit);
  }
  return k;
}

namespace {

// A page with no name here gives nullptr, and ConvertArchiveText then returns -1.
const char* IconvName(int cp) {
  switch (cp) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 1252: return "CP1252";
    case 65001: return "UTF-8";
    case 32764: return "ISO-8859-1";
    case 32766: return "UTF-32LE";
    case 32767: return "UTF-32BE";
    default: return nullptr;
  }
}

// ConvertStringCodePage handles a conversion only when both pages are in this set.
bool CoreCodePage(int cp) { return cp == 932 || cp == 65001 || cp == 1200; }

}  // namespace
}  // namespace content

// Returns the bytes written without the terminator, or -1. Once the checks pass, dst always ends
// with a terminator unit.
int ConvertArchiveText(int srcCodePage, const void* src, int dstCodePage, void* dst,
                       std::size_t dstBytes) {
  using namespace content;
  if (CoreCodePage(srcCodePage) && CoreCodePage(dstCodePage))
    return ConvertStringCodePage(srcCodePage, src, dstCodePage, dst, dstBytes);
  const char* from = IconvName(srcCodePage);
  const char* to = IconvName(dstCodePage);
  int dstUnit = CodePageUnit(static_cast<std::uint32_t>(dstCodePage));
  if (!from || !to || !dst || dstBytes < static_cast<std::size_t>(dstUnit)) return -1;
  // The terminator is written first, so the early returns for a null src or a failed iconv_open
  // leave an empty string.
  std::memset(dst, 0, static_cast<std::size_t>(dstUnit));
  if (!src) return 0;
  // The source length comes from a scan for the terminator, with no real bound, so src must be
  // terminated.
  std::size_t srcBytes = TextBytes(static_cast<std::uint32_t>(srcCodePage),
                                   static_cast<const std::uint8_t*>(src), static_cast<std::size_t>(-1) / 2);
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  char* in = const_cast<char*>(static_cast<const char*>(src));
  std::size_t inLeft = srcBytes;
  char* out = static_cast<char*>(dst);
  // One unit of room is held back for the terminator written at the end.
  std::size_t outLeft = dstBytes - static_cast<std::size_t>(dstUnit);
  while (inLeft > 0) {
    std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == EILSEQ || errno == EINVAL) {
      // Replace one unconvertible source unit by '?'.
      std::size_t skip = CharLength(static_cast<std::uint32_t>(srcCodePage),
                                    reinterpret_cast<const std::uint8_t*>(in), inLeft);
      // Skips at least one byte, so the loop always makes progress.
      if (skip == 0) skip = 1;
      in += skip;
      inLeft -= skip;
      std::uint8_t q[8];
      std::size_t qn = EncodeAscii(static_cast<std::uint32_t>(dstCodePage), "?", q);
      // If the '?' does not fit, output stops here.
      if (qn > outLeft) break;
      std::memcpy(out, q, qn);
      out += qn;
      outLeft -= qn;
      continue;
    }
    break;  // E2BIG: output is full, cut here
  }
  iconv_close(cd);
  std::size_t written = static_cast<std::size_t>(out - static_cast<char*>(dst));
  // out is at most dst + dstBytes - dstUnit, so the terminator always fits.
  std::memset(out, 0, static_cast<std::size_t>(dstUnit));
  return static_cast<int>(written);
}
