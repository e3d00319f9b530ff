// The drawing engine's internals: the row-band worker pool, the compositor
// every drawing call goes through, and the graph-table helpers the drawing
// files share. See draw_engine.cpp for the blend formulas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "surface.h"

namespace kit::draw {

// ---------------------------------------------------------------------------
// Row bands. Large compositions are split into horizontal bands run on a
// persistent pool (one thread per core by default). Results never depend on
// the number of bands.

// Sets how many threads (the caller included) compose one call; n <= 0 picks
// the number of cores. Must not be called while a draw is running.
void SetThreadCount(int n);
int ThreadCount();

// Runs fn(bandIndex) for bandIndex in [0, bands) on the pool and the calling
// thread, and returns when all are done. Drawing thread only; fn must not
// start another parallel run.
void RunParallel(int bands, const std::function<void(int)>& fn);

// Splits rows [y0, y1) into bands of at least minRows rows (at most one band
// per thread) and runs fn(bandY0, bandY1) for each.
void RunRowBands(int y0, int y1, int minRows, const std::function<void(int, int)>& fn);

// ---------------------------------------------------------------------------
// The compositor.

struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x2, y2 exclusive
  bool Empty() const { return x2 <= x1 || y2 <= y1; }
  int Width() const { return x2 - x1; }
  int Height() const { return y2 - y1; }
};
Rect Intersect(const Rect& a, const Rect& b);
// A rectangle from wide coordinates, limited to +-2^29 so that no later sum
// overflows.
inline Rect WideRect(long long x1, long long y1, long long x2, long long y2) {
  constexpr long long kLimit = 1LL << 29;
  auto c = [](long long v) { return static_cast<int>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v); };
  return Rect{c(x1), c(y1), c(x2), c(y2)};
}

// What is drawn: a picture (through an optional transform) or a solid colour.
struct Source {
  const Surface* surface = nullptr;  // null: solid colour
  std::uint32_t colour = 0;          // 0x00RRGGBB for a solid source
  bool opaque = false;               // picture's alpha ignored (drawn as opaque)
  // Without a transform the picture's pixel (x + offsetX, y + offsetY) lands
  // on destination pixel (x, y). With one, `matrix` (row-major 3x3) maps
  // destination coordinates to picture coordinates.
  bool transformed = false;
  double matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int offsetX = 0, offsetY = 0;
  bool bilinear = false;
  bool padEdges = false;             // edge pixels extend outwards (stretching)
};

// Optional coverage that limits the drawing.
struct Coverage {
  enum class Kind { None, Mask, Sector } kind = Kind::None;
  // Mask: 8-bit coverage whose pixel (0, 0) lies on destination (maskX, maskY).
  const std::uint8_t* mask = nullptr;
  int maskStride = 0;
  int maskX = 0, maskY = 0;
  // Sector: the part of the plane between two rays from (centreX, centreY),
  // at fromTurn and toTurn (fractions of a full turn, clockwise from 12
  // o'clock, toTurn - fromTurn <= 1), out to `radius`.
  double centreX = 0, centreY = 0, fromTurn = 0, toTurn = 0, radius = 0;
};

// Composites `source` onto `target` inside `area` (already clipped to the
// target and the clip area) under the blend mode, strength and brightness of
// `state`. targetHasAlpha: the target keeps coverage (a draw target with
// alpha); opaque targets stay opaque.
void Compose(Surface& target, bool targetHasAlpha, const Rect& area, const Source& source,
             const Coverage& coverage, const DrawState& state);

// ---------------------------------------------------------------------------
// Graph-table helpers (graph_table.cpp).

// Whether the current target keeps coverage (a draw target made with alpha).
bool CurrentTargetHasAlpha();
// The current clip area intersected with the current target's bounds.
Rect CurrentClip();
// Brings a movie graph's surface up to date; returns the surface to draw.
const Surface* PrepareGraphSurface(Graph& graph);

}  // namespace kit::draw
