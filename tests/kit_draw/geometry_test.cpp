// Stretched, rotated and circle-gauge drawing, and the sampling modes.
#include <climits>
#include <cmath>

#include "draw_fixture.h"

namespace kitdraw_test {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                        kBlack = 0xFF000000;

TEST_F(DrawTest, StretchNearestAndMirrored) {
  SetBlendMode(0, 0);
  const int g = MakeGraph(2, 2, {kRed, kGreen, kBlue, kWhite});
  kit::CurrentDrawState().samplingMode = 0;
  ASSERT_EQ(DrawGraphStretched(4, 4, 12, 12, g, 0), 0);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) {
      const std::uint32_t want = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(At(3, 4), kBlack);
  EXPECT_EQ(At(12, 11), kBlack);
  // x2 < x1 mirrors the picture.
  FillBack(kBlack);
  DrawGraphStretched(4, 0, 0, 4, g, 0);
  EXPECT_EQ(At(0, 0), kGreen);
  EXPECT_EQ(At(3, 0), kRed);
  EXPECT_EQ(At(0, 3), kWhite);
}

TEST_F(DrawTest, StretchBilinearBlendsAndKeepsEdges) {
  SetBlendMode(0, 0);
  const int g = MakeGraph(2, 1, {kBlack, kWhite});
  kit::CurrentDrawState().samplingMode = 1;
  DrawGraphStretched(0, 0, 8, 1, g, 0);
  // Edges repeat outward: the ends are pure; the middle climbs steadily.
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(7, 0), kWhite);
  for (int x = 2; x < 6; ++x) EXPECT_LT(Chan(At(x, 0), 0), Chan(At(x + 1, 0), 0)) << x;
  // Sample at x = 3: centre 3.5 / 4 = 0.875 source units: 3/8 of the way.
  EXPECT_NEAR(static_cast<int>(Chan(At(3, 0), 0)), 96, 1);
  EXPECT_EQ(Chan(At(3, 0), 3), 255u);

  kit::CurrentDrawState().samplingMode = 0;
  DrawGraphStretched(0, 0, 8, 1, g, 0);
  EXPECT_EQ(At(3, 0), kBlack);
  EXPECT_EQ(At(4, 0), kWhite);
}

TEST_F(DrawTest, RotatedPlacesCentreAndTurnsClockwise) {
  SetBlendMode(0, 0);
  kit::CurrentDrawState().samplingMode = 0;
  // 4 x 2: top row red, bottom row green; the marker pixel (3, 0) blue.
  const int g = MakeGraph(4, 2, {kRed, kRed, kRed, kBlue, kGreen, kGreen, kGreen, kGreen});
  struct Case {
    double angle, scale;
    int revX;
    int x, y;
    std::uint32_t want;
  };
  // Picture point (2, 1) lands on (8, 8).
  const Case cases[] = {
      {0, 1, 0, 6, 7, kRed}, {0, 1, 0, 9, 7, kBlue}, {0, 1, 0, 6, 8, kGreen},
      // A quarter turn clockwise: the top row becomes the right column.
      {M_PI / 2, 1, 0, 8, 6, kRed}, {M_PI / 2, 1, 0, 8, 9, kBlue}, {M_PI / 2, 1, 0, 7, 9, kGreen},
      // Doubled: the marker covers 2 x 2 pixels at the right end.
      {0, 2, 0, 11, 6, kBlue}, {0, 2, 0, 10, 7, kBlue}, {0, 2, 0, 9, 6, kRed},
      // Mirrored about the centre point: the marker moves to the left end.
      {0, 1, 1, 6, 7, kBlue}, {0, 1, 1, 9, 7, kRed},
  };
  for (const Case& c : cases) {
    FillBack(kBlack);
    DrawGraphRotated(8, 8, 2, 1, c.scale, c.angle, g, 1, c.revX, 0);
    EXPECT_EQ(At(c.x, c.y), c.want) << c.angle << " " << c.scale << " " << c.x << "," << c.y;
  }
  // Outside the turned picture nothing changes, even for an opaque drawing.
  for (int transparent : {1, 0}) {
    FillBack(kWhite);
    DrawGraphRotated(8, 8, 2, 1, 1.0, 0.7, g, transparent, 0, 0);
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(15, 15), kWhite);
    EXPECT_EQ(At(8, 8), kGreen);
  }
}

// Quadrant checks of a 16 x 16 picture centred on the screen.
TEST_F(DrawTest, CircleGaugeSectors) {
  SetBlendMode(0, 0);
  const int g = MakeSolidGraph(16, 16, kRed);
  struct Case {
    double from, to;
    bool topRight, bottomRight, bottomLeft, topLeft;
  };
  const Case cases[] = {
      {0, 25, true, false, false, false},    {25, 50, false, true, false, false},
      {0, 75, true, true, true, false},      {75, 100, false, false, false, true},
      {0, 100, true, true, true, true},      {50, 40, false, false, false, false},
      {0, 0, false, false, false, false},    {99, 100, false, false, false, false},
      {-25, 25, true, false, false, true},   {0, 250, true, true, true, true},
  };
  for (const Case& c : cases) {
    FillBack(kBlack);
    ASSERT_EQ(DrawGraphCircleGauge(8, 8, c.to, g, c.from), 0);
    EXPECT_EQ(At(12, 3) == kRed, c.topRight) << c.from << "-" << c.to;
    EXPECT_EQ(At(12, 12) == kRed, c.bottomRight) << c.from << "-" << c.to;
    EXPECT_EQ(At(3, 12) == kRed, c.bottomLeft) << c.from << "-" << c.to;
    EXPECT_EQ(At(3, 3) == kRed, c.topLeft) << c.from << "-" << c.to;
  }
  // Sector edges follow the rays: 12.5% ends at 45 degrees.
  FillBack(kBlack);
  DrawGraphCircleGauge(8, 8, 12.5, g, 0);
  EXPECT_EQ(At(9, 1), kRed);
  EXPECT_EQ(At(14, 6), kBlack);
  // The sweep drawn at the alpha in force.
  FillBack(kBlack);
  SetBlendMode(1, 128);
  DrawGraphCircleGauge(8, 8, 100, g, 0);
  EXPECT_EQ(At(3, 3), Argb(255, Mul(255, 128), 0, 0));
}

TEST_F(DrawTest, InvalidAndDeletedHandlesDrawNothing) {
  const int g = MakeSolidGraph(2, 2, kRed);
  ASSERT_EQ(DeleteKitHandle(g, 0), 0);
  EXPECT_EQ(DeleteKitHandle(g, 0), -1);
  for (int handle : {g, -1, 0, 12345}) {
    EXPECT_EQ(DrawGraphStretched(0, 0, 4, 4, handle, 1), -1);
    EXPECT_EQ(DrawGraphRotated(4, 4, 0, 0, 1, 0, handle, 1, 0, 0), -1);
    EXPECT_EQ(DrawGraphCircleGauge(4, 4, 50, handle, 0), -1);
    int w = 7;
    EXPECT_EQ(GetGraphDimensions(handle, &w, nullptr), -1);
    EXPECT_EQ(w, 7);
  }
  for (auto p : kit::BackScreen().pixels) ASSERT_EQ(p, kBlack);
  // A new graph never reuses the handle.
  EXPECT_NE(MakeSolidGraph(2, 2, kRed), g);
}

// Coordinates far outside the screen draw nothing and never overflow.
TEST_F(DrawTest, ExtremeCoordinatesDrawNothing) {
  const int g = MakeSolidGraph(4, 4, kRed);
  const int lo = INT_MIN, hi = INT_MAX;
  SetBlendMode(1, 255);
  DrawGraphStretched(lo, lo, lo + 4, lo + 4, g, 1);
  DrawGraphStretched(hi - 4, 0, hi, 4, g, 1);
  DrawGraphStretched(lo, 20, hi, 30, g, 1);
  DrawGraphRotated(lo, hi, 0, 0, 1, 0, g, 1, 0, 0);
  DrawGraphRotated(0, 0, hi, lo, 1e-9, 1, g, 1, 0, 0);
  DrawGraphCircleGauge(lo, hi, 50, g, 0);
  DrawCircleShape(hi, lo, hi, GetColorValue(255, 0, 0), 0, hi);
  DrawRectangle(lo, lo, hi, -1, GetColorValue(255, 0, 0), 0);
  kit::DrawCoverageMask(std::vector<std::uint8_t>(16, 255).data(), 4, 4, 4, hi - 2, hi - 2, 0xFF0000);
  for (auto p : kit::BackScreen().pixels) ASSERT_EQ(p, kBlack);
  const int derived = CreateDerivedGraph(lo, hi - 2, 4, 4, g);
  ASSERT_GT(derived, 0);
  for (auto p : kit::GetGraph(derived)->surface.pixels) EXPECT_EQ(p, 0u);
}

}  // namespace
}  // namespace kitdraw_test
