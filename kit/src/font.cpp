// Fonts: face lookup through fontconfig, glyph rendering through FreeType
// with a per-font glyph cache, the font handles and the face list.
// The rules for sizes, defaults and text are in font_render.h.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/codepage.h"
#include "core/log.h"
#include "font_render.h"
#include "handles.h"
#include "kit/kit.h"
#include "lifecycle.h"

// fontconfig leaks a small block while it parses its configuration files
// (inside FcInit); nothing of ours can free it, so leak checking in sanitizer
// builds leaves fontconfig's own allocations out.
#if defined(__SANITIZE_ADDRESS__)
#define KIT_FONT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_FONT_LEAK_CHECKED 1
#endif
#endif
#ifdef KIT_FONT_LEAK_CHECKED
// LeakSanitizer looks this hook up by name at startup and reads the returned text as its
// suppression list, one rule per line; the rule drops any leak whose allocation stack passes
// through the fontconfig shared library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace kit {
namespace {

// Size used when a handle asks for size 0 or less, and the size of the lazily built default font.
constexpr int kDefaultSize = 16;
constexpr int kMaxSize = 512;
constexpr int kDefaultThickness = 5;
constexpr int kMaxThickness = 9;
constexpr int kDefaultEdge = 1;
constexpr int kMaxEdge = 16;
constexpr double kMaxPixelSize = 1024.0;
// Not an LRU limit: once a font's cache holds more than this many glyphs, it is cleared whole at
// the start of the next run or measurement.
constexpr std::size_t kMaxCachedGlyphs = 4096;
// Limits the area of one laid-out run, so each coverage buffer stays within 64 MiB.
constexpr std::size_t kMaxRunPixels = std::size_t{1} << 26;
constexpr FT_Fixed kItalicSlant = 0x3333;  // 0.2 in 16.16
constexpr const char* kJapanese = "ja";

// FreeType and fontconfig calls, font creation and every glyph cache are
// serialised by one lock. Recursive because dropping the last reference to a
// font (which closes its faces) may happen while it is held.
std::recursive_mutex& FontLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The FreeType library lives for the whole run; faces come and go with fonts.
FT_Library Library() {
  // Initialised once, thread-safely; if FreeType fails to start, the null result is kept and every
  // later OpenFace returns null without retrying.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      KitLog("text: FreeType could not be started\n");
      return static_cast<FT_Library>(nullptr);
    }
    return lib;
  }();
  return library;
}

bool FontConfigReady() {
  // FcInit runs at most once and its result is remembered, so a failed start makes every later
  // lookup fail too.
  static const bool ready = FcInit() == FcTrue;
  return ready;
}

const FcChar8* Fc(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

// Where a face lives: a font file and the face's index inside it, for collection files holding
// several faces.
struct FaceLocation {
  std::string file;
  int index = 0;
  bool japanese = false;
  bool familyMatched = false;  // one of its family names is the one asked for
};

// True only when the pattern's language set claims Japanese exactly, not merely a related
// language.
bool HasJapanese(FcPattern* pattern) {
  FcLangSet* langs = nullptr;
  return FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) == FcResultMatch &&
         FcLangSetHasLang(langs, Fc(kJapanese)) == FcLangEqual;
}

// The best installed outline face for `family` that supports Japanese;
// an empty family asks for the best Japanese-capable face.
bool MatchFace(const std::string& family, FaceLocation& out) {
  if (!FontConfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  // With no family the pattern leaves FC_FAMILY unset, so the configured defaults choose the face.
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, Fc(family.c_str()));
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, Fc(kJapanese));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  // The pattern holds its own copy of the language set, so ours can be destroyed at once.
  FcLangSetDestroy(langs);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Both substitution steps must run before FcFontMatch, which expects a fully substituted
  // pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFontMatch returns the closest installed font even when it lacks the family or Japanese
  // support asked for, which is why both are checked on the result below.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;

  FcChar8* file = nullptr;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  if (found) {
    out.file = reinterpret_cast<const char*>(file);
    int index = 0;
    // A match without an index is treated as the first face in its file.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    out.index = index;
    out.japanese = HasJapanese(match);
    out.familyMatched = false;
    FcChar8* name = nullptr;
    // Compares every family name of the match case-insensitively; with an empty family the loop
    // does not run and familyMatched stays false.
    for (int i = 0; !family.empty() && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch;
         ++i) {
      if (FcStrCmpIgnoreCase(name, Fc(family.c_str())) == 0) out.familyMatched = true;
    }
  }
  FcPatternDestroy(match);
  return found;
}

FT_Face OpenFace(const FaceLocation& location) {
  FT_Library library = Library();
  if (library == nullptr || location.file.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, location.file.c_str(), location.index, &face) != 0) return nullptr;
  // Bitmap-only faces are rejected because rendering scales outlines to any size, emboldens them
  // and slants them.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  // Makes FT_Get_Char_Index take Unicode code points; if the face has no Unicode map the call
  // fails and the face's default map stays.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return face;
}

struct Glyph {
  int advance = 0;  // whole pixels
  int left = 0;     // bitmap's left edge from the pen position
  int top = 0;      // bitmap's top edge above the baseline
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
  bool edgeReady = false;
  std::vector<std::uint8_t> edge;  // (width + 2e) x (height + 2e), e = the font's edge size
};

// Glyph cache key: character, horizontal and vertical size in 1/64 pixel
// (both below 2^21 since sizes stay within 1024 pixels).
std::uint64_t GlyphKey(char32_t character, FT_F26Dot6 w, FT_F26Dot6 h) {
  // Character in bits 42 and up, width in bits 21 to 41, height in bits 0 to 20. For 'A' at 16
  // pixels, w = h = 1024, giving (0x41 << 42) | (1024 << 21) | 1024.
  return (static_cast<std::uint64_t>(character) << 42) | (static_cast<std::uint64_t>(w) << 21) |
         static_cast<std::uint64_t>(h);
}

}  // namespace

class Font {
 public:
  FontSpec params;
  FaceLocation location;
  FaceLocation fallbackLocation;  // set when the face cannot show Japanese
  FT_Face face = nullptr;
  // Opened lazily by Fallback(), and only if fallbackLocation names a file.
  FT_Face fallback = nullptr;
  bool fallbackTried = false;
  // Last char size set on the main face (slot 0) and the fallback (slot 1), so FT_Set_Char_Size
  // runs only when the requested size changes.
  FT_F26Dot6 sizeW[2] = {0, 0};
  FT_F26Dot6 sizeH[2] = {0, 0};
  std::unordered_map<std::uint64_t, Glyph> glyphs;

  ~Font() {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    if (face != nullptr) FT_Done_Face(face);
    if (fallback != nullptr) FT_Done_Face(fallback);
  }

  // Tries to open the fallback at most once; a failed open leaves it null for the font's lifetime.
  FT_Face Fallback() {
    if (!fallbackTried) {
      fallbackTried = true;
      if (!fallbackLocation.file.empty()) fallback = OpenFace(fallbackLocation);
    }
    return fallback;
  }

  // Failed renders are cached as empty glyphs too, so they are not retried. Element references in
  // an unordered_map survive rehashing, so a returned reference stays valid until the map is
  // cleared.
  const Glyph& GlyphFor(char32_t character, FT_F26Dot6 w, FT_F26Dot6 h) {
    const std::uint64_t key = GlyphKey(character, w, h);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    return glyphs.emplace(key, Render(character, w, h)).first->second;
  }

  // Dilation runs once per cached glyph and uses the font's fixed edgeSize, so the padding always
  // matches the layout's edge.
  const std::vector<std::uint8_t>& EdgeOf(Glyph& glyph) {
    if (!glyph.edgeReady) {
      Dilate(glyph, params.edgeSize);
      glyph.edgeReady = true;
    }
    return glyph.edge;
  }

  // Baseline below the top of a line box `pixelHeight` high.
  int Baseline(double pixelHeight) const {
    const double ascender = face->ascender;
    const double descender = face->descender;
    const double span = ascender - descender;
    if (!(span > 0) || !(ascender > 0)) return static_cast<int>(std::lround(pixelHeight * 0.88));
    return static_cast<int>(std::lround(pixelHeight * ascender / span));
  }

 private:
  Glyph Render(char32_t character, FT_F26Dot6 w, FT_F26Dot6 h) {
    Glyph glyph;
    int slot = 0;
    FT_Face target = face;
    FT_UInt index = FT_Get_Char_Index(face, character);
    // Only non-ASCII characters missing from the main face try the fallback; missing ASCII is
    // drawn with glyph index 0 of the main face.
    if (index == 0 && character > 0x7F) {
      FT_Face other = Fallback();
      const FT_UInt otherIndex = other != nullptr ? FT_Get_Char_Index(other, character) : 0;
      if (otherIndex != 0) {
        target = other;
        index = otherIndex;
        slot = 1;
      }
    }
    if (sizeW[slot] != w || sizeH[slot] != h) {
      // If the size cannot be set, an empty glyph with zero advance is returned and cached.
      if (FT_Set_Char_Size(target, w, h, 72, 72) != 0) return glyph;
      sizeW[slot] = w;
      sizeH[slot] = h;
    }
    if (FT_Load_Glyph(target, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) {
      // A glyph that fails to load still advances by half the horizontal size: at 16 pixels, w =
      // 1024, (512 + 32) >> 6 = 8 pixels.
      glyph.advance = static_cast<int>((w / 2 + 32) >> 6);
      return glyph;
    }
    FT_GlyphSlot g = target->glyph;
    // The advance is read before emboldening and slanting, so neither changes the spacing; + 32 >>
    // 6 rounds 26.6 units to the nearest pixel.
    glyph.advance = static_cast<int>((g->advance.x + 32) >> 6);
    if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (params.thickness > kDefaultThickness) {
        // Grows the strokes right and up; shift back by half to keep them centred.
        const FT_Pos strength = (params.thickness - kDefaultThickness) * h / 32;
        FT_Outline_Embolden(&g->outline, strength);
        FT_Outline_Translate(&g->outline, -strength / 2, -strength / 2);
      }
      if (params.italic) {
        // Shear x' = x + 0.2 y: points lean right in proportion to their height above the
        // baseline.
        FT_Matrix slant{0x10000, kItalicSlant, 0, 0x10000};
        FT_Outline_Transform(&g->outline, &slant);
      }
    }
    if (FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    if (width <= 0 || height <= 0 || bitmap.buffer == nullptr) return glyph;
    glyph.left = g->bitmap_left;
    glyph.top = g->bitmap_top;
    glyph.width = width;
    glyph.height = height;
    glyph.coverage.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      // With a negative pitch, row y is read from the buffer's (height - 1 - y)th row, so coverage
      // is always stored top row first.
      const unsigned char* row = bitmap.pitch >= 0
                                     ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch
                                     : bitmap.buffer + static_cast<std::ptrdiff_t>(height - 1 - y) * -bitmap.pitch;
      std::uint8_t* out = glyph.coverage.data() + static_cast<std::size_t>(y) * width;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Mono bitmaps pack eight pixels per byte, most significant bit leftmost: x = 10 reads
        // byte 1 under mask 0x20.
        for (int x = 0; x < width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        std::memcpy(out, row, width);
      }
    }
    return glyph;
  }

  // The edge: the coverage grown by `radius` pixels in every direction with
  // a round, antialiased brush (full weight up to `radius`, fading over the
  // next pixel).
  static void Dilate(Glyph& glyph, int radius) {
    glyph.edge.clear();
    if (glyph.width == 0 || glyph.height == 0 || radius <= 0) return;
    struct Tap {
      int dx, dy, weight;  // weight out of 256
    };
    std::vector<Tap> taps;
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        // Weight 1 inside the radius, fading linearly to 0 one pixel beyond it. For radius 1 the
        // diagonal taps, at distance 1.414, get lround(0.586 * 256) = 150.
        const double w = d <= radius ? 1.0 : radius + 1 - d;
        if (w > 0) taps.push_back({dx, dy, static_cast<int>(std::lround(w * 256))});
      }
    }
    const int outW = glyph.width + 2 * radius;
    const int outH = glyph.height + 2 * radius;
    // Padding by the radius on every side keeps each tap inside the buffer: x + radius + dx stays
    // in [0, width + 2 * radius).
    glyph.edge.assign(static_cast<std::size_t>(outW) * outH, 0);
    for (int y = 0; y < glyph.height; ++y) {
      const std::uint8_t* src = glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width;
      for (int x = 0; x < glyph.width; ++x) {
        const int c = src[x];
        if (c == 0) continue;
        for (const Tap& tap : taps) {
          // Full coverage 255 at weight 256 stays 255; taking the maximum instead of summing keeps
          // overlapping taps from saturating.
          const int v = (c * tap.weight) >> 8;
          std::uint8_t& d = glyph.edge[static_cast<std::size_t>(y + radius + tap.dy) * outW +
                                       (x + radius + tap.dx)];
          if (v > d) d = static_cast<std::uint8_t>(v);
        }
      }
    }
  }
};

namespace {

HandleTable<Font>& Fonts() {
  static HandleTable<Font> table(HandleType::Font);
  return table;
}

// Held apart from the handle table, so the default font has no handle and cannot be deleted
// through one.
std::shared_ptr<Font>& DefaultFontSlot() {
  static std::shared_ptr<Font> font;
  return font;
}

// Registered once, on the first font handle created, so the generic handle-deletion path reaches
// DeleteFontHandle.
void RegisterFontDeleter() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterHandleDeleter(HandleType::Font, [](int handle) { return DeleteFontHandle(handle); });
  });
}

// Merges by per-byte maximum so overlapping glyphs do not darken each other. There is no bounds
// check: callers must place the source wholly inside dst.
void BlitMax(std::vector<std::uint8_t>& dst, int dstStride, const std::uint8_t* src, int width, int height,
             int x, int y) {
  for (int row = 0; row < height; ++row) {
    std::uint8_t* d = dst.data() + static_cast<std::size_t>(y + row) * dstStride + x;
    const std::uint8_t* s = src + static_cast<std::size_t>(row) * width;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen bytes per step with SSE2, then the scalar loop finishes the tail; both give the same
    // result.
    for (; i + 16 <= width; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_max_epu8(a, b));
    }
#endif
    for (; i < width; ++i) d[i] = std::max(d[i], s[i]);
  }
}

}  // namespace

// Returns null when no face matches or the file cannot be opened; a face from another family is
// only logged and still used.
std::shared_ptr<Font> MakeFont(const FontSpec& params) {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  auto font = std::make_shared<Font>();
  font->params = params;
  if (!MatchFace(params.faceUtf8, font->location)) {
    KitLog("text: no installed font face was found\n");
    return nullptr;
  }
  font->face = OpenFace(font->location);
  if (font->face == nullptr) {
    KitLog(("text: cannot open font file " + font->location.file + "\n").c_str());
    return nullptr;
  }
  if (!params.faceUtf8.empty() && !font->location.familyMatched) {
    KitLog(("text: font face \"" + params.faceUtf8 + "\" is not installed; using " + font->location.file +
            "\n").c_str());
  }
  // The Japanese fallback is recorded only when the main face lacks Japanese and the best Japanese
  // face lives in a different file; it is opened on first need.
  if (!font->location.japanese) {
    FaceLocation japanese;
    if (MatchFace(std::string(), japanese) && japanese.japanese && japanese.file != font->location.file) {
      font->fallbackLocation = japanese;
    }
  }
  return font;
}

const FontSpec& FontSpecOf(const Font& font) { return font.params; }
std::string FontFilePath(const Font& font) { return font.location.file; }

// Locked because rendering on another thread may be changing the cache.
std::size_t CachedGlyphCount(const Font& font) {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  return font.glyphs.size();
}

bool RenderTextRun(Font& font, const char* sjis, double scaleX, double scaleY, TextRun& run) {
  // The run is emptied first, so a failure leaves it empty; text with no visible glyphs returns
  // true with zero size.
  run.width = run.height = run.stride = run.offsetX = run.offsetY = 0;
  run.glyphs.clear();
  run.edge.clear();
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !(scaleX > 0) || !(scaleY > 0)) return false;

  std::lock_guard<std::recursive_mutex> guard(FontLock());
  // Reused per thread to avoid allocating on every call.
  thread_local std::u16string text;
  DecodeShiftJis(sjis, text);
  // The cache is cleared only here, before layout, so the Glyph pointers gathered below stay valid
  // until the run is assembled.
  if (font.glyphs.size() > kMaxCachedGlyphs) font.glyphs.clear();

  // Example: size 16 at scaleX 1.5 gives 24 pixels, so w = 1536 in 26.6 units.
  const double pixelW = std::clamp(font.params.size * scaleX, 1.0, kMaxPixelSize);
  const double pixelH = std::clamp(font.params.size * scaleY, 1.0, kMaxPixelSize);
  const auto w = static_cast<FT_F26Dot6>(std::lround(pixelW * 64));
  const auto h = static_cast<FT_F26Dot6>(std::lround(pixelH * 64));
  const int lineStep = static_cast<int>(std::lround(pixelH));
  const int baseline = font.Baseline(pixelH);
  const int edge = font.params.edged ? font.params.edgeSize : 0;

  struct Placed {
    Glyph* glyph;
    int x, y;  // bitmap top-left in the text box
  };
  thread_local std::vector<Placed> placed;
  placed.clear();
  // 64-bit bounds so long lines of advances cannot overflow; the box starts at the first visible
  // glyph, with pen origin (0, 0) at the top-left of the first line.
  long long minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  long long penX = 0, lineTop = 0;
  for (char16_t c : text) {
    if (c == u'\n') {
      penX = 0;
      lineTop += lineStep;
      continue;
    }
    // Other control characters are skipped without advancing the pen.
    if (c < 0x20) continue;
    // EdgeOf fills the edge lazily, so the cached glyph is needed as mutable.
    Glyph& glyph = const_cast<Glyph&>(font.GlyphFor(c, w, h));
    // Blank glyphs such as spaces only move the pen and do not widen the box.
    if (glyph.width > 0) {
      const long long x = penX + glyph.left;
      const long long y = lineTop + baseline - glyph.top;
      if (!any) {
        minX = x - edge;
        minY = y - edge;
        maxX = x + glyph.width + edge;
        maxY = y + glyph.height + edge;
        any = true;
      } else {
        minX = std::min(minX, x - edge);
        minY = std::min(minY, y - edge);
        maxX = std::max(maxX, x + glyph.width + edge);
        maxY = std::max(maxY, y + glyph.height + edge);
      }
      placed.push_back({&glyph, static_cast<int>(x), static_cast<int>(y)});
    }
    penX += glyph.advance;
  }
  if (!any) return true;
  const long long width = maxX - minX;
  const long long height = maxY - minY;
  if (width * height > static_cast<long long>(kMaxRunPixels)) {
    KitLog("text: string too large to draw\n");
    return false;
  }
  run.width = static_cast<int>(width);
  run.height = static_cast<int>(height);
  // Rows are padded to a multiple of four bytes: width 13 gives stride 16.
  run.stride = (run.width + 3) & ~3;
  run.offsetX = static_cast<int>(minX);
  // The offsets place the run's top-left relative to the pen origin, and may be negative.
  run.offsetY = static_cast<int>(minY);
  run.glyphs.assign(static_cast<std::size_t>(run.stride) * height, 0);
  if (edge > 0) run.edge.assign(run.glyphs.size(), 0);
  for (const Placed& p : placed) {
    const Glyph& g = *p.glyph;
    BlitMax(run.glyphs, run.stride, g.coverage.data(), g.width, g.height, p.x - run.offsetX,
            p.y - run.offsetY);
    if (edge > 0) {
      const auto& mask = font.EdgeOf(*p.glyph);
      // The edge bitmap is padded by e on each side, so it goes e pixels up and left; the box
      // already includes that padding.
      BlitMax(run.edge, run.stride, mask.data(), g.width + 2 * edge, g.height + 2 * edge,
              p.x - edge - run.offsetX, p.y - edge - run.offsetY);
    }
  }
  return true;
}

// Sums whole-pixel advances at the font's unscaled size and returns the widest line; slant and
// edge are not counted.
int MeasureTextWidth(Font& font, const char* sjis) {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  thread_local std::u16string text;
  DecodeShiftJis(sjis, text);
  if (font.glyphs.size() > kMaxCachedGlyphs) font.glyphs.clear();
  const auto size = static_cast<FT_F26Dot6>(font.params.size) * 64;
  long long line = 0, widest = 0;
  for (char16_t c : text) {
    if (c == u'\n') {
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    if (c < 0x20) continue;
    line += font.GlyphFor(c, size, size).advance;
  }
  widest = std::max(widest, line);
  // Clamped so very long strings cannot overflow int.
  return static_cast<int>(std::min<long long>(widest, 0x7FFFFFFF));
}

std::shared_ptr<Font> GetFont(int handle) { return Fonts().Get(handle); }

// Built on first use; if that fails the slot stays null and the next call tries again.
std::shared_ptr<Font> DefaultFont() {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  auto& slot = DefaultFontSlot();
  if (slot == nullptr) {
    FontSpec params;
    params.size = kDefaultSize;
    slot = MakeFont(params);
  }
  return slot;
}

void EndFonts() {
  std::shared_ptr<Font> defaultFont;
  {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    // The default font leaves its slot under the lock but is released only when the function
    // returns, after the handle table is cleared; its destructor takes the lock itself.
    defaultFont.swap(DefaultFontSlot());
  }
  Fonts().Clear();
}

}  // namespace kit

int CreateFontHandle(const char* faceName, int size, int thickness, int fontType, int /*charSet*/,
                     int edgeSize, int italic, int /*reuseHandle*/) {
  kit::FontSpec params;
  params.faceUtf8 = faceName != nullptr ? core::SjisToUtf8(faceName) : std::string();
  // Size 0 or less becomes 16 and 1000 becomes 512; thickness -1 becomes 5 and 12 becomes 9.
  params.size = size <= 0 ? kit::kDefaultSize : std::min(size, kit::kMaxSize);
  params.thickness = thickness < 0 ? kit::kDefaultThickness : std::min(thickness, kit::kMaxThickness);
  params.edged = fontType == 1 || fontType == kFontTypeAntialiasedEdge;
  // Edges exist only for type 1 or the antialiased-edge type: edge size -1 becomes 1 and 40
  // becomes 16.
  params.edgeSize = !params.edged ? 0 : edgeSize < 0 ? kit::kDefaultEdge : std::min(edgeSize, kit::kMaxEdge);
  params.italic = italic != 0;
  auto font = kit::MakeFont(params);
  if (font == nullptr) return -1;
  kit::RegisterFontDeleter();
  return kit::Fonts().Add(std::move(font));
}

// Returns 0 when the handle named a font, otherwise -1.
int DeleteFontHandle(int font) { return kit::Fonts().Remove(font) != nullptr ? 0 : -1; }

namespace {

// The family name a face is listed under: its Japanese name when it has one
// that survives the trip to Shift-JIS within 63 bytes, else the first such
// name, else its first name cut to fit.
std::string ListedName(FcPattern* font) {
  std::vector<std::string> names;
  int preferred = -1;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(value));
    FcChar8* lang = nullptr;
    if (preferred < 0 && FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0) {
      preferred = i;
    }
  }
  if (names.empty()) return std::string();
  std::vector<int> order;
  if (preferred >= 0) order.push_back(preferred);
  for (int i = 0; i < static_cast<int>(names.size()); ++i)
    if (i != preferred) order.push_back(i);
  // 63 bytes of name plus the terminator, matching the caller's 64-byte slots.
  char buffer[64];
  for (int i : order) {
    if (ConvertStringCodePage(core::kCodePageUtf8, names[i].c_str(), core::kCodePageShiftJis, buffer,
                              sizeof buffer) < 0)
      continue;
    // A name is kept only when converting back gives the same UTF-8 text, so names that lose
    // characters in Shift-JIS are skipped.
    if (core::SjisToUtf8(buffer) == names[i]) return buffer;
  }
  if (ConvertStringCodePage(core::kCodePageUtf8, names[0].c_str(), core::kCodePageShiftJis, buffer,
                            sizeof buffer) < 0)
    return std::string();
  return buffer;
}

}  // namespace

int ListFontNames(char (*names)[64], int maxCount, int japaneseOnly) {
  // A null array or negative count fails with -1; a count of zero lists nothing and returns 0.
  if (names == nullptr || maxCount < 0) return -1;
  std::lock_guard<std::recursive_mutex> guard(kit::FontLock());
  if (!kit::FontConfigReady()) return -1;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return -1;
  if (japaneseOnly != 0) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, kit::Fc(kit::kJapanese));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  // Only family names and their languages are requested, so one family can come back as several
  // patterns; duplicates are removed after sorting.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* set = objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
  FcPatternDestroy(pattern);
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (set == nullptr) return -1;

  std::vector<std::string> found;
  for (int i = 0; i < set->nfont; ++i) {
    std::string name = ListedName(set->fonts[i]);
    if (name.empty() || name[0] == '@') continue;  // '@' marks a vertical-writing face
    found.push_back(std::move(name));
  }
  FcFontSetDestroy(set);

  // Bytes compare as unsigned, so Shift-JIS names with lead bytes of 0x80 or more sort after ASCII
  // whether or not char is signed. std::unique below needs this order to bring duplicates
  // together.
  std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  const int count = std::min(static_cast<int>(found.size()), maxCount);
  for (int i = 0; i < count; ++i) {
    // Each slot is zero-filled and at most 63 bytes are copied, so every name ends with a
    // terminator.
    std::memset(names[i], 0, sizeof names[i]);
    std::memcpy(names[i], found[i].data(), std::min<std::size_t>(found[i].size(), 63));
  }
  return count;
}
