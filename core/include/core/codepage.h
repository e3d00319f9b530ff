// Code-page conversion shared by every layer.
//
// Supported code pages: 932 (Windows Shift-JIS, CP932), 65001 (UTF-8) and
// 1200 (UTF-16LE). Text is zero-terminated in its code page (a 16-bit zero
// for 1200).
#pragma once
#include <cstddef>
#include <string>

namespace core {
constexpr int kCodePageShiftJis = 932;
constexpr int kCodePageUtf8 = 65001;
constexpr int kCodePageUtf16 = 1200;
}  // namespace core

// Converts the zero-terminated `src` from `srcCodePage` into `dst`, writing at
// most `dstBytes` bytes including the terminator (two zero bytes for 1200).
// Output that does not fit is cut at a whole character. A byte sequence that
// is not valid in the source code page is replaced by '?' (one character) and
// conversion goes on. Returns the number of bytes written without the
// terminator, or -1 when a code page is unknown or dst is null / dstBytes is
// too small to hold even the terminator (dst is then left as empty as it can
// be).
int ConvertStringCodePage(int srcCodePage, const void* src, int dstCodePage, void* dst,
                          std::size_t dstBytes);

namespace core {
// Convenience forms for code outside the Parts' fixed buffers.
std::string SjisToUtf8(const std::string& sjis);
std::string Utf8ToSjis(const std::string& utf8);
std::u16string SjisToUtf16(const std::string& sjis);
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);
std::string Utf16ToSjis(const std::u16string& utf16);
// Length in bytes of the Shift-JIS character starting at p (1 or 2; 1 at a
// lead byte followed by the terminator).
int SjisCharLength(const char* p);
bool IsSjisLeadByte(unsigned char b);
}  // namespace core
