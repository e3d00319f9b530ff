/*
 * Converts zero-terminated text between CP932, UTF-8 and UTF-16LE through iconv. Each thread keeps
 * one iconv descriptor per code-page pair, which ConvertStringCodePage resets on reuse. It feeds
 * the whole source in one pass, writes '?' for each undecodable character and goes on, and cuts at
 * a whole character when the output is full. The core:: string helpers pad their input with a zero
 * terminator and size the output buffer for the largest growth, then copy the result back into a
 * std::string or std::u16string.
 */
#include "core/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const char* IconvName(int codePage) {
  switch (codePage) {
    case core::kCodePageShiftJis: return "CP932";
    case core::kCodePageUtf8: return "UTF-8";
    case core::kCodePageUtf16: return "UTF-16LE";
    default: return nullptr;
  }
}

int UnitSize(int codePage) { return codePage == core::kCodePageUtf16 ? 2 : 1; }

std::size_t SourceLength(int codePage, const void* src) {
  if (codePage == core::kCodePageUtf16) {
    const auto* p = static_cast<const unsigned char*>(src);
    std::size_t n = 0;
    while (p[n] != 0 || p[n + 1] != 0) n += 2;
    return n;
  }
  return std::strlen(static_cast<const char*>(src));
}

// Length of one undecodable source character to skip: a Shift-JIS lead byte
// with a trail takes two bytes, a lone UTF-16 unit two, anything else one.
std::size_t InvalidSkip(int codePage, const unsigned char* p, std::size_t left) {
  if (codePage == core::kCodePageUtf16) return left >= 2 ? 2 : left;
  // A Shift-JIS lead byte is skipped together with its trail byte, so the trail byte is not
  // decoded again as a character of its own.
  if (codePage == core::kCodePageShiftJis && core::IsSjisLeadByte(p[0]) && left >= 2) return 2;
  return 1;
}

// iconv descriptors are not thread-safe; keep one per pair per thread.
struct ConverterCache {
  iconv_t cd[3][3];
  ConverterCache() {
    for (auto& row : cd)
      for (auto& c : row) c = reinterpret_cast<iconv_t>(-1);
  }
  ~ConverterCache() {
    for (auto& row : cd)
      for (auto& c : row)
        if (c != reinterpret_cast<iconv_t>(-1)) iconv_close(c);
  }
};

int Index(int codePage) {
  switch (codePage) {
    case core::kCodePageShiftJis: return 0;
    case core::kCodePageUtf8: return 1;
    case core::kCodePageUtf16: return 2;
    default: return -1;
  }
}

iconv_t Converter(int from, int to) {
  thread_local ConverterCache cache;
  // Index gives -1 for an unknown code page; ConvertStringCodePage has already rejected those
  // through IconvName before it gets here.
  iconv_t& cd = cache.cd[Index(from)][Index(to)];
  // iconv_open takes the target first. A failed open stays at -1 and is tried again on the next
  // call; a descriptor being reused is reset to its initial shift state.
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(IconvName(to), IconvName(from));
  else iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

void WriteTerminator(unsigned char* at, int unit) {
  at[0] = 0;
  if (unit == 2) at[1] = 0;
}

}  // namespace

int ConvertStringCodePage(int srcCodePage, const void* src, int dstCodePage, void* dst,
                          std::size_t dstBytes) {
  const int unit = UnitSize(dstCodePage);
  auto* out = static_cast<unsigned char*>(dst);
  if (dst == nullptr || dstBytes < static_cast<std::size_t>(unit)) return -1;
  if (!IconvName(srcCodePage) || !IconvName(dstCodePage)) {
    WriteTerminator(out, unit);
    return -1;
  }
  if (src == nullptr) {
    WriteTerminator(out, unit);
    return 0;
  }
  const std::size_t srcLen = SourceLength(srcCodePage, src);
  const std::size_t capacity = dstBytes - unit;  // room left for the terminator
  char* in = const_cast<char*>(static_cast<const char*>(src));
  std::size_t inLeft = srcLen;
  char* o = reinterpret_cast<char*>(out);
  std::size_t outLeft = capacity;

  iconv_t cd = Converter(srcCodePage, dstCodePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    WriteTerminator(out, unit);
    return -1;
  }
  while (inLeft > 0) {
    std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Any result other than -1 means iconv took all of the input.
    if (r != static_cast<std::size_t>(-1)) break;
    const int error = errno;
    if (error == E2BIG) break;  // cut at a whole character
    errno = error;
    // EILSEQ or EINVAL: replace one source character by '?'.
    if (outLeft < static_cast<std::size_t>(unit)) break;
    *o++ = '?';
    if (unit == 2) *o++ = 0;
    // The '?' fills one destination unit, so for UTF-16 a zero high byte follows it.
    outLeft -= unit;
    // An incomplete character at the end of the input counts as one.
    std::size_t skip = errno == EINVAL
                           ? inLeft
                           : InvalidSkip(srcCodePage, reinterpret_cast<unsigned char*>(in), inLeft);
    in += skip;
    inLeft -= skip;
    // The descriptor is reset after each skipped character so that the next character starts from
    // a clean state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush shift state (none of our code pages has one, but be correct).
  iconv(cd, nullptr, nullptr, &o, &outLeft);
  // Example: dstBytes 10 for UTF-16 gives capacity 8; if 2 units are written, outLeft is 4,
  // written is 4 and the terminator goes at bytes 4 and 5.
  const std::size_t written = capacity - outLeft;
  WriteTerminator(out + written, unit);
  return static_cast<int>(written);
}

namespace core {

// These are the CP932 lead-byte ranges: 0x81–0x9F and 0xE0–0xFC.
bool IsSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

int SjisCharLength(const char* p) {
  const auto b = static_cast<unsigned char>(p[0]);
  // A lead byte followed by the terminator counts as one byte, so the terminator is never taken as
  // a trail byte.
  if (IsSjisLeadByte(b) && p[1] != 0) return 2;
  return 1;
}

namespace {
template <typename Out, typename In>
Out ConvertAll(int from, const In& in, int to) {
  const std::size_t inBytes = in.size() * sizeof(typename In::value_type);
  // Worst case growth: 1 byte -> 3 bytes (UTF-8) or 2 bytes (UTF-16) per unit.
  std::vector<unsigned char> buffer(inBytes * 4 + 4);
  // Two zero bytes end the copy, which terminates it both for the one-byte code pages and for
  // UTF-16. Input that holds an embedded zero converts only up to that zero.
  std::vector<unsigned char> source(inBytes + 2, 0);
  std::memcpy(source.data(), in.data(), inBytes);
  int n = ConvertStringCodePage(from, source.data(), to, buffer.data(), buffer.size());
  // An unknown code page or a failed iconv_open gives an empty string, the same result as empty
  // input.
  if (n < 0) return Out();
  Out out;
  out.resize(n / sizeof(typename Out::value_type));
  std::memcpy(out.data(), buffer.data(), out.size() * sizeof(typename Out::value_type));
  return out;
}
}  // namespace

std::string SjisToUtf8(const std::string& s) { return ConvertAll<std::string>(kCodePageShiftJis, s, kCodePageUtf8); }
std::string Utf8ToSjis(const std::string& s) { return ConvertAll<std::string>(kCodePageUtf8, s, kCodePageShiftJis); }
std::u16string SjisToUtf16(const std::string& s) { return ConvertAll<std::u16string>(kCodePageShiftJis, s, kCodePageUtf16); }
std::u16string Utf8ToUtf16(const std::string& s) { return ConvertAll<std::u16string>(kCodePageUtf8, s, kCodePageUtf16); }
std::string Utf16ToUtf8(const std::u16string& s) { return ConvertAll<std::string>(kCodePageUtf16, s, kCodePageUtf8); }
std::string Utf16ToSjis(const std::u16string& s) { return ConvertAll<std::string>(kCodePageUtf16, s, kCodePageShiftJis); }

}  // namespace core
