// Text drawn on the back screen: where it lands, its colours, edge, scale,
// clip and blend mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/codepage.h"
#include "kit/kit.h"
#include "lifecycle.h"
#include "surface.h"

namespace {

// Find with no colour counts every pixel that differs from this value, so the tests rely on the
// back screen holding exactly this colour wherever nothing was drawn.
constexpr std::uint32_t kBlack = 0xFF000000u;

// Bounding box of matching pixels; it starts inverted so the first hit sets all four bounds, and
// Width and Height mean nothing while Empty is true.
struct Box {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;  // x2, y2 exclusive
  int count = 0;
  bool Empty() const { return count == 0; }
  int Width() const { return x2 - x1; }
  int Height() const { return y2 - y1; }
};

class DrawTextTest : public ::testing::Test {
 protected:
  static constexpr int kW = 400, kH = 160;
  void SetUp() override { kit::StartGraphics(kW, kH); }
  void TearDown() override {
    kit::EndFonts();
    kit::EndGraphics();
  }
  static std::uint32_t Pixel(int x, int y) { return kit::BackScreen().Row(y)[x]; }
  // Pixels equal to `colour` (any colour but the black background when 0).
  static Box Find(std::uint32_t colour = 0) {
    Box box;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t p = Pixel(x, y);
        // Colour 0 selects the "anything drawn" mode, so pure 0 can never be searched for;
        // otherwise only pixels equal to the colour count.
        if (colour == 0 ? p == kBlack : p != colour) continue;
        box.x1 = std::min(box.x1, x);
        box.y1 = std::min(box.y1, y);
        box.x2 = std::max(box.x2, x + 1);
        box.y2 = std::max(box.y2, y + 1);
        ++box.count;
      }
    return box;
  }
  static int Font(int type = kFontTypeAntialiased, int size = 28, int edge = -1) {
    // The face name goes through Shift-JIS like all text handed to the kit; size is the second
    // argument and the edge size the sixth.
    const int font = CreateFontHandle(core::Utf8ToSjis("IPAGothic").c_str(), size, -1, type, -1, edge, 0, -1);
    EXPECT_GT(font, 0);
    return font;
  }
  static int Draw(int x, int y, const char* utf8, int font, std::uint32_t colour, std::uint32_t edge = 0,
                  double sx = 1.0, double sy = 1.0) {
    // The kit takes the two scale factors before the text and the edge colour after the font
    // handle.
    return DrawScaledStringWithFont(x, y, sx, sy, core::Utf8ToSjis(utf8).c_str(), colour, font, edge, 0);
  }
};

TEST_F(DrawTextTest, GlyphsLandInTheTextBoxInTheTextColour) {
  const int font = Font();
  // Two full-width characters at size 28 span at most 2 * 28 = 56 pixels across and 28 down from
  // the draw point, which the bounds below check.
  ASSERT_EQ(Draw(20, 30, "漣ア", font, GetColorValue(255, 0, 0)), 0);
  const Box any = Find();
  ASSERT_FALSE(any.Empty());
  EXPECT_GE(any.x1, 20);
  EXPECT_LE(any.x2, 20 + 56);
  EXPECT_GE(any.y1, 30);
  EXPECT_LE(any.y2, 30 + 28);
  EXPECT_GT(any.Width(), 40);
  EXPECT_GT(any.Height(), 20);
  // Fully covered pixels are the colour itself; antialiased ones are darker reds.
  EXPECT_GT(Find(0xFFFF0000u).count, 50);
  // Only the red byte may vary inside the box, so antialiasing here darkens red rather than mixing
  // in green or blue.
  for (int y = any.y1; y < any.y2; ++y)
    for (int x = any.x1; x < any.x2; ++x) EXPECT_EQ(Pixel(x, y) & 0x0000FFFFu, 0u);
}

TEST_F(DrawTextTest, EdgeColourSurroundsGlyphsOfEdgedFontsOnly) {
  const std::uint32_t white = 0xFFFFFFFFu, green = 0xFF00FF00u;
  ASSERT_EQ(Draw(20, 30, "漣", Font(kFontTypeAntialiased), 0xFFFFFF, 0x00FF00), 0);
  EXPECT_EQ(Find(green).count, 0);
  const Box plain = Find();

  // Restarting graphics gives a fresh back screen, so Find sees only the edged drawing.
  kit::StartGraphics(kW, kH);
  ASSERT_EQ(Draw(20, 30, "漣", Font(kFontTypeAntialiasedEdge, 28, 2), 0xFFFFFF, 0x00FF00), 0);
  const Box edged = Find();
  // An edge size of 2 widens the drawn box by 2 pixels on every side of the plain glyph's box.
  EXPECT_EQ(edged.x1, plain.x1 - 2);
  EXPECT_EQ(edged.y1, plain.y1 - 2);
  EXPECT_EQ(edged.x2, plain.x2 + 2);
  EXPECT_EQ(edged.y2, plain.y2 + 2);
  EXPECT_GT(Find(green).count, 100);
  EXPECT_GT(Find(white).count, 50);
  // The outermost drawn pixels of each row are edge, never text colour.
  for (int y = edged.y1; y < edged.y2; ++y) {
    int x = edged.x1;
    while (x < edged.x2 && Pixel(x, y) == kBlack) ++x;
    if (x < edged.x2) {
      // Masking out red and blue leaves only green, so the first drawn pixel of a row must be edge
      // colour or a darker green, never white.
      EXPECT_EQ(Pixel(x, y) & 0x00FF00FFu, 0u) << "row " << y;
    }
  }
}

TEST_F(DrawTextTest, ScaleFactorsStretchTheDrawnText) {
  const int font = Font();
  ASSERT_EQ(Draw(10, 10, "漣漣", font, 0xFFFFFF), 0);
  const Box base = Find();
  kit::StartGraphics(kW, kH);
  ASSERT_EQ(Draw(10, 10, "漣漣", font, 0xFFFFFF, 0, 2.0, 1.0), 0);
  const Box wide = Find();
  kit::StartGraphics(kW, kH);
  ASSERT_EQ(Draw(10, 10, "漣漣", font, 0xFFFFFF, 0, 0.5, 2.0), 0);
  const Box tall = Find();
  // Tolerances allow a few pixels of rounding when glyphs are rasterised at the scaled size.
  EXPECT_NEAR(wide.Width(), 2 * base.Width(), 3);
  EXPECT_NEAR(wide.Height(), base.Height(), 1);
  EXPECT_NEAR(tall.Width(), base.Width() / 2.0, 2);
  EXPECT_NEAR(tall.Height(), 2 * base.Height(), 3);
  // A zero scale factor is refused with -1 rather than drawing nothing.
  EXPECT_EQ(Draw(10, 10, "A", font, 0xFFFFFF, 0, 0.0, 1.0), -1);
}

TEST_F(DrawTextTest, ClipAreaAndBlendModeApply) {
  const int font = Font();
  SetDrawClipArea(0, 0, 40, kH);
  ASSERT_EQ(Draw(20, 30, "漣漣漣", font, 0xFFFFFF), 0);
  const Box clipped = Find();
  ASSERT_FALSE(clipped.Empty());
  EXPECT_LE(clipped.x2, 40);
  ResetDrawClipArea();

  kit::StartGraphics(kW, kH);
  // With blend mode 1 at 128, full red lands at about 255 * 128 / 255 = 128, so no pixel may
  // exceed 129 and fully covered pixels fall in 126 to 129.
  SetBlendMode(1, 128);
  ASSERT_EQ(Draw(20, 30, "漣", font, 0xFF0000), 0);
  SetBlendMode(0, 0);
  EXPECT_EQ(Find(0xFFFF0000u).count, 0);
  int half = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t red = (Pixel(x, y) >> 16) & 0xFF;
      EXPECT_LE(red, 129u);
      half += red >= 126;
    }
  EXPECT_GT(half, 50);
}

TEST_F(DrawTextTest, DefaultFontDrawsJapaneseAtSixteenPixels) {
  // The default font is 16 pixels: three full-width characters take 48 and the half-width ｱ up to
  // 8 more, so x2 must lie in (53, 61].
  ASSERT_EQ(DrawStringDefaultFont(5, 40, core::Utf8ToSjis("選択肢ｱ").c_str(), 0xFFFFFF, 0), 0);
  const Box box = Find();
  ASSERT_FALSE(box.Empty());
  EXPECT_GE(box.x1, 5);
  EXPECT_LE(box.x2, 5 + 3 * 16 + 8);
  EXPECT_GT(box.x2, 5 + 3 * 16);
  EXPECT_GE(box.y1, 40);
  EXPECT_LE(box.y2, 40 + 16);
  // A null string is refused with -1.
  EXPECT_EQ(DrawStringDefaultFont(5, 40, nullptr, 0xFFFFFF, 0), -1);
}

TEST_F(DrawTextTest, TextOffTheTargetDrawsNothingAndDoesNotFail) {
  const int font = Font(kFontTypeAntialiasedEdge);
  // Each position puts the whole text outside the 400 by 160 screen, the last one with coordinates
  // near the int limits; every call must still report success.
  for (auto [x, y] : {std::pair{-500, 10}, {kW + 5, 10}, {10, -400}, {10, kH}, {-2000000000, 2000000000}}) {
    EXPECT_EQ(Draw(x, y, "漣漣", font, 0xFFFFFF, 0x00FF00), 0);
  }
  EXPECT_TRUE(Find().Empty());
}

}  // namespace
