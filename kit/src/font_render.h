// Fonts and glyph rendering behind CreateFontHandle and the text drawing
// calls. Internal to the kit; tests and benchmarks use it to look at the
// coverage masks a string turns into.
//
// Sizes and metrics
// - A font's size is its em size in pixels: a full-width character of a
//   Japanese face is `size` pixels wide and the line box is `size` pixels
//   high. The baseline sits at size * ascender / (ascender - descender) below
//   the top of the box.
// - A string's width is the sum of its characters' advances, each rounded to
//   whole pixels; a string with '\n' is as wide as its widest line. The edge
//   of an edged font is not counted: it spreads `edgeSize` pixels outward
//   from the glyphs, also outside the text box.
// - Scale factors render the outlines at size * scaleX wide and size * scaleY
//   high (no bitmap stretching), so scaled text is as sharp as unscaled text.
//
// Defaults (-1 arguments of CreateFontHandle)
// - size -1 (or 0): 16. Sizes are kept within 1..512, scaled sizes within
//   1..1024 pixels.
// - thickness -1: 5, the face's own weight. Thickness 6..9 thickens the
//   strokes by (thickness - 5) * size / 32 pixels (outline emboldening);
//   0..5 draw the face's own weight (outlines are not thinned). Advances do
//   not change with thickness.
// - edge size -1: 1 pixel; 0 draws no edge; at most 16.
// - font type: 1 and 3 are edged, every other type is not; all are drawn
//   antialiased (8-bit coverage).
// - italic slants the outlines by 0.2; charSet and reuseHandle are not used
//   (every creation makes a new handle).
//
// Text
// - Shift-JIS (code page 932): single-byte ASCII and half-width katakana,
//   two-byte characters; a byte or pair that is not a character draws as '?'.
//   A lead byte whose next byte cannot be a trail byte is one bad character;
//   the next byte is read on its own.
// - '\n' starts a new line `size * scaleY` pixels lower at the starting x;
//   other control characters (below 0x20) draw nothing and take no room.
// - Vertical writing is not supported: the vertical flag draws horizontally.
//
// Faces
// - A face name is looked up with fontconfig, asking for Japanese support:
//   an installed family of that name wins; a name no installed font has gets
//   the best Japanese-capable face. When the face found cannot show Japanese,
//   characters it lacks come from the best Japanese-capable face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct FontSpec {
  std::string faceUtf8;  // requested family, empty for the default face
  int size = 16;
  int thickness = 5;
  bool edged = false;
  int edgeSize = 0;      // 0 when not edged
  bool italic = false;
};

class Font;

// Makes a font (null when no usable face is installed).
std::shared_ptr<Font> MakeFont(const FontSpec& params);
// What a font was made from and what it resolved to.
const FontSpec& FontSpecOf(const Font& font);
std::string FontFilePath(const Font& font);

// The coverage masks of one drawn string: `glyphs` holds the characters,
// `edge` (same size, empty for a font without edge) the dilated edge drawn
// under them. The masks' top-left is (offsetX, offsetY) from the text box's
// top-left corner; rows are `stride` bytes apart (a multiple of 4, which the
// compositor reads without copying).
struct TextRun {
  int width = 0;
  int height = 0;
  int stride = 0;
  int offsetX = 0;
  int offsetY = 0;
  std::vector<std::uint8_t> glyphs;
  std::vector<std::uint8_t> edge;
};

// Lays a Shift-JIS string out and fills `run`. False on bad scale factors;
// an empty run (width 0) for a string that draws nothing.
bool RenderTextRun(Font& font, const char* sjis, double scaleX, double scaleY, TextRun& run);
// Width in pixels at scale 1 (widest line).
int MeasureTextWidth(Font& font, const char* sjis);
// Number of glyphs held in the font's cache.
std::size_t CachedGlyphCount(const Font& font);

// The font behind a handle (null for an invalid handle).
std::shared_ptr<Font> GetFont(int handle);
// The font of DrawStringDefaultFont (made on first use; null when no face).
std::shared_ptr<Font> DefaultFont();

// Decodes Shift-JIS into UTF-16 code units as the text calls read it (see
// the text rules above); `out` is replaced.
void DecodeShiftJis(const char* sjis, std::u16string& out);

}  // namespace kit
