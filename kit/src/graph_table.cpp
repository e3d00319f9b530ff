// Graph handles, the back screen, draw targets and the draw state.
#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "core/log.h"
#include "draw_engine.h"
#include "handles.h"
#include "kit/kit.h"
#include "lifecycle.h"
#include "surface.h"

namespace kit {
namespace {

constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 1LL << 28;

HandleTable<Graph>& Graphs() {
  static HandleTable<Graph> table(HandleType::Graph);
  return table;
}

Surface& BackSurface() {
  static Surface back;
  return back;
}

// Null means drawing goes to the back screen; DeleteGraph and EndGraphics reset it so a deleted
// graph is never drawn into.
std::shared_ptr<Graph> g_target;  // null: the back screen
DrawState g_state;

void Log(const std::string& line) { KitLog((line + "\n").c_str()); }

// Registered as the Graph deleter. The target is cleared before the clip reset because
// ResetDrawClipArea sizes the clip from CurrentTarget, which is then the back screen.
int DeleteGraph(int handle) {
  auto graph = Graphs().Remove(handle);
  if (!graph) return -1;
  if (g_target == graph) {
    g_target.reset();
    ResetDrawClipArea();
  }
  return 0;
}

// AddGraph and StartGraphics both call this, so deleting works from the first graph on; once_flag
// keeps it to a single registration.
void RegisterDeleterOnce() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterHandleDeleter(HandleType::Graph, DeleteGraph); });
}

// Each side must be 1..16384 and the area at most 2^28 pixels, multiplied in long long; 16384 x
// 16384 is exactly 2^28 and passes.
bool SizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<long long>(width) * height <= kMaxPixels;
}

}  // namespace

Surface& BackScreen() { return BackSurface(); }

std::shared_ptr<Graph> GetGraph(int handle) {
  auto graph = Graphs().Get(handle);
  // A deferred picture is decoded on its first fetch here; PeekGraph and GetGraphDimensions read
  // the table directly and leave it pending.
  if (graph && graph->pendingFile) DecodePendingPicture(*graph);
  return graph;
}

std::shared_ptr<Graph> PeekGraph(int handle) { return Graphs().Get(handle); }

int AddGraph(std::shared_ptr<Graph> graph) {
  if (!graph) return -1;
  RegisterDeleterOnce();
  return Graphs().Add(std::move(graph));
}

Surface& CurrentTarget() { return g_target ? g_target->surface : BackSurface(); }

DrawState& CurrentDrawState() { return g_state; }

void StartGraphics(int width, int height) {
  RegisterDeleterOnce();
  Surface& back = BackSurface();
  // A refused size is logged and each side clamped into 1..16384, e.g. 0 x 20000 becomes 1 x
  // 16384; clamped sides also keep within kMaxPixels.
  if (!SizeAllowed(width, height)) {
    Log("StartGraphics: unusable screen size " + std::to_string(width) + "x" + std::to_string(height));
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
  }
  back.Resize(width, height);
  std::fill(back.pixels.begin(), back.pixels.end(), 0xFF000000u);
  g_target.reset();
  ResetDrawClipArea();
}

void EndGraphics() {
  g_target.reset();
  // Clear keeps the serial counter, so handles issued before stay invalid after graphics start
  // again.
  Graphs().Clear();
  Surface& back = BackSurface();
  back = Surface{};
  g_state = DrawState{};
}

namespace draw {

bool CurrentTargetHasAlpha() { return g_target && g_target->hasAlpha; }

Rect CurrentClip() {
  const Surface& t = CurrentTarget();
  const Rect bounds{0, 0, t.width, t.height};
  const Rect clip{g_state.clipX1, g_state.clipY1, g_state.clipX2, g_state.clipY2};
  return Intersect(bounds, clip);
}

const Surface* PrepareGraphSurface(Graph& graph) {
  // Frames are written into the surface first, so the caller sees the current frame; null for an
  // empty surface, such as a deferred picture whose decode failed.
  if (graph.frames) graph.frames->Update(graph.surface);
  if (graph.surface.width <= 0 || graph.surface.height <= 0 || graph.surface.pixels.empty()) return nullptr;
  return &graph.surface;
}

}  // namespace draw
}  // namespace kit

// ---------------------------------------------------------------------------

int GetGraphDimensions(int graph, int* width, int* height) {
  // The size is known without decoding a put-off picture.
  auto g = kit::Graphs().Get(graph);
  if (!g) return -1;
  if (width) *width = g->surface.width;
  if (height) *height = g->surface.height;
  return 0;
}

namespace {
// 32 MiB of pixels: 4096 x 2048 at 4 bytes each is exactly this and already triggers malloc_trim.
constexpr long long kLargeTargetBytes = 32LL << 20;
}  // namespace

int CreateDrawTargetGraph(int width, int height, int withAlpha) {
  if (!kit::SizeAllowed(width, height)) {
    kit::Log("CreateDrawTargetGraph: refused size " + std::to_string(width) + "x" + std::to_string(height));
    return -1;
  }
  // Before a very large target (a full-diagonal disc is tens of megabytes),
  // hand the heap's freed pages back so they do not add to the peak.
  if (static_cast<long long>(width) * height * 4 >= kLargeTargetBytes) malloc_trim(0);
  auto g = std::make_shared<kit::Graph>();
  g->surface.Resize(width, height);
  g->hasAlpha = withAlpha != 0;
  g->isDrawTarget = true;
  if (!g->hasAlpha) std::fill(g->surface.pixels.begin(), g->surface.pixels.end(), 0xFF000000u);
  return kit::AddGraph(std::move(g));
}

int SetDrawTarget(int graph) {
  if (graph == kBackScreen) {
    kit::g_target.reset();
  } else {
    auto g = kit::GetGraph(graph);
    // A graph without isDrawTarget, such as a loaded or derived picture, is refused with -1 and
    // the current target and clip are kept.
    if (!g || !g->isDrawTarget) return -1;
    kit::g_target = std::move(g);
  }
  // Switching target always resets the clip to the new target's full size.
  return ResetDrawClipArea();
}

int ClearDrawTarget(int /*flags*/) {
  kit::Surface& t = kit::CurrentTarget();
  // A target with alpha clears to transparent 0, any other target, the back screen included, to
  // opaque black; the clip area is not applied.
  const bool transparent = kit::g_target && kit::g_target->hasAlpha;
  const std::uint32_t value = transparent ? 0u : 0xFF000000u;
  // A whole-screen fill is memory-bound; spread it over the row bands.
  kit::draw::RunRowBands(0, t.height, 64, [&t, value](int y0, int y1) {
    // Each band fills whole rows of stride pixels, padding included, from row y0 up to y1.
    std::fill(t.Row(y0), t.Row(y0) + static_cast<std::size_t>(y1 - y0) * t.stride, value);
  });
  return 0;
}

int CreateDerivedGraph(int x, int y, int width, int height, int sourceGraph) {
  auto src = kit::GetGraph(sourceGraph);
  if (!src || !kit::SizeAllowed(width, height)) return -1;
  const kit::Surface* from = kit::draw::PrepareGraphSurface(*src);
  auto g = std::make_shared<kit::Graph>();
  g->surface.Resize(width, height);
  g->hasAlpha = src->hasAlpha;
  g->isBlendGraph = src->isBlendGraph;
  // A copy: the derived picture keeps its pixels when the source goes away.
  // Parts of the rectangle outside the source stay transparent.
  if (from) {
    // The rectangle is in source coordinates, built in 64-bit so x + width cannot overflow.
    // Example: x = -10, width 20 on a 100-wide source gives want -10..10, have 0..10, copied to
    // columns 10..19.
    const kit::draw::Rect want = kit::draw::WideRect(x, y, 1LL * x + width, 1LL * y + height);
    const kit::draw::Rect have = kit::draw::Intersect(want, {0, 0, from->width, from->height});
    for (int row = have.y1; row < have.y2; ++row) {
      std::uint32_t* out = g->surface.Row(static_cast<int>(row - 1LL * y)) + (have.x1 - 1LL * x);
      std::copy(from->Row(row) + have.x1, from->Row(row) + have.x2, out);
    }
  }
  return kit::AddGraph(std::move(g));
}

unsigned int GetColorValue(int r, int g, int b) {
  // Each channel is clamped to 0..255 and packed as 0x00RRGGBB with no alpha, e.g. (300, -5, 128)
  // gives 0xFF0080.
  auto c = [](int v) { return static_cast<unsigned>(std::clamp(v, 0, 255)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

int SetBlendMode(int mode, int strength) {
  // Any mode outside 0..3 returns -1 and leaves mode and strength unchanged.
  if (mode < 0 || mode > 3) return -1;
  kit::g_state.blendMode = mode;
  kit::g_state.blendStrength = std::clamp(strength, 0, 255);
  return 0;
}

int SetDrawBrightness(int r, int g, int b) {
  kit::g_state.brightR = std::clamp(r, 0, 255);
  kit::g_state.brightG = std::clamp(g, 0, 255);
  kit::g_state.brightB = std::clamp(b, 0, 255);
  return 0;
}

int SetDrawClipArea(int x1, int y1, int x2, int y2) {
  // Stored as given, with no ordering or bounds check; CurrentClip cuts it to the target when
  // drawing.
  kit::g_state.clipX1 = x1;
  kit::g_state.clipY1 = y1;
  kit::g_state.clipX2 = x2;
  kit::g_state.clipY2 = y2;
  return 0;
}

int ResetDrawClipArea() {
  const kit::Surface& t = kit::CurrentTarget();
  return SetDrawClipArea(0, 0, t.width, t.height);
}
