// The drawing calls: pictures stretched, rotated and as circle gauges,
// rectangles, circles and coverage masks (text). Each goes through the
// compositor (draw_engine.cpp) under the current blend mode, strength,
// brightness, clip area and sampling mode.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "draw_engine.h"
#include "kit/kit.h"
#include "surface.h"

namespace kit {
namespace {

using draw::Coverage;
using draw::Rect;
using draw::Source;

// Clips the wanted rectangle to the current clip area and composes onto the current target with
// the current draw state; a fully clipped call does nothing.
void Draw(const Rect& want, const Source& source, const Coverage& coverage = Coverage{}) {
  const Rect area = draw::Intersect(want, draw::CurrentClip());
  if (area.Empty()) return;
  draw::Compose(CurrentTarget(), draw::CurrentTargetHasAlpha(), area, source, coverage, CurrentDrawState());
}

void FillSolid(const Rect& r, std::uint32_t colour) {
  Source s;
  // Only the low 24 bits, the colour, are kept.
  s.colour = colour & 0x00FFFFFFu;
  Draw(r, s);
}

// Sorts the corners so that either order gives the same half-open rectangle.
Rect Ordered(int x1, int y1, int x2, int y2) {
  return draw::WideRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

// floor(sqrt(v)) for v >= 0.
long long ISqrt(long long v) {
  // The double square root may be rounded either way for large values; the two loops correct it
  // until r * r <= v < (r + 1) * (r + 1).
  long long r = static_cast<long long>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

}  // namespace

void DrawCoverageMask(const std::uint8_t* mask, int maskStride, int width, int height, int x, int y,
                      std::uint32_t colour) {
  // Nothing is drawn for a null mask, an empty size or a stride shorter than a row.
  if (!mask || width <= 0 || height <= 0 || maskStride < width) return;
  // The bounds are built in long long so that x + width cannot overflow int.
  const Rect area = draw::Intersect(draw::WideRect(x, y, 1LL * x + width, 1LL * y + height), draw::CurrentClip());
  if (area.Empty()) return;
  Coverage cov;
  cov.kind = Coverage::Kind::Mask;
  cov.mask = mask;
  cov.maskStride = maskStride;
  // The mask's top-left corner is pinned at (x, y), so the compositor finds the right mask pixel
  // whatever part of it the clip leaves.
  cov.maskX = x;
  cov.maskY = y;
  // The compositor reads masks in rows of whole 32-bit words.
  std::vector<std::uint8_t> aligned;
  // A mask whose stride or address is not a multiple of 4 is copied row by row into a zero-padded
  // buffer with the width rounded up to 4 (width 5 gives stride 8); aligned lives until Compose
  // returns.
  if (maskStride % 4 != 0 || reinterpret_cast<std::uintptr_t>(mask) % 4 != 0) {
    const int stride = (width + 3) & ~3;
    aligned.assign(static_cast<std::size_t>(stride) * height, 0);
    for (int row = 0; row < height; ++row)
      std::copy(mask + static_cast<std::size_t>(row) * maskStride,
                mask + static_cast<std::size_t>(row) * maskStride + width,
                aligned.data() + static_cast<std::size_t>(row) * stride);
    cov.mask = aligned.data();
    cov.maskStride = stride;
  }
  Source s;
  s.colour = colour & 0x00FFFFFFu;
  draw::Compose(CurrentTarget(), draw::CurrentTargetHasAlpha(), area, s, cov, CurrentDrawState());
}

}  // namespace kit

// ---------------------------------------------------------------------------

int DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent) {
  auto g = kit::GetGraph(graph);
  if (!g) return -1;
  const kit::Surface* surf = kit::draw::PrepareGraphSurface(*g);
  if (!surf || x1 == x2 || y1 == y2) return 0;
  kit::draw::Source s;
  s.surface = surf;
  // The picture's alpha is used only when transparency is asked for and the picture has alpha;
  // otherwise it is drawn opaque.
  s.opaque = transparent == 0 || !g->hasAlpha;
  const int w = surf->width, h = surf->height;
  // At its natural size the picture is placed by an integer offset; the coordinate limit keeps -x1
  // and -y1 within int.
  if (1LL * x2 - x1 == w && 1LL * y2 - y1 == h) {
    if (std::abs(1LL * x1) > (1LL << 30) || std::abs(1LL * y1) > (1LL << 30)) return 0;  // far off screen
    s.offsetX = -x1;
    s.offsetY = -y1;
  } else {
    // The matrix maps destination to source with scale = picture size / destination size: for w =
    // 100, x1 = 10, x2 = 210, sx is 0.5 and destination x 110 reads source x 50; with x2 < x1 the
    // scale is negative and the picture is mirrored.
    const double sx = w / (static_cast<double>(x2) - x1), sy = h / (static_cast<double>(y2) - y1);
    s.transformed = true;
    s.matrix[0][0] = sx;
    s.matrix[0][2] = -static_cast<double>(x1) * sx;
    s.matrix[1][1] = sy;
    s.matrix[1][2] = -static_cast<double>(y1) * sy;
    s.bilinear = kit::CurrentDrawState().samplingMode == 1;
    // Stretched pictures repeat their edge pixels outward, keeping the edges sharp.
    s.padEdges = true;
  }
  kit::Draw(kit::Ordered(x1, y1, x2, y2), s);
  return 0;
}

int DrawGraphRotated(int x, int y, int centreX, int centreY, double scale, double angle, int graph, int transparent,
                     int reverseX, int reverseY) {
  auto g = kit::GetGraph(graph);
  if (!g) return -1;
  const kit::Surface* surf = kit::draw::PrepareGraphSurface(*g);
  // A zero or non-finite scale or angle draws nothing yet returns 0; only an unknown graph returns
  // -1.
  if (!surf || !std::isfinite(scale) || !std::isfinite(angle) || scale == 0) return 0;
  kit::draw::Source s;
  s.surface = surf;
  s.opaque = transparent == 0 || !g->hasAlpha;
  // Mirroring is applied in picture space, before scaling and rotation.
  const double fx = reverseX ? -1 : 1, fy = reverseY ? -1 : 1;
  const double c = std::cos(angle), sn = std::sin(angle);
  // Forward: dest = (x, y) + R(angle) * scale * F * (src - centre), R turning
  // clockwise on the screen; the matrix below is its inverse.
  const double m00 = fx * c / scale, m01 = fx * sn / scale;
  const double m10 = -fy * sn / scale, m11 = fy * c / scale;
  // An unturned, unscaled, unmirrored picture is placed by integer offset so that destination (x,
  // y) shows the picture's point (centreX, centreY).
  if (angle == 0 && scale == 1 && !reverseX && !reverseY) {
    if (std::abs(1LL * centreX - x) > (1LL << 30) || std::abs(1LL * centreY - y) > (1LL << 30)) return 0;
    s.offsetX = centreX - x;
    s.offsetY = centreY - y;
  } else {
    s.transformed = true;
    s.matrix[0][0] = m00;
    s.matrix[0][1] = m01;
    // The translation makes destination (x, y) map back to source (centreX, centreY).
    s.matrix[0][2] = centreX - (m00 * x + m01 * y);
    s.matrix[1][0] = m10;
    s.matrix[1][1] = m11;
    s.matrix[1][2] = centreY - (m10 * x + m11 * y);
    // padEdges stays off here, so everything outside the picture samples as transparent.
    s.bilinear = kit::CurrentDrawState().samplingMode == 1;
  }
  // Bounding box of the turned picture.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  // Each picture corner is sent through the forward transform; the box is their extent, grown by
  // one pixel on every side.
  for (int corner = 0; corner < 4; ++corner) {
    const double u = ((corner & 1) ? surf->width : 0) - static_cast<double>(centreX);
    const double v = ((corner & 2) ? surf->height : 0) - static_cast<double>(centreY);
    const double px = fx * u * scale, py = fy * v * scale;
    const double dx = x + c * px - sn * py, dy = y + sn * px + c * py;
    minX = std::min(minX, dx), maxX = std::max(maxX, dx);
    minY = std::min(minY, dy), maxY = std::max(maxY, dy);
  }
  constexpr double kLimit = 1 << 29;
  // A box reaching beyond 2^29 pixels is treated as off screen and dropped before conversion to
  // int.
  if (minX < -kLimit || minY < -kLimit || maxX > kLimit || maxY > kLimit) return 0;
  const kit::draw::Rect box{static_cast<int>(std::floor(minX)) - 1, static_cast<int>(std::floor(minY)) - 1,
                            static_cast<int>(std::ceil(maxX)) + 1, static_cast<int>(std::ceil(maxY)) + 1};
  kit::Draw(box, s);
  return 0;
}

int DrawGraphCircleGauge(int centreX, int centreY, double percent, int graph, double startPercent) {
  auto g = kit::GetGraph(graph);
  if (!g) return -1;
  const kit::Surface* surf = kit::draw::PrepareGraphSurface(*g);
  if (!surf || !std::isfinite(percent) || !std::isfinite(startPercent) || percent <= startPercent) return 0;
  // The picture is centred on (centreX, centreY); the corner is computed in long long so it cannot
  // overflow.
  const long long left = 1LL * centreX - surf->width / 2, top = 1LL * centreY - surf->height / 2;
  const kit::draw::Rect area = kit::draw::Intersect(
      kit::draw::WideRect(left, top, left + surf->width, top + surf->height), kit::draw::CurrentClip());
  if (area.Empty()) return 0;
  kit::draw::Source s;
  s.surface = surf;
  // The gauge always uses the picture's alpha when it has one, with no transparency flag.
  s.opaque = !g->hasAlpha;
  s.offsetX = static_cast<int>(-left);
  s.offsetY = static_cast<int>(-top);
  kit::draw::Coverage cov;
  // A span of 100 percent or more shows the whole picture with no sector coverage.
  if (percent - startPercent < 100) {
    cov.kind = kit::draw::Coverage::Kind::Sector;
    cov.centreX = centreX;
    cov.centreY = centreY;
    // Percentages become turns: 25 percent is a quarter turn.
    cov.fromTurn = startPercent / 100;
    cov.toTurn = percent / 100;
    double reach = 0;
    for (int cx : {area.x1, area.x2})
      for (int cy : {area.y1, area.y2}) reach = std::max(reach, std::hypot(1.0 * cx - centreX, 1.0 * cy - centreY));
    // The radius reaches the farthest corner of the clipped area, so the sector covers every pixel
    // of it.
    cov.radius = reach;
  }
  kit::draw::Compose(kit::CurrentTarget(), kit::draw::CurrentTargetHasAlpha(), area, s, cov,
                     kit::CurrentDrawState());
  return 0;
}

int DrawCircleShape(int x, int y, int radius, unsigned int colour, int filled, int lineThickness) {
  // A negative radius returns -1; a radius of zero draws nothing.
  if (radius <= 0) return radius == 0 ? 0 : -1;
  const long long r = radius;
  // inner is the largest distance left empty in a ring; a thickness below 1 counts as 1, and
  // filled uses -1 for no hole. A thickness of the radius or more leaves at most the centre pixel
  // empty.
  const long long inner = filled ? -1 : r - std::max(1, lineThickness);
  const kit::draw::Rect area = kit::draw::Intersect(kit::draw::WideRect(x - r, y - r, x + r + 1, y + r + 1),
                                                    kit::draw::CurrentClip());
  if (area.Empty()) return 0;
  // Pixels whose distance from (x, y) is at most the radius (and, for a
  // ring, more than radius - thickness).
  const int width = area.Width(), stride = (width + 3) & ~3;
  // Each mask row is padded to a multiple of 4 bytes, the row layout the compositor reads.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(stride) * area.Height(), 0);
  for (int py = area.y1; py < area.y2; ++py) {
    const long long dy = py - y;
    // outer is the largest |dx| with dx² + dy² <= r²; rows of the area never pass |dy| = r, so the
    // argument is never negative. For r = 5 and dy = 3, outer = 4.
    const long long outer = kit::ISqrt(r * r - dy * dy);
    // hole is the largest |dx| inside the inner radius, and rows beyond it get no hole. With r = 5
    // and thickness 1, inner = 4, and row dy = 0 keeps only x - 5 and x + 5.
    const long long hole = inner >= 0 && dy * dy <= inner * inner ? kit::ISqrt(inner * inner - dy * dy) : -1;
    std::uint8_t* row = mask.data() + static_cast<std::size_t>(py - area.y1) * stride;
    auto span = [&](long long from, long long to) {  // [from, to) in screen x
      from = std::max<long long>(from, area.x1);
      to = std::min<long long>(to, area.x2);
      if (to > from) std::fill(row + (from - area.x1), row + (to - area.x1), 255);
    };
    if (hole < 0) {
      span(x - outer, x + outer + 1);
    } else {
      span(x - outer, x - hole);
      span(x + hole + 1, x + outer + 1);
    }
  }
  kit::draw::Source s;
  s.colour = colour & 0x00FFFFFFu;
  kit::draw::Coverage cov;
  cov.kind = kit::draw::Coverage::Kind::Mask;
  cov.mask = mask.data();
  cov.maskStride = stride;
  cov.maskX = area.x1;
  cov.maskY = area.y1;
  kit::draw::Compose(kit::CurrentTarget(), kit::draw::CurrentTargetHasAlpha(), area, s, cov,
                     kit::CurrentDrawState());
  return 0;
}

int DrawRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled) {
  const kit::draw::Rect r = kit::Ordered(x1, y1, x2, y2);
  if (r.Empty()) return 0;
  // An outline 2 pixels or less across has no inside, so it is filled as one rectangle.
  if (filled || r.Width() <= 2 || r.Height() <= 2) {
    kit::FillSolid(r, colour);
    return 0;
  }
  // Four one-pixel strips: top and bottom span the full width and the sides fill only the rows
  // between them, so no pixel is drawn twice.
  kit::FillSolid({r.x1, r.y1, r.x2, r.y1 + 1}, colour);
  kit::FillSolid({r.x1, r.y2 - 1, r.x2, r.y2}, colour);
  kit::FillSolid({r.x1, r.y1 + 1, r.x1 + 1, r.y2 - 1}, colour);
  kit::FillSolid({r.x2 - 1, r.y1 + 1, r.x2, r.y2 - 1}, colour);
  return 0;
}

int DrawFilledRectangle(int x1, int y1, int x2, int y2, unsigned int colour) {
  // Same as DrawRectangle with filled set.
  return DrawRectangle(x1, y1, x2, y2, colour, 1);
}
