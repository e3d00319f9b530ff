// Blend modes, strength, brightness, clip and the plain shapes.
#include <algorithm>
#include <string>

#include "draw_fixture.h"

namespace kitdraw_test {
namespace {

// One parameter set for the blend check. mode 0 to 3 picks none, alpha, add or subtract. br, bg
// and bb are the per-channel brightness. When transparent is 0, the picture's own alpha is treated
// as 255. src is a premultiplied ARGB pixel that fills the whole picture.
struct BlendCase {
  const char* name;
  int mode, strength;
  int br, bg, bb;
  int transparent;
  std::uint32_t src;
};

constexpr std::uint32_t kDst = 0xFF3CB478;  // opaque (60, 180, 120)

// The documented formulas, rounded the way the kit rounds.
std::uint32_t Expected(const BlendCase& c, std::uint32_t dst) {
  // Mode 0 draws at full strength whatever strength says. For every other mode, a strength of 0
  // leaves the destination untouched, which the alpha_zero_draws_nothing case relies on.
  const std::uint32_t k = c.mode == 0 ? 255 : static_cast<std::uint32_t>(c.strength);
  if (k == 0) return dst;
  // Stored blue, green, red so that bright[i] lines up with Chan(p, i), where index 0 is blue.
  const std::uint32_t bright[3] = {static_cast<std::uint32_t>(c.bb), static_cast<std::uint32_t>(c.bg),
                                   static_cast<std::uint32_t>(c.br)};
  const std::uint32_t srcA = c.transparent ? Chan(c.src, 3) : 255;
  const std::uint32_t ta = Mul(srcA, k);
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t d = Chan(dst, i);
    // Colour channels are scaled by brightness and strength together, while alpha is scaled by
    // strength alone. Worked example for alpha_122 on kHalf: ta = Mul(128, 122) = 61, and blue t =
    // Mul(128, Mul(255, 122)) = Mul(128, 122) = 61.
    const std::uint32_t t = i == 3 ? ta : Mul(Chan(c.src, i), Mul(bright[i], k));
    std::uint32_t v;
    // Premultiplied source-over for modes 0 and 1. Continuing the example, the destination blue
    // 120 gives 61 + Mul(120, 194) = 61 + 91 = 152.
    if (c.mode <= 1)
      v = std::min<std::uint32_t>(255, t + Mul(d, 255 - ta));
    else if (i == 3)
      v = d;  // opaque screen stays opaque
    else if (c.mode == 2)
      v = std::min<std::uint32_t>(255, d + t);
    else
      v = d > t ? d - t : 0;
    // Channel i goes into bits 8*i to 8*i+7, matching the layout that Chan reads.
    out |= v << (8 * i);
  }
  return out;
}

class BlendTest : public DrawTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, MatchesFormula) {
  const BlendCase& c = GetParam();
  // Uses a 4 x 4 screen, so the solid picture stretched over it covers every pixel exactly once.
  Start(4, 4);
  FillBack(kDst);
  const int g = MakeSolidGraph(4, 4, c.src);
  ASSERT_EQ(SetBlendMode(c.mode, c.strength), 0);
  SetDrawBrightness(c.br, c.bg, c.bb);
  ASSERT_EQ(DrawGraphStretched(0, 0, 4, 4, g, c.transparent), 0);
  const std::uint32_t want = Expected(c, kDst);
  // The source is one solid colour, so every pixel must equal the single expected value.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(At(x, y), want) << std::hex << "at " << x << "," << y;
}

// Premultiplied pixels keep each colour at or below alpha. kHalf is used to test partial coverage,
// and kOpaque to test full coverage.
constexpr std::uint32_t kHalf = 0x80643280;    // alpha 128, premultiplied (100, 50, 128)
constexpr std::uint32_t kOpaque = 0xFFC8285A;  // opaque (200, 40, 90)

INSTANTIATE_TEST_SUITE_P(
    Modes, BlendTest,
    ::testing::Values(BlendCase{"none_ignores_strength", 0, 0, 255, 255, 255, 1, kHalf},
                      BlendCase{"none_without_transparency", 0, 0, 255, 255, 255, 0, kHalf},
                      BlendCase{"none_with_brightness", 0, 0, 128, 64, 255, 1, kHalf},
                      BlendCase{"alpha_full", 1, 255, 255, 255, 255, 1, kHalf},
                      BlendCase{"alpha_122", 1, 122, 255, 255, 255, 1, kHalf},
                      BlendCase{"alpha_122_opaque_picture", 1, 122, 255, 255, 255, 1, kOpaque},
                      BlendCase{"alpha_zero_draws_nothing", 1, 0, 255, 255, 255, 1, kOpaque},
                      BlendCase{"alpha_with_brightness", 1, 200, 128, 64, 255, 1, kHalf},
                      BlendCase{"alpha_brightness_equals_alpha", 1, 90, 90, 90, 90, 1, kOpaque},
                      BlendCase{"add_full", 2, 255, 255, 255, 255, 1, kOpaque},
                      BlendCase{"add_100", 2, 100, 255, 255, 255, 1, kHalf},
                      BlendCase{"add_with_brightness", 2, 180, 40, 255, 128, 1, kOpaque},
                      BlendCase{"subtract_full", 3, 255, 255, 255, 255, 1, kOpaque},
                      BlendCase{"subtract_100", 3, 100, 255, 255, 255, 1, kHalf},
                      BlendCase{"subtract_with_brightness", 3, 255, 0, 128, 255, 1, kOpaque}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTest, BlendSettersRejectAndClamp) {
  // Modes outside 0 to 3 are refused with -1, while a strength above 255 is accepted and clamped.
  EXPECT_EQ(SetBlendMode(4, 10), -1);
  EXPECT_EQ(SetBlendMode(-1, 10), -1);
  EXPECT_EQ(SetBlendMode(1, 300), 0);
  EXPECT_EQ(kit::CurrentDrawState().blendStrength, 255);
  SetDrawBrightness(-5, 300, 7);
  EXPECT_EQ(kit::CurrentDrawState().brightR, 0);
  EXPECT_EQ(kit::CurrentDrawState().brightG, 255);
  // GetColorValue packs 0xRRGGBB with no alpha byte and clamps each part to 0 to 255.
  EXPECT_EQ(GetColorValue(1, 2, 3), 0x010203u);
  EXPECT_EQ(GetColorValue(300, -1, 255), 0xFF00FFu);
}

// Subtract on a draw target with alpha opens a hole where a blend picture is
// bright; add on it leaves the coverage alone.
TEST_F(DrawTest, SubtractAndAddOnTargetWithAlpha) {
  const int target = CreateDrawTargetGraph(4, 1, 1);
  ASSERT_GT(target, 0);
  ASSERT_EQ(SetDrawTarget(target), 0);
  SetBlendMode(0, 0);
  DrawFilledRectangle(0, 0, 4, 1, GetColorValue(200, 150, 100));
  // Grey levels 0, 64, 200, 255 as a blend picture: white with alpha g.
  const int blend = MakeGraph(4, 1, {0x00000000, 0x40404040, 0xC8C8C8C8, 0xFFFFFFFF});
  SetBlendMode(3, 255);
  DrawGraphStretched(0, 0, 4, 1, blend, 1);
  auto& t = kit::GetGraph(target)->surface;
  // Grey 0 subtracts nothing, so the first pixel keeps opaque (200, 150, 100).
  EXPECT_EQ(t.pixels[0], 0xFFC89664u);
  EXPECT_EQ(t.pixels[1], Argb(255 - 64, 200 - 64, 150 - 64, 100 - 64));
  // Grey 200 leaves coverage 55. Every colour clamps at 0 because none exceeds 200.
  EXPECT_EQ(t.pixels[2], Argb(55, 0, 0, 0));
  // Full white removes both coverage and colour.
  EXPECT_EQ(t.pixels[3], 0u);
  // Colour never exceeds the coverage left.
  for (auto p : t.pixels)
    for (int i = 0; i < 3; ++i) EXPECT_LE(Chan(p, i), Chan(p, 3));

  SetBlendMode(2, 255);
  DrawFilledRectangle(0, 0, 4, 1, GetColorValue(10, 20, 30));
  // Add raises only the colour channels, so this pixel holds colour above its zero alpha.
  EXPECT_EQ(t.pixels[3], 0x000A141Eu);  // light added, coverage still 0
  EXPECT_EQ(Chan(t.pixels[0], 3), 255u);

  // The light shows when the target is drawn over the screen.
  SetDrawTarget(kBackScreen);
  FillBack(0xFF000000);
  SetBlendMode(1, 255);
  DrawGraphStretched(0, 0, 4, 1, target, 1);
  // Source-over with ta = 0 keeps the whole black destination and adds the stored colour (10, 20,
  // 30), so light with no coverage still shows.
  EXPECT_EQ(At(3, 0), 0xFF0A141Eu);
}

TEST_F(DrawTest, ClipAreaLimitsEveryDrawing) {
  SetBlendMode(0, 0);
  ASSERT_EQ(SetDrawClipArea(2, 3, 6, 7), 0);
  DrawFilledRectangle(-10, -10, 100, 100, GetColorValue(255, 0, 0));
  const int g = MakeSolidGraph(16, 16, 0xFF00FF00);
  DrawGraphRotated(8, 8, 8, 8, 1.0, 0.3, g, 1, 0, 0);
  DrawGraphCircleGauge(8, 8, 60, g, 10);
  DrawCircleShape(8, 8, 7, GetColorValue(0, 0, 255), 1, 1);
  std::vector<std::uint8_t> ones(16 * 16, 255);
  // The white mask is drawn last, so the inside ends up white even though earlier drawings also
  // touched it.
  kit::DrawCoverageMask(ones.data(), 16, 16, 16, 0, 0, 0xFFFFFF);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
      if (inside)
        EXPECT_EQ(At(x, y), 0xFFFFFFFFu) << x << "," << y;
      else
        EXPECT_EQ(At(x, y), 0xFF000000u) << x << "," << y;
    }
  ResetDrawClipArea();
  DrawFilledRectangle(0, 0, 16, 16, GetColorValue(1, 2, 3));
  EXPECT_EQ(At(0, 0), 0xFF010203u);
  EXPECT_EQ(At(15, 15), 0xFF010203u);
}

TEST_F(DrawTest, RectanglesAndCircles) {
  SetBlendMode(0, 0);
  DrawRectangle(2, 2, 7, 6, GetColorValue(255, 255, 255), 0);
  int outline = 0;
  for (auto p : kit::BackScreen().pixels) outline += p == 0xFFFFFFFFu;
  // An outline of 2..7 by 2..6 is 5 by 4 pixels. Its top and bottom rows give 2 * 5, and the side
  // columns minus their corners give 2 * 2.
  EXPECT_EQ(outline, 2 * 5 + 2 * 2);  // 5 x 4 box edge
  EXPECT_EQ(At(4, 4), 0xFF000000u);
  EXPECT_EQ(At(6, 5), 0xFFFFFFFFu);

  struct Case { int filled, thickness, count; };
  // Integer points within radius 3: 29; ring of thickness 1 leaves out those
  // within radius 2 (13).
  for (Case c : {Case{1, 1, 29}, Case{0, 1, 16}, Case{0, 5, 29}}) {
    FillBack(0xFF000000);
    DrawCircleShape(8, 8, 3, GetColorValue(0, 255, 0), c.filled, c.thickness);
    int n = 0;
    for (auto p : kit::BackScreen().pixels) n += p == 0xFF00FF00u;
    EXPECT_EQ(n, c.count) << c.filled << " " << c.thickness;
  }
  // (8, 5) lies at distance 3 and is lit, while (8, 4) at distance 4 is not.
  EXPECT_EQ(At(8, 5), 0xFF00FF00u);
  EXPECT_EQ(At(8, 4), 0xFF000000u);
}

// Text goes through DrawCoverageMask: coverage x strength x brightness, any
// mask stride.
TEST_F(DrawTest, CoverageMaskBlendsColourByCoverage) {
  FillBack(0xFF000000);
  const int stride = 5;  // not a whole number of words
  std::vector<std::uint8_t> mask(stride * 2, 0);
  const std::uint8_t values[3] = {255, 128, 0};
  for (int x = 0; x < 3; ++x) mask[x] = mask[stride + x] = values[x];
  SetBlendMode(1, 200);
  SetDrawBrightness(255, 128, 255);
  kit::DrawCoverageMask(mask.data() + 0, stride, 3, 2, 4, 4, 0xFF40C8);
  const std::uint32_t r = Mul(255, 200), g = Mul(Mul(0x40, 128), 200), b = Mul(0xC8, 200);
  for (int x = 0; x < 3; ++x) {
    const std::uint32_t m = values[x];
    const std::uint32_t want = Argb(255, Mul(r, m), Mul(g, m), Mul(b, m));
    EXPECT_EQ(At(4 + x, 4), want) << x;
    EXPECT_EQ(At(4 + x, 5), want) << x;
  }
  // These pixels are just left of and just below the 3 x 2 mask placed at (4, 4), so they stay
  // black.
  EXPECT_EQ(At(3, 4), 0xFF000000u);
  EXPECT_EQ(At(4, 6), 0xFF000000u);
}

}  // namespace
}  // namespace kitdraw_test
