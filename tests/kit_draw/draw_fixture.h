// Shared set-up for the drawing tests: a small back screen, pictures made
// from pixel lists, and the reference blend arithmetic.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "draw_engine.h"
#include "kit/kit.h"
#include "lifecycle.h"
#include "surface.h"

namespace kitdraw_test {

inline std::uint32_t Mul(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}
inline std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
inline std::uint32_t Chan(std::uint32_t p, int i) { return (p >> (8 * i)) & 255; }  // 0 b, 1 g, 2 r, 3 a

// A graph of the given premultiplied pixels (row-major).
inline int MakeGraph(int w, int h, const std::vector<std::uint32_t>& pixels, bool hasAlpha = true) {
  auto g = std::make_shared<kit::Graph>();
  g->surface.Resize(w, h);
  g->surface.pixels = pixels;
  g->hasAlpha = hasAlpha;
  return kit::AddGraph(g);
}
inline int MakeSolidGraph(int w, int h, std::uint32_t pixel, bool hasAlpha = true) {
  return MakeGraph(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, pixel), hasAlpha);
}

class DrawTest : public ::testing::Test {
 protected:
  void Start(int w, int h) {
    kit::EndGraphics();
    kit::StartGraphics(w, h);
  }
  void SetUp() override {
    kit::draw::SetThreadCount(0);
    Start(16, 16);
  }
  void TearDown() override { kit::EndGraphics(); }
  static std::uint32_t At(int x, int y) { return kit::BackScreen().Row(y)[x]; }
  static void FillBack(std::uint32_t pixel) {
    auto& px = kit::BackScreen().pixels;
    std::fill(px.begin(), px.end(), pixel);
  }
};

}  // namespace kitdraw_test
