// Fixed-buffer text helpers and diagnostics.
#include "text.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/codepage.h"

// Copies at most dstSize - 1 bytes and always terminates; a null src gives an empty string.
// Returns the bytes copied: dstSize 4 and "hello" give "hel" and 3.
std::size_t CopyBounded(char* dst, std::size_t dstSize, const char* src) {
  if (dst == nullptr || dstSize == 0) return 0;
  std::size_t n = 0;
  if (src != nullptr) {
    while (n + 1 < dstSize && src[n] != '\0') ++n;
    std::memcpy(dst, src, n);
  }
  dst[n] = '\0';
  return n;
}

// Like CopyBounded with a further limit of maxBytes: maxBytes 2 into a 10-byte buffer from "abc"
// gives "ab" and 2.
std::size_t CopyPrefix(char* dst, std::size_t dstSize, const char* src, std::size_t maxBytes) {
  if (dst == nullptr || dstSize == 0) return 0;
  std::size_t n = 0;
  if (src != nullptr) {
    while (n < maxBytes && n + 1 < dstSize && src[n] != '\0') ++n;
    std::memcpy(dst, src, n);
  }
  dst[n] = '\0';
  return n;
}

std::size_t AppendBounded(char* dst, std::size_t dstSize, const char* src) {
  if (dst == nullptr || dstSize == 0) return 0;
  // The length is bounded by dstSize - 1, so the copy always has a byte left for its terminator.
  // Example: dstSize 8 holding "abc" plus "defgh" gives "abcdefg" and returns 7.
  std::size_t len = strnlen(dst, dstSize - 1);
  return len + CopyBounded(dst + len, dstSize - len, src);
}

std::size_t Utf8ToSjisBounded(char* dst, std::size_t dstSize, const char* utf8) {
  if (dst == nullptr || dstSize == 0) return 0;
  int n = ConvertStringCodePage(core::kCodePageUtf8, utf8 != nullptr ? utf8 : "",
                                core::kCodePageShiftJis, dst, dstSize);
  // A failed conversion yields an empty string and 0.
  if (n < 0) {
    dst[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(n);
}

std::size_t Utf16ToSjisBounded(char* dst, std::size_t dstSize, const char16_t* utf16) {
  if (dst == nullptr || dstSize == 0) return 0;
  static const char16_t kEmpty[1] = {0};
  int n = ConvertStringCodePage(core::kCodePageUtf16, utf16 != nullptr ? utf16 : kEmpty,
                                core::kCodePageShiftJis, dst, dstSize);
  if (n < 0) {
    dst[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(n);
}

std::string SjisToUtf8Text(const char* sjis) {
  return sjis != nullptr ? core::SjisToUtf8(sjis) : std::string();
}

int TextToInt(const char* text) {
  if (text == nullptr) return 0;
  const long long value = std::strtoll(text, nullptr, 10);   // saturates far out
  // Values beyond int are clamped: "3000000000" gives INT_MAX; text with no leading number gives
  // 0.
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

namespace {
// A function-local static, so the observer exists on first use regardless of static initialisation
// order.
std::function<void(const std::string&)>& PrintObserver() {
  static std::function<void(const std::string&)> observer;
  return observer;
}
}  // namespace

void GamePrint(const char* utf8Format, ...) {
  char small[1024];
  va_list args;
  va_start(args, utf8Format);
  va_list copy;
  // The copy keeps the arguments for a second pass, since the first vsnprintf consumes args.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, utf8Format, args);
  va_end(args);
  std::string text;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), utf8Format, copy);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(copy);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (PrintObserver()) PrintObserver()(text);
}

const char* SjisForPrint(const char* sjis) {
  // A ring of eight buffers: up to eight results can be used at once, as in one GamePrint with two
  // names; the ninth call overwrites the first.
  static std::string buffers[8];
  static int next = 0;
  std::string& slot = buffers[next];
  next = (next + 1) % 8;
  slot = SjisToUtf8Text(sjis);
  return slot.c_str();
}

void SetGamePrintObserver(std::function<void(const std::string& utf8)> observer) {
  PrintObserver() = std::move(observer);
}
