// Text drawing and measuring: lays a string out with its font into coverage
// masks and composites them on the current draw target, the edge first in the
// edge colour, then the glyphs in the text colour, under the current blend
// mode, strength, brightness and clip.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "font_render.h"
#include "kit/kit.h"
#include "surface.h"

namespace {

int DrawWithFont(kit::Font& font, int x, int y, double scaleX, double scaleY, const char* text,
                 unsigned int colour, unsigned int edgeColour) {
  // thread_local gives each thread its own run, kept from one call to the next. A failed layout
  // returns -1; empty text draws nothing and returns 0.
  thread_local kit::TextRun run;
  if (!kit::RenderTextRun(font, text, scaleX, scaleY, run)) return -1;
  if (run.width == 0) return 0;
  const long long left = static_cast<long long>(x) + run.offsetX;
  const long long top = static_cast<long long>(y) + run.offsetY;
  // Positions beyond ±0x3FFFFFFF are skipped silently, which keeps left and top within int for the
  // casts below.
  if (left > 0x3FFFFFFF || left < -0x3FFFFFFF || top > 0x3FFFFFFF || top < -0x3FFFFFFF) return 0;
  // The edge is drawn first so the glyphs cover it; an empty edge mask means the font has no edge.
  if (!run.edge.empty()) {
    kit::DrawCoverageMask(run.edge.data(), run.stride, run.width, run.height, static_cast<int>(left),
                          static_cast<int>(top), edgeColour & 0xFFFFFFu);
  }
  kit::DrawCoverageMask(run.glyphs.data(), run.stride, run.width, run.height, static_cast<int>(left),
                        static_cast<int>(top), colour & 0xFFFFFFu);
  return 0;
}

}  // namespace

// Formats into a 512-byte stack buffer first. When the result does not fit, it formats again from
// the va_copy into a heap buffer of exact size, because the first vsnprintf used up args. For
// example, a 600-character result gives length 600, which is at least 512, so a 601-byte vector is
// used.
int GetFormatStringWidthWithFont(int font, const char* format, ...) {
  auto object = kit::GetFont(font);
  if (object == nullptr || format == nullptr) return -1;
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  // Stays -1 when vsnprintf reports a format error.
  int width = -1;
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
    width = kit::MeasureTextWidth(*object, small);
  } else if (length >= 0) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    width = kit::MeasureTextWidth(*object, text.data());
  }
  va_end(again);
  return width;
}

int DrawScaledStringWithFont(int x, int y, double scaleX, double scaleY, const char* text,
                             unsigned int colour, int font, unsigned int edgeColour, int /*vertical*/) {
  auto object = kit::GetFont(font);
  if (object == nullptr || text == nullptr) return -1;
  return DrawWithFont(*object, x, y, scaleX, scaleY, text, colour, edgeColour);
}

int DrawStringDefaultFont(int x, int y, const char* text, unsigned int colour, unsigned int edgeColour) {
  auto object = kit::DefaultFont();
  if (object == nullptr || text == nullptr) return -1;
  return DrawWithFont(*object, x, y, 1.0, 1.0, text, colour, edgeColour);
}
