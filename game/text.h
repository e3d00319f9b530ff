// Fixed-buffer text helpers and the game's diagnostic output.
//
// Game text is Shift-JIS (code page 932) in fixed char arrays. Every copy of
// script or converted text into such a buffer keeps at most the buffer's size
// less one byte and always ends with a NUL.
//
// Diagnostics: every printf line of the game goes through GamePrint, whose
// format and result are UTF-8. Shift-JIS game text passed as an argument is
// converted for printing only, with SjisForPrint.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Copies src into dst (dstSize bytes including the NUL), cutting the text at
// dstSize - 1 bytes. A null src gives the empty text. Returns the bytes copied
// (without the NUL). dstSize 0 writes nothing.
std::size_t CopyBounded(char* dst, std::size_t dstSize, const char* src);
template <std::size_t N>
std::size_t CopyBounded(char (&dst)[N], const char* src) {
  return CopyBounded(dst, N, src);
}

// Copies at most maxBytes bytes of src (fewer when src is shorter), further
// bounded by dstSize - 1. Used where a Part keeps only a prefix ("the first
// 29 bytes").
std::size_t CopyPrefix(char* dst, std::size_t dstSize, const char* src, std::size_t maxBytes);

// Appends src to the NUL-terminated dst, keeping at most dstSize - 1 bytes in
// all. Returns the new length of dst.
std::size_t AppendBounded(char* dst, std::size_t dstSize, const char* src);
template <std::size_t N>
std::size_t AppendBounded(char (&dst)[N], const char* src) {
  return AppendBounded(dst, N, src);
}

// Converts UTF-8 (a database text, null = empty) into a Shift-JIS buffer, cut
// at a whole character so that it fits with its NUL. Returns the length.
std::size_t Utf8ToSjisBounded(char* dst, std::size_t dstSize, const char* utf8);
// Converts UTF-16 (sqlite3_column_text16, null = empty) into a Shift-JIS buffer.
std::size_t Utf16ToSjisBounded(char* dst, std::size_t dstSize, const char16_t* utf16);
// Shift-JIS to UTF-8 as a string (binding texts, file names for the C runtime).
std::string SjisToUtf8Text(const char* sjis);

// A decimal number read as atoi reads it (blanks, a sign, digits; null or no
// digits give 0), but wide: a number beyond the int range gives the nearest
// int instead of a wrapped value.
int TextToInt(const char* text);

// printf to standard output; the format and the output are UTF-8.
void GamePrint(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));
// Shift-JIS text made printable (UTF-8). The result lives in one of a few
// rotating buffers, valid until a few more calls; meant for GamePrint
// arguments only. Null gives "".
const char* SjisForPrint(const char* sjis);
// Observes every diagnostic line (tests); null removes the observer. The
// observer gets each GamePrint call's formatted UTF-8 text.
void SetGamePrintObserver(std::function<void(const std::string& utf8)> observer);
