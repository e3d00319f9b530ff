// The compositor behind every drawing call, and its row-band worker pool.
//
// Pixels are premultiplied ARGB (8 bits a channel). For a source pixel with
// premultiplied colour S (= colour x alpha) and alpha A, destination colour D
// and alpha Da, strength s (SetBlendMode, 0..255) and brightness
// (r, g, b) (SetDrawBrightness, 0..255 each), with k = s / 255 and
// Sb = S x (brightness of its channel) / 255:
//
//   mode 0, none:      D = Sb + D x (1 - A)           (strength ignored)
//   mode 1, alpha:     D = Sb x k + D x (1 - A x k)
//   mode 2, add:       D = min(255, D + Sb x k)       (Da unchanged)
//   mode 3, subtract:  D = max(0, D - Sb x k)         opaque targets: Da unchanged;
//                      Da = max(0, Da - A x k)        targets with alpha, and
//                      D = min(D, Da)                 then the colour kept within it
//
// A = 255 when the picture is drawn without its transparency (transparent
// flag 0, or a picture that has no alpha). Brightness darkens the colour
// without changing coverage. Solid colours (rectangles, circles, text) have
// A = 255. A strength of 0 in modes 1 to 3 draws nothing. On the back screen
// (always opaque) modes 0 and 1 are plain "over" blending, add brightens and
// subtract darkens. On a draw target with alpha, add leaves coverage alone
// (the added light shows wherever the target is later drawn) and subtract
// removes coverage as well as colour, so subtracting a blend picture
// (LoadBlendGraphFile: grey g becomes white with alpha g) cuts a hole where
// the picture is bright.
//
// Each product is rounded to the nearest 8-bit value. Pictures are sampled
// at pixel centres, nearest or bilinear (SetDrawSamplingMode); stretching
// repeats the edge pixels outward so edges stay sharp, rotation leaves the
// outside transparent so edges are smoothed.
//
// Work is split into horizontal row bands run on a pool of threads; every
// pixel is computed the same way whatever the band it falls in, so the
// result does not depend on the number of threads.
#include "draw_engine.h"

#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit::draw {
namespace {

// ---------------------------------------------------------------------------
// Worker pool.

// Workers spin briefly after each job so the next drawing call of a frame
// starts at once, then sleep until more work comes. A job is published as
// one 64-bit word (generation, band count, next band) that bands are claimed
// from with compare-and-swap.
class BandPool {
 public:
  explicit BandPool(int threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
  }
  ~BandPool() {
    stop_.store(true);
    wakeups_.fetch_add(1);
    wakeups_.notify_all();
    for (auto& t : workers_) t.join();
  }
  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  void Run(int count, const std::function<void(int)>& fn) {
    if (count <= 0) return;
    if (count == 1 || workers_.empty()) {
      for (int i = 0; i < count; ++i) fn(i);
      return;
    }
    count = std::min(count, 0xFFFF);
    job_.store(&fn, std::memory_order_relaxed);
    remaining_.store(count, std::memory_order_relaxed);
    const std::uint64_t gen = (state_.load(std::memory_order_relaxed) >> 32) + 1;
    state_.store((gen << 32) | (static_cast<std::uint64_t>(count) << 16));
    if (sleepers_.load() > 0) {
      wakeups_.fetch_add(1);
      wakeups_.notify_all();
    }
    RunClaimed();
    for (int spin = 0; remaining_.load(std::memory_order_acquire) != 0; ++spin) Pause(spin);
  }

 private:
  static void Pause(int spin) {
#if defined(__SSE2__)
    if (spin < 2048) {
      _mm_pause();
      return;
    }
#endif
    (void)spin;
    std::this_thread::yield();
  }

  // Claims and runs bands of the published job until none is left.
  void RunClaimed() {
    std::uint64_t s = state_.load(std::memory_order_acquire);
    for (;;) {
      const std::uint64_t count = (s >> 16) & 0xFFFF, index = s & 0xFFFF;
      if (index >= count) return;
      const auto* fn = job_.load(std::memory_order_acquire);
      if (state_.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        (*fn)(static_cast<int>(index));
        remaining_.fetch_sub(1, std::memory_order_acq_rel);
        s = state_.load(std::memory_order_acquire);
      }
    }
  }

  void WorkerLoop() {
    std::uint64_t seen = state_.load() >> 32;
    while (!stop_.load(std::memory_order_relaxed)) {
      const auto start = std::chrono::steady_clock::now();
      bool fresh = false;
      for (int spin = 0; !stop_.load(std::memory_order_relaxed); ++spin) {
        if ((state_.load(std::memory_order_acquire) >> 32) != seen) {
          fresh = true;
          break;
        }
        if ((spin & 63) == 63 && std::chrono::steady_clock::now() - start > std::chrono::microseconds(300)) break;
        Pause(spin);
      }
      if (!fresh) {
        const std::uint32_t ticket = wakeups_.load();
        sleepers_.fetch_add(1);
        if ((state_.load() >> 32) == seen && !stop_.load()) wakeups_.wait(ticket);
        sleepers_.fetch_sub(1);
        continue;
      }
      seen = state_.load(std::memory_order_acquire) >> 32;
      RunClaimed();
    }
  }

  std::vector<std::thread> workers_;
  std::atomic<std::uint64_t> state_{0};  // generation << 32 | band count << 16 | next band
  std::atomic<const std::function<void(int)>*> job_{nullptr};
  std::atomic<int> remaining_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<std::uint32_t> wakeups_{0};
  std::atomic<bool> stop_{false};
};

std::mutex g_poolLock;
std::unique_ptr<BandPool> g_pool;
int g_threadSetting = 0;

int DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores == 0 ? 1 : cores), 1, 16);
}

BandPool& Pool() {
  std::lock_guard<std::mutex> guard(g_poolLock);
  if (!g_pool) g_pool = std::make_unique<BandPool>(g_threadSetting > 0 ? g_threadSetting : DefaultThreads());
  return *g_pool;
}

// ---------------------------------------------------------------------------
// Pixel arithmetic.

inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

inline pixman_color_t Colour16(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  pixman_color_t c;
  c.red = static_cast<std::uint16_t>(r * 257);
  c.green = static_cast<std::uint16_t>(g * 257);
  c.blue = static_cast<std::uint16_t>(b * 257);
  c.alpha = static_cast<std::uint16_t>(a * 257);
  return c;
}

struct ImageRef {
  pixman_image_t* image = nullptr;
  ImageRef() = default;
  explicit ImageRef(pixman_image_t* i) : image(i) {}
  ImageRef(const ImageRef&) = delete;
  ImageRef& operator=(const ImageRef&) = delete;
  ~ImageRef() {
    if (image) pixman_image_unref(image);
  }
};

pixman_image_t* WrapPixels(pixman_format_code_t format, int width, int height, const void* pixels,
                           int strideBytes) {
  return pixman_image_create_bits_no_clear(format, width, height,
                                           static_cast<std::uint32_t*>(const_cast<void*>(pixels)),
                                           strideBytes);
}

pixman_image_t* SolidImage(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  const pixman_color_t c = Colour16(r, g, b, a);
  return pixman_image_create_solid_fill(&c);
}

// Saturating add of the colour channels of `src` onto `dst`; alpha kept.
void AddRow(std::uint32_t* dst, const std::uint32_t* src, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i colourOnly = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 4 <= n; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i s = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), colourOnly);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(d, s));
  }
#endif
  for (; i < n; ++i) {
    std::uint32_t d = dst[i], s = src[i], out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t v = ((d >> shift) & 255) + ((s >> shift) & 255);
      out |= std::min<std::uint32_t>(v, 255) << shift;
    }
    dst[i] = out;
  }
}

// Saturating subtract of `src` from `dst`. withAlpha: alpha is reduced too
// and the colour kept within the remaining alpha; else alpha is kept.
void SubtractRow(std::uint32_t* dst, const std::uint32_t* src, int n, bool withAlpha) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i keep = _mm_set1_epi32(withAlpha ? -1 : 0x00FFFFFF);
  for (; i + 4 <= n; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i s = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), keep);
    d = _mm_subs_epu8(d, s);
    if (withAlpha) {
      __m128i a = _mm_srli_epi32(d, 24);
      a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
      a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
      d = _mm_min_epu8(d, a);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), d);
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t d = dst[i], s = src[i];
    std::uint32_t a = d >> 24;
    if (withAlpha) a = a > (s >> 24) ? a - (s >> 24) : 0;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t dc = (d >> shift) & 255, sc = (s >> shift) & 255;
      std::uint32_t v = dc > sc ? dc - sc : 0;
      if (withAlpha) v = std::min(v, a);
      out |= v << shift;
    }
    dst[i] = out;
  }
}

// Scratch buffers of the calling thread.
struct Scratch {
  std::vector<std::uint32_t> colour;
  std::vector<std::uint8_t> mask;
};
Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

enum class Op { Over, Add, Subtract };

// Everything a band needs, prepared once per call.
struct Plan {
  Surface* target = nullptr;
  bool targetHasAlpha = false;
  Rect area;
  const Source* source = nullptr;
  const Coverage* coverage = nullptr;
  Op op = Op::Over;
  std::uint32_t k = 255;                       // strength applied
  std::uint32_t br = 255, bg = 255, bb = 255;  // brightness
  std::uint32_t solid[4] = {0, 0, 0, 0};       // premultiplied solid (r, g, b, a)
  bool fast = false;
  pixman_transform_t transform;
  std::vector<pixman_triangle_t> triangles;    // sector, in destination coordinates
};

pixman_image_t* MakeSourceImage(const Plan& plan) {
  const Source& s = *plan.source;
  if (!s.surface) return SolidImage(plan.solid[0], plan.solid[1], plan.solid[2], plan.solid[3]);
  const Surface& surf = *s.surface;
  pixman_image_t* image = WrapPixels(s.opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, surf.width, surf.height,
                                     surf.pixels.data(), surf.stride * 4);
  if (!image) return nullptr;
  if (s.transformed) {
    pixman_image_set_transform(image, &plan.transform);
    pixman_image_set_filter(image, s.bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(image, s.padEdges ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
  }
  return image;
}

// Source coordinates passed to pixman for destination (x, y).
inline void SourceOrigin(const Source& s, int x, int y, int& sx, int& sy) {
  if (s.transformed) {
    sx = x;
    sy = y;
  } else {
    sx = x + s.offsetX;
    sy = y + s.offsetY;
  }
}

// Fills `mask` (stride rounded to 4) with the sector's coverage of the rows
// [y0, y0 + rows) of the area; scale < 255 multiplies it.
pixman_image_t* SectorMask(const Plan& plan, int y0, int rows, std::uint32_t scale, std::vector<std::uint8_t>& mask) {
  const int width = plan.area.Width();
  const int stride = (width + 3) & ~3;
  mask.assign(static_cast<std::size_t>(stride) * rows, 0);
  pixman_image_t* image = WrapPixels(PIXMAN_a8, width, rows, mask.data(), stride);
  if (!image) return nullptr;
  pixman_add_triangles(image, -plan.area.x1, -y0, static_cast<int>(plan.triangles.size()), plan.triangles.data());
  if (scale < 255)
    for (auto& m : mask) m = static_cast<std::uint8_t>(Mul255(m, scale));
  return image;
}

int ChunkRows(int width) { return std::max(1, 16384 / std::max(1, width)); }

void ComposeFast(const Plan& plan, int y0, int y1) {
  const Rect& a = plan.area;
  const Source& s = *plan.source;
  const Coverage& cov = *plan.coverage;
  Surface& t = *plan.target;
  ImageRef dst(WrapPixels(PIXMAN_a8r8g8b8, t.width, t.height, t.pixels.data(), t.stride * 4));
  ImageRef src(MakeSourceImage(plan));
  if (!dst.image || !src.image) return;
  const pixman_op_t op = plan.op == Op::Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  const bool picture = s.surface != nullptr;
  int sx, sy;
  if (cov.kind == Coverage::Kind::None) {
    ImageRef mask(picture && plan.k < 255 ? SolidImage(0, 0, 0, plan.k) : nullptr);
    SourceOrigin(s, a.x1, y0, sx, sy);
    pixman_image_composite32(op, src.image, mask.image, dst.image, sx, sy, 0, 0, a.x1, y0, a.Width(), y1 - y0);
  } else if (cov.kind == Coverage::Kind::Mask) {
    const int mw = a.x2 - cov.maskX, mh = y1 - cov.maskY;
    ImageRef mask(WrapPixels(PIXMAN_a8, mw, mh, cov.mask, cov.maskStride));
    if (!mask.image) return;
    SourceOrigin(s, a.x1, y0, sx, sy);
    pixman_image_composite32(op, src.image, mask.image, dst.image, sx, sy, a.x1 - cov.maskX, y0 - cov.maskY, a.x1,
                             y0, a.Width(), y1 - y0);
  } else {
    auto& scratch = ThreadScratch();
    const int step = ChunkRows(a.Width());
    for (int cy = y0; cy < y1; cy += step) {
      const int rows = std::min(step, y1 - cy);
      ImageRef mask(SectorMask(plan, cy, rows, picture ? plan.k : 255, scratch.mask));
      if (!mask.image) return;
      SourceOrigin(s, a.x1, cy, sx, sy);
      pixman_image_composite32(op, src.image, mask.image, dst.image, sx, sy, 0, 0, a.x1, cy, a.Width(), rows);
    }
  }
}

void ComposeGeneral(const Plan& plan, int y0, int y1) {
  const Rect& a = plan.area;
  const Source& s = *plan.source;
  const Coverage& cov = *plan.coverage;
  Surface& t = *plan.target;
  const int width = a.Width();
  auto& scratch = ThreadScratch();
  const int step = ChunkRows(width);
  scratch.colour.resize(static_cast<std::size_t>(width) * step);

  ImageRef dst(WrapPixels(PIXMAN_a8r8g8b8, t.width, t.height, t.pixels.data(), t.stride * 4));
  ImageRef src(MakeSourceImage(plan));
  ImageRef tmp(WrapPixels(PIXMAN_a8r8g8b8, width, step, scratch.colour.data(), width * 4));
  if (!dst.image || !src.image || !tmp.image) return;

  // Strength and brightness as a per-channel mask on the picture (a solid
  // source already carries both).
  ImageRef tint;
  if (s.surface) {
    const bool bright = plan.br != 255 || plan.bg != 255 || plan.bb != 255;
    if (bright) {
      tint.image = SolidImage(Mul255(plan.br, plan.k), Mul255(plan.bg, plan.k), Mul255(plan.bb, plan.k), plan.k);
      if (tint.image) pixman_image_set_component_alpha(tint.image, 1);
    } else if (plan.k < 255) {
      tint.image = SolidImage(0, 0, 0, plan.k);
    }
  }
  ImageRef coverMask;
  if (cov.kind == Coverage::Kind::Mask) {
    coverMask.image = WrapPixels(PIXMAN_a8, a.x2 - cov.maskX, y1 - cov.maskY, cov.mask, cov.maskStride);
    if (!coverMask.image) return;
  }

  for (int cy = y0; cy < y1; cy += step) {
    const int rows = std::min(step, y1 - cy);
    int sx, sy;
    SourceOrigin(s, a.x1, cy, sx, sy);
    pixman_image_composite32(PIXMAN_OP_SRC, src.image, tint.image, tmp.image, sx, sy, 0, 0, 0, 0, width, rows);
    if (cov.kind == Coverage::Kind::Mask) {
      pixman_image_composite32(PIXMAN_OP_IN_REVERSE, coverMask.image, nullptr, tmp.image, a.x1 - cov.maskX,
                               cy - cov.maskY, 0, 0, 0, 0, width, rows);
    } else if (cov.kind == Coverage::Kind::Sector) {
      ImageRef sector(SectorMask(plan, cy, rows, 255, scratch.mask));
      if (!sector.image) return;
      pixman_image_composite32(PIXMAN_OP_IN_REVERSE, sector.image, nullptr, tmp.image, 0, 0, 0, 0, 0, 0, width, rows);
    }
    switch (plan.op) {
      case Op::Over:
        pixman_image_composite32(PIXMAN_OP_OVER, tmp.image, nullptr, dst.image, 0, 0, 0, 0, a.x1, cy, width, rows);
        break;
      case Op::Add:
        for (int r = 0; r < rows; ++r)
          AddRow(t.Row(cy + r) + a.x1, scratch.colour.data() + static_cast<std::size_t>(r) * width, width);
        break;
      case Op::Subtract:
        for (int r = 0; r < rows; ++r)
          SubtractRow(t.Row(cy + r) + a.x1, scratch.colour.data() + static_cast<std::size_t>(r) * width, width,
                      plan.targetHasAlpha);
        break;
    }
  }
}

void BuildSector(Plan& plan) {
  const Coverage& c = *plan.coverage;
  const double from = c.fromTurn * 2 * M_PI, to = c.toTurn * 2 * M_PI;
  const int pieces = std::max(1, static_cast<int>(std::ceil((to - from) / (M_PI / 4))));
  const double step = (to - from) / pieces;
  const double reach = c.radius / std::cos(step / 2) + 2;
  auto point = [&](double angle) {
    pixman_point_fixed_t p;
    p.x = pixman_double_to_fixed(c.centreX + reach * std::sin(angle));
    p.y = pixman_double_to_fixed(c.centreY - reach * std::cos(angle));
    return p;
  };
  pixman_point_fixed_t centre;
  centre.x = pixman_double_to_fixed(c.centreX);
  centre.y = pixman_double_to_fixed(c.centreY);
  for (int i = 0; i < pieces; ++i) {
    pixman_triangle_t tri;
    tri.p1 = centre;
    tri.p2 = point(from + step * i);
    tri.p3 = point(i + 1 == pieces ? to : from + step * (i + 1));
    plan.triangles.push_back(tri);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void SetThreadCount(int n) {
  std::lock_guard<std::mutex> guard(g_poolLock);
  g_threadSetting = n;
  g_pool.reset();
}

int ThreadCount() { return Pool().Threads(); }

void RunParallel(int bands, const std::function<void(int)>& fn) { Pool().Run(bands, fn); }

void RunRowBands(int y0, int y1, int minRows, const std::function<void(int, int)>& fn) {
  const int rows = y1 - y0;
  if (rows <= 0) return;
  // More bands than threads, so that a thread that is held up leaves its
  // share to the others.
  const int threads = ThreadCount();
  const int bands = std::clamp(rows / std::max(1, minRows), 1, threads == 1 ? 1 : 3 * threads);
  if (bands == 1) {
    fn(y0, y1);
    return;
  }
  RunParallel(bands, [&](int i) {
    const int a = y0 + static_cast<int>(static_cast<long long>(rows) * i / bands);
    const int b = y0 + static_cast<int>(static_cast<long long>(rows) * (i + 1) / bands);
    if (b > a) fn(a, b);
  });
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
  if (r.Empty()) r = Rect{};
  return r;
}

void Compose(Surface& target, bool targetHasAlpha, const Rect& area, const Source& sourceIn,
             const Coverage& coverage, const DrawState& state) {
  if (area.Empty() || target.pixels.empty()) return;
  if (sourceIn.surface && (sourceIn.surface->width <= 0 || sourceIn.surface->height <= 0 ||
                           sourceIn.surface->pixels.empty()))
    return;
  // A picture drawn onto itself is read from a snapshot, so that bands
  // never read rows another band has already written.
  Source snapshotSource;
  Surface snapshot;
  const Source* chosen = &sourceIn;
  if (sourceIn.surface == &target) {
    snapshot = target;
    snapshotSource = sourceIn;
    snapshotSource.surface = &snapshot;
    chosen = &snapshotSource;
  }
  const Source& source = *chosen;
  Plan plan;
  plan.target = &target;
  plan.targetHasAlpha = targetHasAlpha;
  plan.area = area;
  plan.source = &source;
  plan.coverage = &coverage;
  const int mode = state.blendMode;
  plan.op = mode == 2 ? Op::Add : mode == 3 ? Op::Subtract : Op::Over;
  plan.k = mode >= 1 && mode <= 3 ? static_cast<std::uint32_t>(std::clamp(state.blendStrength, 0, 255)) : 255;
  if (plan.k == 0) return;
  plan.br = static_cast<std::uint32_t>(std::clamp(state.brightR, 0, 255));
  plan.bg = static_cast<std::uint32_t>(std::clamp(state.brightG, 0, 255));
  plan.bb = static_cast<std::uint32_t>(std::clamp(state.brightB, 0, 255));
  const bool bright = plan.br != 255 || plan.bg != 255 || plan.bb != 255;

  if (!source.surface) {
    const std::uint32_t c = source.colour;
    plan.solid[0] = Mul255(Mul255((c >> 16) & 255, plan.br), plan.k);
    plan.solid[1] = Mul255(Mul255((c >> 8) & 255, plan.bg), plan.k);
    plan.solid[2] = Mul255(Mul255(c & 255, plan.bb), plan.k);
    plan.solid[3] = plan.k;
  }
  if (source.transformed) {
    pixman_f_transform f;
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) f.m[r][col] = source.matrix[r][col];
    if (!pixman_transform_from_pixman_f_transform(&plan.transform, &f)) return;
  }
  if (coverage.kind == Coverage::Kind::Sector) BuildSector(plan);

  const bool addKeepsAlpha = plan.op == Op::Add && !targetHasAlpha;
  if (!source.surface) {
    plan.fast = plan.op == Op::Over || addKeepsAlpha;
  } else {
    plan.fast = !bright && (plan.op == Op::Over || addKeepsAlpha) &&
                (coverage.kind != Coverage::Kind::Mask || plan.k == 255);
  }
  const int minRows = std::max(4, 16384 / std::max(1, area.Width()));
  RunRowBands(area.y1, area.y2, minRows, [&](int y0, int y1) {
    if (plan.fast)
      ComposeFast(plan, y0, y1);
    else
      ComposeGeneral(plan, y0, y1);
  });
}

}  // namespace kit::draw
