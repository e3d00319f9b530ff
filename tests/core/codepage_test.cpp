#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/codepage.h"

namespace {

// "表示ソフト" in Shift-JIS: 表 and ソ have 0x5C as their trail byte.
const char kSjis[] = "\x95\x5c\x8e\xa6\x83\x5c\x83\x74\x83\x67";
const char kUtf8[] = "表示ソフト";

TEST(CodePage, RoundTripsBetweenShiftJisUtf8AndUtf16) {
  EXPECT_EQ(core::SjisToUtf8(kSjis), kUtf8);
  EXPECT_EQ(core::Utf8ToSjis(kUtf8), kSjis);
  EXPECT_EQ(core::Utf16ToUtf8(core::SjisToUtf16(kSjis)), kUtf8);
  EXPECT_EQ(core::Utf16ToSjis(core::Utf8ToUtf16(kUtf8)), kSjis);
}

TEST(CodePage, CutsAtAWholeCharacterWithinTheBuffer) {
  char out[8];
  std::memset(out, 0x7F, sizeof out);
  // 7 bytes of room: two 3-byte characters fit, the third does not.
  int n = ConvertStringCodePage(932, kSjis, 65001, out, sizeof out);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(std::string(out), "表示");

  char16_t wide[3];
  n = ConvertStringCodePage(932, kSjis, 1200, wide, sizeof wide);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(wide[2], 0);
}

TEST(CodePage, InvalidInputBecomesQuestionMarks) {
  char out[32];
  // 0xFF is not a Shift-JIS byte; a lead byte at the end has no trail.
  EXPECT_EQ(ConvertStringCodePage(932, "a\xff" "b\x82", 65001, out, sizeof out), 4);
  EXPECT_STREQ(out, "a?b?");
  EXPECT_EQ(ConvertStringCodePage(65001, "\xe3\x81", 932, out, sizeof out), 1);
  EXPECT_STREQ(out, "?");
}

TEST(CodePage, RefusesUnknownCodePagesAndTinyBuffers) {
  char out[4] = "xyz";
  EXPECT_EQ(ConvertStringCodePage(437, "abc", 65001, out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(ConvertStringCodePage(932, "abc", 1200, out, 1), -1);
  EXPECT_EQ(ConvertStringCodePage(932, "abc", 65001, nullptr, 10), -1);
}

}  // namespace
