// FilterGraphToGraph: the Gaussian blur (filter type 1).
//
// The blur is separable, on premultiplied pixels, with edge pixels repeated
// outward. Its standard deviation is sigma = (pixelWidth / 4) x
// (parameter / 1000) pixels: parameter 1000 is the normal strength, so
// pixel width 16 at 1000 gives sigma 4. The kernel reaches out to
// ceil(3 sigma) pixels (at most 256) with 16-bit integer weights that sum to
// exactly one, so the result is the same on every machine and thread count.
// Source and destination may be the same graph; they must have one size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "draw_engine.h"
#include "kit/kit.h"
#include "surface.h"

namespace kit {
namespace {

std::vector<std::uint32_t> GaussianWeights(double sigma) {
  const int radius = std::clamp(static_cast<int>(std::ceil(3 * sigma)), 1, 256);
  std::vector<double> w(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += w[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  std::vector<std::uint32_t> fixed(w.size());
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < w.size(); ++i) total += fixed[i] = static_cast<std::uint32_t>(std::lround(w[i] / sum * 65536));
  fixed[radius] += 65536 - total;  // the centre takes the rounding remainder
  return fixed;
}

void Blur(const Surface& src, Surface& dst, double sigma) {
  const std::vector<std::uint32_t> weights = GaussianWeights(sigma);
  const int radius = static_cast<int>(weights.size() / 2);
  const int w = src.width, h = src.height, bytes = w * 4;
  // The horizontal pass keeps 8 fraction bits for the vertical one.
  std::vector<std::uint16_t> tmp(static_cast<std::size_t>(bytes) * h);

  // Horizontal pass: src -> tmp.
  draw::RunRowBands(0, h, 16, [&](int y0, int y1) {
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(w + 2 * radius) * 4);
    std::vector<std::uint32_t> acc(bytes);
    for (int y = y0; y < y1; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(src.Row(y));
      for (int i = 0; i < radius; ++i) {
        std::copy(row, row + 4, padded.data() + 4 * i);
        std::copy(row + bytes - 4, row + bytes, padded.data() + 4 * (w + radius + i));
      }
      std::copy(row, row + bytes, padded.data() + 4 * radius);
      std::fill(acc.begin(), acc.end(), 0);
      for (std::size_t t = 0; t < weights.size(); ++t) {
        const std::uint32_t wt = weights[t];
        const std::uint8_t* p = padded.data() + 4 * t;
        for (int j = 0; j < bytes; ++j) acc[j] += wt * p[j];
      }
      std::uint16_t* out = tmp.data() + static_cast<std::size_t>(y) * bytes;
      for (int j = 0; j < bytes; ++j) out[j] = static_cast<std::uint16_t>((acc[j] + 128) >> 8);
    }
  });
  // Vertical pass: tmp -> dst.
  draw::RunRowBands(0, h, 16, [&](int y0, int y1) {
    std::vector<std::uint32_t> acc(bytes);
    for (int y = y0; y < y1; ++y) {
      std::fill(acc.begin(), acc.end(), 0);
      for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t wt = weights[i + radius];
        const std::uint16_t* p = tmp.data() + static_cast<std::size_t>(std::clamp(y + i, 0, h - 1)) * bytes;
        for (int j = 0; j < bytes; ++j) acc[j] += wt * p[j];  // at most 65536 x 65280: fits with the rounding
      }
      auto* out = reinterpret_cast<std::uint8_t*>(dst.Row(y));
      for (int j = 0; j < bytes; ++j) out[j] = static_cast<std::uint8_t>(std::min<std::uint32_t>((acc[j] + (1u << 23)) >> 24, 255));
    }
  });
}

}  // namespace

void MakePendingBlurs(Graph& graph) {
  for (const double sigma : graph.pendingBlurs) Blur(graph.surface, graph.surface, sigma);
  graph.pendingBlurs.clear();
}

}  // namespace kit

int FilterGraphToGraph(int sourceGraph, int destGraph, int filterType, int pixelWidth, int parameter) {
  if (!kit::PeekGraph(sourceGraph) || !kit::PeekGraph(destGraph)) return -1;
  if (filterType != 1) {
    KitLog(("FilterGraphToGraph: unsupported filter type " + std::to_string(filterType) + "\n").c_str());
    return -1;
  }
  const double sigma = pixelWidth / 4.0 * (parameter / 1000.0);
  // A picture blurred into itself while its decoding is put off is blurred
  // when it is decoded: one that is never drawn or read costs no blur.
  if (sourceGraph == destGraph && sigma > 0.05) {
    auto graph = kit::PeekGraph(sourceGraph);
    if (graph && graph->pendingFile) {
      graph->pendingBlurs.push_back(sigma);
      return 0;
    }
  }
  auto src = kit::GetGraph(sourceGraph);
  auto dst = kit::GetGraph(destGraph);
  if (!src || !dst) return -1;
  const kit::Surface* from = kit::draw::PrepareGraphSurface(*src);
  if (!from || from->width != dst->surface.width || from->height != dst->surface.height) {
    KitLog("FilterGraphToGraph: source and destination differ in size\n");
    return -1;
  }
  if (!(sigma > 0.05)) {
    if (from != &dst->surface) dst->surface.pixels = from->pixels;
    return 0;
  }
  kit::Blur(*from, dst->surface, sigma);
  return 0;
}
