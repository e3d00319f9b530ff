// Fonts, measuring, glyph runs and the face list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "core/log.h"
#include "font_render.h"
#include "kit/kit.h"
#include "lifecycle.h"

namespace {

// Texts are written in UTF-8 here and handed to the kit in Shift-JIS.
std::string Sjis(const char* utf8) { return core::Utf8ToSjis(utf8); }

// TearDown clears the log observer before anything else because several tests install lambdas that
// capture a local vector by reference.
class FontTest : public ::testing::Test {
 protected:
  void TearDown() override {
    core::SetLogObserver(nullptr);
    kit::EndFonts();
  }
  int Make(const char* faceUtf8, int size, int type = kFontTypeAntialiased, int edge = -1,
           int thickness = -1) {
    // Thickness is the third argument and the edge size the sixth; -1 leaves either at its
    // default.
    const int handle = CreateFontHandle(Sjis(faceUtf8).c_str(), size, thickness, type, -1, edge, 0, -1);
    EXPECT_GT(handle, 0) << faceUtf8;
    return handle;
  }
  // The text goes in as a "%s" argument so that any percent signs in it are not read as format
  // directives.
  int Width(int font, const char* utf8) { return GetFormatStringWidthWithFont(font, "%s", Sjis(utf8).c_str()); }
  // Renders through the font object directly; an unknown handle records a failure and yields an
  // empty run.
  kit::TextRun Run(int font, const char* utf8, double sx = 1.0, double sy = 1.0) {
    kit::TextRun run;
    auto object = kit::GetFont(font);
    EXPECT_NE(object, nullptr);
    if (object) {
      EXPECT_TRUE(kit::RenderTextRun(*object, Sjis(utf8).c_str(), sx, sy, run));
    }
    return run;
  }
};

// Number of mask pixels with any coverage at all.
int Covered(const std::vector<std::uint8_t>& mask) {
  return static_cast<int>(std::count_if(mask.begin(), mask.end(), [](std::uint8_t v) { return v > 0; }));
}

TEST_F(FontTest, WidthIsTheSumOfAdvancesAndGrowsWithSize) {
  const int font = Make("IPAGothic", 28);
  // A full-width character of a Japanese face is one em wide: the settings
  // screen sizes the message font from this.
  EXPECT_EQ(Width(font, "漣"), 28);
  // Three full-width characters at size 28 give 3 * 28 = 84.
  EXPECT_EQ(Width(font, "漣漣漣"), 84);
  EXPECT_EQ(Width(font, "A漣b"), Width(font, "A") + Width(font, "漣") + Width(font, "b"));
  EXPECT_EQ(Width(font, "ｱｲ"), 28);  // half-width katakana are half an em
  EXPECT_EQ(Width(font, ""), 0);

  // Nine full-width characters must measure exactly 9 * size at each size, for example 144 at size
  // 16, and strictly grow with size.
  int previous = 0;
  for (int size : {8, 16, 28, 40, 64}) {
    const int sized = Make("IPAGothic", size);
    const int w = Width(sized, "テキスト表示テスト");
    EXPECT_EQ(w, 9 * size) << size;
    EXPECT_GT(w, previous);
    previous = w;
  }
}

TEST_F(FontTest, FormatsBeforeMeasuringAndRefusesBadHandles) {
  const int font = Make("IPAGothic", 20);
  // The format is expanded before measuring, so "%s%d" with 第 and 42 measures the same as "第42".
  EXPECT_EQ(GetFormatStringWidthWithFont(font, "%s%d", Sjis("第").c_str(), 42), Width(font, "第42"));
  // Longer than any fixed buffer the formatting might start with.
  const std::string longText(1500, 'W');
  EXPECT_EQ(GetFormatStringWidthWithFont(font, "%s", longText.c_str()), 1500 * Width(font, "W"));

  // A negative handle, the next unissued handle and a null format all give -1.
  EXPECT_EQ(GetFormatStringWidthWithFont(-1, "A"), -1);
  EXPECT_EQ(GetFormatStringWidthWithFont(font + 1, "A"), -1);
  EXPECT_EQ(GetFormatStringWidthWithFont(font, nullptr), -1);
  EXPECT_EQ(DrawScaledStringWithFont(0, 0, 1, 1, "A", 0xFFFFFF, -1, 0, 0), -1);
}

TEST_F(FontTest, HandlesAreFontHandlesThatStayDeleted) {
  const int a = Make("IPAGothic", 28);
  const int b = Make("IPAGothic", 28, kFontTypeAntialiasedEdge);
  EXPECT_NE(a, b);
  EXPECT_EQ(DeleteFontHandle(a), 0);
  // A second delete of the same handle fails and the handle stays unusable.
  EXPECT_EQ(DeleteFontHandle(a), -1);
  EXPECT_EQ(GetFormatStringWidthWithFont(a, "A"), -1);
  EXPECT_EQ(DeleteKitHandle(b, 0), 0);  // the generic delete reaches fonts too
  EXPECT_EQ(GetFormatStringWidthWithFont(b, "A"), -1);
  // A newly created font does not get a deleted handle's number back.
  const int c = Make("IPAGothic", 28);
  EXPECT_NE(c, a);
  // Ending fonts invalidates every handle still open.
  kit::EndFonts();
  EXPECT_EQ(GetFormatStringWidthWithFont(c, "A"), -1);
  EXPECT_EQ(DeleteFontHandle(0), -1);
}

TEST_F(FontTest, DecodesShiftJisAndMarksBadBytes) {
  struct Case {
    std::string sjis;
    std::u16string expected;
  };
  const Case cases[] = {
      {"Ab1", u"Ab1"},
      {Sjis("漣ア"), u"漣ア"},
      {Sjis("ｱﾟ"), u"ｱﾟ"},                // half-width katakana, one byte each
      {Sjis("表示"), u"表示"},            // trail byte 0x5C is not a backslash
      {"\x81", u"?"},                     // lead byte at the end
      {"\x81 A", u"? A"},                 // lead byte before a byte that cannot trail
      {"\xFF\x80\xA0", u"???"},           // bytes that are no character
      {"\x85\x40Z", u"?Z"},               // a pair in an unassigned row
      {"a\nb", u"a\nb"},
  };
  std::u16string out;
  for (const Case& c : cases) {
    // The output is reused across cases, so DecodeShiftJis must replace its contents rather than
    // append.
    kit::DecodeShiftJis(c.sjis.c_str(), out);
    EXPECT_EQ(out, c.expected) << c.sjis;
  }
  const int font = Make("IPAGothic", 28);
  // Undecodable bytes are measured as the '?' they decode to.
  EXPECT_EQ(GetFormatStringWidthWithFont(font, "\x81 \xFF"), Width(font, "? ?"));
}

TEST_F(FontTest, NewlineStartsALineBelowAtTheSameX) {
  const int font = Make("IPAGothic", 28);
  // Width of multi-line text is its widest line, here ABCD.
  EXPECT_EQ(Width(font, "AB\nABCD\nA"), Width(font, "ABCD"));
  const kit::TextRun one = Run(font, "漣");
  const kit::TextRun two = Run(font, "漣\n漣");
  EXPECT_EQ(two.width, one.width);
  // Each newline adds one line of font size, 28 pixels, to the run's height.
  EXPECT_EQ(two.height, one.height + 28);
}

TEST_F(FontTest, UnknownFaceFallsBackToAJapaneseFace) {
  std::vector<std::string> log;
  core::SetLogObserver([&](const std::string& line) { log.push_back(line); });
  // An unknown face still yields a handle, falls back to an IPA or Debian japanese file and logs
  // that the face is not installed.
  const int font = Make("存在しない書体 NoSuchFace", 28);
  auto object = kit::GetFont(font);
  ASSERT_NE(object, nullptr);
  // Debian also links the IPA faces as fonts-japanese-*.ttf.
  EXPECT_THAT(kit::FontFilePath(*object),
              ::testing::AnyOf(::testing::HasSubstr("ipa"), ::testing::HasSubstr("japanese")));
  EXPECT_EQ(Width(font, "漣"), 28);
  EXPECT_THAT(log, ::testing::Contains(::testing::HasSubstr("is not installed")));

  // An empty name gets the default Japanese face too.
  EXPECT_GT(CreateFontHandle("", 28, -1, 2, -1, -1, 0, -1), 0);
  EXPECT_GT(CreateFontHandle(nullptr, 28, -1, 2, -1, -1, 0, -1), 0);
}

TEST_F(FontTest, InstalledFacesAreFoundByAnyOfTheirNames) {
  std::vector<std::string> log;
  core::SetLogObserver([&](const std::string& line) { log.push_back(line); });
  struct Case {
    const char* face;
    const char* file;
  } cases[] = {{"IPAMincho", "ipam"}, {"IPA明朝", "ipam"}, {"IPAゴシック", "ipag"}, {"ipagothic", "ipag"}};
  for (const Case& c : cases) {
    auto object = kit::GetFont(Make(c.face, 16));
    ASSERT_NE(object, nullptr);
    // Debian also links the IPA faces under fonts-japanese-*.ttf.
    const std::string file = kit::FontFilePath(*object);
    const bool mincho = std::string(c.file) == "ipam";
    EXPECT_TRUE(file.find(std::string(c.file) + ".ttf") != std::string::npos ||
                file.find(mincho ? "japanese-mincho" : "japanese-gothic") != std::string::npos)
        << c.face << " -> " << file;
  }
  // None of these names may trigger the fallback message.
  EXPECT_THAT(log, ::testing::Not(::testing::Contains(::testing::HasSubstr("is not installed"))));
}

TEST_F(FontTest, FaceWithoutJapaneseTakesJapaneseCharactersFromAJapaneseFace) {
  auto latin = kit::GetFont(Make("DejaVu Sans", 28));
  ASSERT_NE(latin, nullptr);
  // The test only makes sense where DejaVu Sans resolves to a DejaVu file.
  if (kit::FontFilePath(*latin).find("DejaVu") == std::string::npos) GTEST_SKIP() << "no DejaVu Sans";
  const int font = Make("DejaVu Sans", 28);
  const int japanese = Make("IPAGothic", 28);
  EXPECT_EQ(Width(font, "漣"), 28);
  // Different Latin widths show that Latin letters still come from DejaVu rather than from the
  // Japanese face.
  EXPECT_NE(Width(font, "ABC"), Width(japanese, "ABC"));  // Latin still from the face asked for
  const kit::TextRun fromFallback = Run(font, "漣");
  const kit::TextRun direct = Run(japanese, "漣");
  // The fallback character's mask must match the one drawn by IPAGothic itself, byte for byte.
  EXPECT_EQ(fromFallback.glyphs, direct.glyphs);
}

TEST_F(FontTest, GlyphsStayInsideTheTextBox) {
  const int font = Make("IPAGothic", 28);
  for (const char* text : {"漣", "テキスト表示テスト", "gjpqy", "ABC", "ｱﾟ"}) {
    const kit::TextRun run = Run(font, text);
    ASSERT_GT(run.width, 0) << text;
    EXPECT_GE(run.offsetX, 0) << text;
    EXPECT_GE(run.offsetY, 0) << text;
    // The inked box stays within the advance width and the em height, each with one pixel of
    // slack.
    EXPECT_LE(run.offsetX + run.width, Width(font, text) + 1) << text;
    EXPECT_LE(run.offsetY + run.height, 28 + 1) << text;
    // At least a tenth of the box must be covered, so an empty or misplaced mask fails.
    EXPECT_GT(Covered(run.glyphs), run.width * run.height / 10) << text;
    EXPECT_TRUE(run.edge.empty());
  }
  // Text of only spaces has an advance but no ink, so the run is zero wide.
  EXPECT_EQ(Run(font, "   ").width, 0);  // only spaces: nothing to draw
}

TEST_F(FontTest, EdgeSurroundsTheGlyphs) {
  const int plain = Make("IPAGothic", 28);
  for (int edgeSize : {1, 3}) {
    const int edged = Make("IPAGothic", 28, kFontTypeAntialiasedEdge, edgeSize);
    const kit::TextRun run = Run(edged, "漣A");
    const kit::TextRun base = Run(plain, "漣A");
    // The edge mask shares the glyph mask's size and stride, so one index addresses both.
    ASSERT_EQ(run.edge.size(), run.glyphs.size());
    // Edge size 3 grows the run by 3 on each side: 6 pixels wider and taller, with the offset
    // moved 3 left.
    EXPECT_EQ(run.width, base.width + 2 * edgeSize);
    EXPECT_EQ(run.height, base.height + 2 * edgeSize);
    EXPECT_EQ(run.offsetX, base.offsetX - edgeSize);
    // Every pixel within the edge size of a solid glyph pixel is solid edge.
    int outside = 0;
    for (int y = 0; y < run.height; ++y)
      for (int x = 0; x < run.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * run.stride + x;
        // At every pixel the edge covers at least as much as the glyph.
        EXPECT_GE(run.edge[i], run.glyphs[i]);
        if (run.edge[i] >= 128 && run.glyphs[i] == 0) ++outside;
        if (run.glyphs[i] != 255) continue;
        // Every pixel within a disc of radius edgeSize around a fully solid glyph pixel must be
        // solid edge; the padding by edgeSize keeps these indices inside the run.
        for (int dy = -edgeSize; dy <= edgeSize; ++dy)
          for (int dx = -edgeSize; dx <= edgeSize; ++dx)
            if (dx * dx + dy * dy <= edgeSize * edgeSize) {
              ASSERT_EQ(run.edge[static_cast<std::size_t>(y + dy) * run.stride + x + dx], 255)
                  << "edge " << edgeSize << " at " << x + dx << "," << y + dy;
            }
      }
    // Solid edge outside the glyph must exceed an eighth of the plain glyph's coverage.
    EXPECT_GT(outside, Covered(base.glyphs) / 8) << edgeSize;
  }
  // The default edge (-1) is one pixel; type 2 has none whatever the edge size.
  EXPECT_EQ(Run(Make("IPAGothic", 28, 3, -1), "A").width, Run(plain, "A").width + 2);
  EXPECT_TRUE(Run(Make("IPAGothic", 28, 2, 4), "A").edge.empty());
  // Edging does not change the width callers lay text out with.
  EXPECT_EQ(Width(Make("IPAGothic", 28, 3, 2), "漣"), 28);
}

TEST_F(FontTest, ScaleFactorsStretchEachAxis) {
  const int font = Make("IPAGothic", 28);
  const kit::TextRun base = Run(font, "漣漣");
  const kit::TextRun wide = Run(font, "漣漣", 2.0, 1.0);
  const kit::TextRun tall = Run(font, "漣漣", 1.0, 2.0);
  const kit::TextRun small = Run(font, "漣漣", 0.5, 0.5);
  // Tolerances allow for rounding when glyphs are rasterised at the scaled size.
  EXPECT_NEAR(wide.width, 2 * base.width, 3);
  EXPECT_NEAR(wide.height, base.height, 1);
  EXPECT_NEAR(tall.height, 2 * base.height, 3);
  EXPECT_NEAR(tall.width, base.width, 1);
  EXPECT_NEAR(small.width, base.width / 2.0, 2);
  EXPECT_NEAR(small.height, base.height / 2.0, 2);

  auto object = kit::GetFont(font);
  kit::TextRun run;
  // Zero, negative, NaN and infinite factors are each refused on either axis.
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(kit::RenderTextRun(*object, "A", bad, 1.0, run)) << bad;
    EXPECT_FALSE(kit::RenderTextRun(*object, "A", 1.0, bad, run)) << bad;
  }
  // Huge finite factors still render.
  EXPECT_TRUE(kit::RenderTextRun(*object, "A", 1e6, 1e6, run));  // clamped, not refused
}

TEST_F(FontTest, ThicknessAboveTheDefaultThickensStrokesOnly) {
  const int regular = Make("IPAGothic", 28, kFontTypeAntialiased, -1, 5);
  const int byDefault = Make("IPAGothic", 28, kFontTypeAntialiased, -1, -1);
  const int bold = Make("IPAGothic", 28, kFontTypeAntialiased, -1, 9);
  // Thickness 5 renders the same mask as the default, while 9 must add over 10 percent more
  // coverage without changing the advance.
  EXPECT_EQ(Run(regular, "漣").glyphs, Run(byDefault, "漣").glyphs);
  EXPECT_GT(Covered(Run(bold, "漣").glyphs), Covered(Run(regular, "漣").glyphs) * 11 / 10);
  EXPECT_EQ(Width(bold, "漣漣"), Width(regular, "漣漣"));
}

TEST_F(FontTest, GlyphsAreCachedPerScaledSize) {
  const int font = Make("IPAGothic", 28);
  auto object = kit::GetFont(font);
  Run(font, "漣漣ア");
  const std::size_t afterFirst = kit::CachedGlyphCount(*object);
  // "漣漣ア" has two distinct characters, so two glyphs are cached; redrawing them adds none.
  EXPECT_EQ(afterFirst, 2u);
  Run(font, "ア漣");
  EXPECT_EQ(kit::CachedGlyphCount(*object), afterFirst);
  const kit::TextRun scaled = Run(font, "ア漣", 0.5, 0.5);
  // Half scale caches its own two glyphs, and a second render at that scale reuses them unchanged.
  EXPECT_EQ(kit::CachedGlyphCount(*object), afterFirst + 2);
  EXPECT_EQ(Run(font, "ア漣", 0.5, 0.5).glyphs, scaled.glyphs);
}

TEST_F(FontTest, ListsJapaneseFacesOnceWithoutVerticalFaces) {
  char names[40][64];
  // Filling with non-zero bytes lets memchr detect an entry the call left unterminated.
  std::memset(names, 0x7F, sizeof names);
  const int n = ListFontNames(names, 40, 1);
  ASSERT_GE(n, 2);  // IPA Gothic and Mincho at least
  std::set<std::string> seen;
  bool gothic = false, mincho = false;
  for (int i = 0; i < n; ++i) {
    ASSERT_NE(std::memchr(names[i], 0, 64), nullptr);
    const std::string name = names[i];
    EXPECT_FALSE(name.empty());
    // No listed name starts with '@'.
    EXPECT_NE(name[0], '@');
    EXPECT_TRUE(seen.insert(name).second) << "listed twice: " << core::SjisToUtf8(name);
    const std::string utf8 = core::SjisToUtf8(name);
    gothic |= utf8.find("IPA") != std::string::npos && utf8.find("ゴシック") != std::string::npos;
    mincho |= utf8.find("IPA") != std::string::npos && utf8.find("明朝") != std::string::npos;
    if (i > 0) {
      // Names must rise strictly in byte order, which also rules out repeats.
      EXPECT_LT(std::string(names[i - 1]), name) << "sorted";
    }
  }
  EXPECT_TRUE(gothic);
  EXPECT_TRUE(mincho);

  // Every listed name finds its own face again.
  std::vector<std::string> log;
  core::SetLogObserver([&](const std::string& line) { log.push_back(line); });
  // Every listed name reopens its face without the fallback message.
  for (int i = 0; i < n; ++i) EXPECT_GT(CreateFontHandle(names[i], 16, -1, 2, -1, -1, 0, -1), 0);
  EXPECT_THAT(log, ::testing::Not(::testing::Contains(::testing::HasSubstr("is not installed"))));

  // The count limits the list; every face at all lists at least as many.
  char one[1][64];
  // A count of 1 returns just the first entry of the longer list, and a count of 0 returns none.
  EXPECT_EQ(ListFontNames(one, 1, 1), 1);
  EXPECT_STREQ(one[0], names[0]);
  EXPECT_EQ(ListFontNames(names, 0, 1), 0);
  char all[200][64];
  // With 0 as the third argument the list has at least as many names, and a null buffer gives -1.
  EXPECT_GE(ListFontNames(all, 200, 0), n);
  EXPECT_EQ(ListFontNames(nullptr, 4, 1), -1);
}

}  // namespace
