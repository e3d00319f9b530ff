// Shift-JIS decoding for the text calls: each character is looked up once
// through the core code-page converter and remembered, so drawing a line
// costs a table lookup per character.
#include <array>
#include <mutex>

#include "core/codepage.h"
#include "font_render.h"

namespace kit {
namespace {

constexpr char16_t kUnknown = 0;
constexpr char16_t kBad = u'?';

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

char16_t LookUpPair(unsigned char lead, unsigned char trail) {
  static std::mutex lock;
  static std::array<char16_t, 65536> table{};  // kUnknown until first seen
  const int code = (lead << 8) | trail;
  std::lock_guard<std::mutex> guard(lock);
  char16_t& slot = table[code];
  if (slot == kUnknown) {
    const char pair[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
    char16_t wide[3] = {};
    const int n = ConvertStringCodePage(core::kCodePageShiftJis, pair, core::kCodePageUtf16, wide,
                                        sizeof wide);
    slot = (n == 2 && wide[0] != kUnknown) ? wide[0] : kBad;
  }
  return slot;
}

}  // namespace

void DecodeShiftJis(const char* sjis, std::u16string& out) {
  out.clear();
  if (sjis == nullptr) return;
  const auto* p = reinterpret_cast<const unsigned char*>(sjis);
  while (*p != 0) {
    const unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(static_cast<char16_t>(b));
      ++p;
    } else if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana
      out.push_back(static_cast<char16_t>(0xFF61 + (b - 0xA1)));
      ++p;
    } else if (core::IsSjisLeadByte(b) && IsTrailByte(p[1])) {
      out.push_back(LookUpPair(b, p[1]));
      p += 2;
    } else {
      out.push_back(kBad);
      ++p;
    }
  }
}

}  // namespace kit
