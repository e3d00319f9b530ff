// Placeholder art: every picture the game loads, drawn with the kit into a
// draw target with alpha (headless, test mode) and encoded as PNG or JPEG. Each picture
// carries its own label so a player can tell what it is; button states have
// clearly different colours (off navy, on orange, over cyan, out grey).
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "content_builder.h"
#include "core/codepage.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "surface.h"

namespace make_content {
namespace {

// Sets the size of the full-screen pictures and of the one draw target that every picture is
// painted into. Picture grabs only the top-left w x h of that target, and every size used below
// fits inside it.
constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

struct Rgb {
  int r, g, b;
};
// Blends linearly from a to b and rounds each channel to the nearest value. For example,
// Mix(black, white, 0.5) gives 128 for each channel, because 127.5 rounds up.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {static_cast<int>(std::lround(a.r + (b.r - a.r) * t)),
          static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
          static_cast<int>(std::lround(a.b + (b.b - a.b) * t))};
}
unsigned Colour(Rgb c) { return GetColorValue(c.r, c.g, c.b); }

const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

// ---- drawing on the back screen ------------------------------------------

void Fill(int x1, int y1, int x2, int y2, Rgb c, int alpha = 255) {
  // Alpha 255 or more draws opaque with blend mode 0, and anything lower uses mode 1 with that
  // alpha. The mode is reset to opaque afterwards, so later draw calls start from the same state.
  if (alpha >= 255) {
    SetBlendMode(0, 255);
  } else {
    SetBlendMode(1, alpha);
  }
  DrawFilledRectangle(x1, y1, x2, y2, Colour(c));
  SetBlendMode(0, 255);
}

void VGradient(int x1, int y1, int x2, int y2, Rgb top, Rgb bottom, int alpha = 255) {
  // The height is at least 1 so that a zero-height span does not divide by zero. Each row is a
  // separate one-pixel Fill. For y1=0 and y2=4, t runs 0, .25, .5, .75, so the bottom colour is
  // approached but never reached.
  const int h = std::max(1, y2 - y1);
  for (int y = y1; y < y2; ++y) Fill(x1, y, x2, y + 1, Mix(top, bottom, double(y - y1) / h), alpha);
}

void Border(int x1, int y1, int x2, int y2, Rgb c, int t, int alpha = 255) {
  // The top and bottom strips span the full width, while the side strips stop t short at both
  // ends. No pixel is painted twice, which matters when alpha is below 255, because an overlap
  // would blend twice.
  Fill(x1, y1, x2, y1 + t, c, alpha);
  Fill(x1, y2 - t, x2, y2, c, alpha);
  Fill(x1, y1 + t, x1 + t, y2 - t, c, alpha);
  Fill(x2 - t, y1 + t, x2, y2 - t, c, alpha);
}

void Circle(int x, int y, int r, Rgb c, bool filled, int thickness = 1, int alpha = 255) {
  // Alpha is capped at 255 for the kit call; `filled` becomes 1 or 0, and the thickness passes
  // straight through.
  SetBlendMode(alpha >= 255 ? 0 : 1, std::min(alpha, 255));
  DrawCircleShape(x, y, r, Colour(c), filled ? 1 : 0, thickness);
  SetBlendMode(0, 255);
}

// Caches font handles by pixel size for the whole run. MakePictures deletes every handle and
// empties the map at the end.
std::map<int, int>& Fonts() {
  static std::map<int, int> fonts;
  return fonts;
}

int Font(int size) {
  auto it = Fonts().find(size);
  if (it != Fonts().end()) return it->second;
  // Stroke thickness is 7 from size 40 up and 5 below that. The edge is 4 from size 60, 2 from 24
  // and 1 below that, so size 30 gets thickness 5 and edge 2.
  const int thickness = size >= 40 ? 7 : 5;
  const int edge = size >= 60 ? 4 : size >= 24 ? 2 : 1;
  const int handle = CreateFontHandle("IPAGothic", size, thickness, kFontTypeAntialiasedEdge, -1,
                                      edge, 0, -1);
  Fonts()[size] = handle;
  return handle;
}

int TextWidth(int size, const std::string& sjis) {
  // Measures the text with the same cached font that CentredText then draws with, so the measured
  // width matches what is drawn.
  return GetFormatStringWidthWithFont(Font(size), "%s", sjis.c_str());
}

// Text in UTF-8, drawn with an edge.
void Text(int x, int y, int size, const std::string& utf8, Rgb c, Rgb edge = kBlack) {
  // The string is drawn in its Shift-JIS form at unit scale, with (x, y) as its top-left corner.
  const std::string sjis = core::Utf8ToSjis(utf8);
  DrawScaledStringWithFont(x, y, 1.0, 1.0, sjis.c_str(), Colour(c), Font(size), Colour(edge), 0);
}

// Text centred in a box; the size shrinks until it fits the width.
void CentredText(int x1, int y1, int x2, int y2, int size, const std::string& utf8, Rgb c,
                 Rgb edge = kBlack) {
  const std::string sjis = core::Utf8ToSjis(utf8);
  // The size starts no larger than 70% of the box height, and never below 8. It then drops one
  // step at a time until the text fits the width minus a 6-pixel margin, stopping at 8 even if the
  // text is still too wide. For example, a 41-pixel button asking for 24 keeps 24, since the cap
  // is 28.
  size = std::min(size, std::max(8, (y2 - y1) * 7 / 10));
  while (size > 8 && TextWidth(size, sjis) > (x2 - x1) - 6) --size;
  const int w = TextWidth(size, sjis);
  // Centres the text horizontally by its measured width and vertically by taking the font size as
  // the text's height.
  DrawScaledStringWithFont(x1 + ((x2 - x1) - w) / 2, y1 + ((y2 - y1) - size) / 2, 1.0, 1.0,
                           sjis.c_str(), Colour(c), Font(size), Colour(edge), 0);
}

// ---- encoding -------------------------------------------------------------

// Straight (not premultiplied) RGBA rows of the draw target's top-left w x h.
std::vector<std::uint8_t> GrabRgba(int target, int w, int h) {
  // The buffer is zero-filled first, so a draw target that cannot be found yields a fully
  // transparent picture instead of an error.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  const auto graph = kit::GetGraph(target);
  if (!graph) return out;
  const kit::Surface& surface = graph->surface;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = surface.Row(y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      // Alpha sits in the top byte, and each colour byte is divided back by alpha, rounded and
      // capped at 255. For example, a=128 with a stored red of 64 gives (64*255+64)/128 = 128.
      // Pixels with alpha 0 come out as all zeros.
      const std::uint32_t a = p >> 24;
      auto un = [a](std::uint32_t v) {
        return a == 0 ? 0u : std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
      };
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * w + x) * 4];
      o[0] = static_cast<std::uint8_t>(un((p >> 16) & 255));
      o[1] = static_cast<std::uint8_t>(un((p >> 8) & 255));
      o[2] = static_cast<std::uint8_t>(un(p & 255));
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  // The output vector is the pointer given to png_set_write_fn, and each chunk libpng produces is
  // appended to it in order.
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
// Nothing is buffered outside the vector, so there is nothing to flush.
void PngFlush(png_structp) {}

bool EncodePng(const std::vector<std::uint8_t>& rgba, int w, int h, std::vector<std::uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here with longjmp, so any later failing png call ends in
  // this branch. There the structs are destroyed and false is returned, while bytes already
  // appended to `out` stay in it.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, PngWrite, PngFlush);
  // 8-bit RGBA without interlacing matches GrabRgba's layout of 4 bytes per pixel, row after row.
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y) * w * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeJpeg(const std::vector<std::uint8_t>& rgba, int w, int h, std::vector<std::uint8_t>* out) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // With the standard error manager, libjpeg ends the program on a fatal error instead of
  // returning here, so this function always returns true.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  // libjpeg allocates and grows `mem` itself, and memSize holds its final length only after
  // jpeg_finish_compress. That is why the copy comes after the finish and the buffer is freed
  // last.
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Quality 88, with TRUE forcing baseline-compatible quantisation tables.
  jpeg_set_quality(&cinfo, 88, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  // next_scanline advances with each jpeg_write_scanlines call, so this loop feeds exactly
  // image_height rows, one at a time.
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* in = &rgba[static_cast<std::size_t>(cinfo.next_scanline) * w * 4];
    for (int x = 0; x < w; ++x) {
      // Opaque pictures only: transparent parts become black.
      row[x * 3 + 0] = in[x * 4 + 0];
      row[x * 3 + 1] = in[x * 4 + 1];
      row[x * 3 + 2] = in[x * 4 + 2];
    }
    JSAMPROW ptr = row.data();
    jpeg_write_scanlines(&cinfo, &ptr, 1);
  }
  jpeg_finish_compress(&cinfo);
  out->assign(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return true;
}

// ---- the picture catalogue ----------------------------------------------

enum class State { Off, On, Over, Out };

// Holds what every Make* function shares: the sink that receives each encoded file, the one draw
// target reused for all pictures, the first encoding error, and a running count of pictures made.
struct Painter {
  const FileSink& sink;
  int target = -1;   // a screen-sized draw target with alpha
  std::string error;
  int count = 0;

  // Clears the draw target, lets `draw` paint a w x h picture at the origin
  // and stores it under `path` (PNG or JPEG by its extension).
  template <typename F>
  void Picture(const std::string& path, int w, int h, F draw) {
    // Each picture first resets the target, clip area, blend mode and brightness, and clears the
    // target. Nothing from the previous, possibly larger picture, or from a changed draw state,
    // carries over into this one.
    SetDrawTarget(target);
    ResetDrawClipArea();
    SetBlendMode(0, 255);
    SetDrawBrightness(255, 255, 255);
    ClearDrawTarget(0);
    draw(w, h);
    const auto rgba = GrabRgba(target, w, h);
    ContentFile file{path, {}};
    // Only a name ending in ".jpg" (and longer than just that suffix) selects JPEG; every other
    // name, ".png" included, is encoded as PNG.
    const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    const bool ok = jpeg ? EncodeJpeg(rgba, w, h, &file.bytes) : EncodePng(rgba, w, h, &file.bytes);
    // A failed encoding is still counted and still passed to the sink, with whatever bytes it
    // produced. Only the first failure's message is kept, and MakePictures reports it after all
    // pictures are made.
    if (!ok && error.empty()) error = "cannot encode " + path;
    ++count;
    sink(std::move(file));
  }
};

// Only Off depends on `cockpit`: the second set gets red tones and the plain set navy. The return
// after the switch is reached only for values outside the enum.
Rgb StateTop(State s, bool cockpit) {
  switch (s) {
    case State::Off: return cockpit ? Rgb{120, 30, 40} : Rgb{40, 70, 140};
    case State::On: return Rgb{255, 170, 40};
    case State::Over: return Rgb{90, 230, 255};
    case State::Out: return Rgb{110, 110, 110};
  }
  return kWhite;
}
Rgb StateBottom(State s, bool cockpit) {
  switch (s) {
    case State::Off: return cockpit ? Rgb{50, 8, 16} : Rgb{10, 22, 60};
    case State::On: return Rgb{200, 90, 0};
    case State::Over: return Rgb{20, 130, 190};
    case State::Out: return Rgb{60, 60, 60};
  }
  return kBlack;
}

void DrawButton(int w, int h, State s, const std::string& label, bool cockpit = false) {
  VGradient(0, 0, w, h, StateTop(s, cockpit), StateBottom(s, cockpit));
  // The border is one sixteenth of the shorter side, at least 1: a 640x60 button gets 3 and a
  // 47x35 one gets 2.
  const int t = std::max(1, std::min(w, h) / 16);
  const Rgb edge = s == State::Over ? kWhite : s == State::On ? Rgb{255, 240, 200} : Rgb{180, 190, 210};
  Border(0, 0, w, h, edge, t);
  // Over gets a second, lighter border just inside the first, which doubles the frame's width.
  if (s == State::Over) Border(t, t, w - t, h - t, Rgb{200, 250, 255}, t);
  const Rgb textColour = s == State::Out ? Rgb{170, 170, 170} : s == State::On ? Rgb{40, 20, 0} : kWhite;
  const Rgb textEdge = s == State::On ? Rgb{255, 230, 170} : kBlack;
  // The label sits between the borders and starts at 60% of the height: h=60 asks for 36 and h=41
  // asks for 24, before CentredText shrinks it to fit the width. An empty label measures zero wide
  // and draws nothing visible.
  CentredText(t * 2, 0, w - t * 2, h, h * 6 / 10, label, textColour, textEdge);
  // Out gets a grey strike-through bar that is 2*max(1, h/30) high: for h=60, that is rows 28 to
  // 31.
  if (s == State::Out) Fill(t * 3, h / 2 - std::max(1, h / 30), w - t * 3, h / 2 + std::max(1, h / 30), Rgb{200, 200, 200});
}

// A full-screen background: a gradient, a faint grid and a caption.
void DrawBackground(int w, int h, Rgb top, Rgb bottom, const std::string& caption,
                    const std::string& sub = {}) {
  VGradient(0, 0, w, h, top, bottom);
  // The grid step is a sixteenth of the width, at least 8, so a 1920-wide picture gets lines every
  // 120 pixels, each 1 pixel wide at alpha 28.
  const int step = std::max(8, w / 16);
  for (int x = step; x < w; x += step) Fill(x, 0, x + 1, h, kWhite, 28);
  for (int y = step; y < h; y += step) Fill(0, y, w, y + 1, kWhite, 28);
  // For 1920x1080 the caption size is min(108, 137) = 108. The subtitle is half that size and sits
  // one and a half caption heights lower.
  const int size = std::max(12, std::min(h / 10, w / 14));
  Text(w / 24, h / 20, size, caption, kWhite);
  if (!sub.empty()) Text(w / 24, h / 20 + size * 3 / 2, size / 2, sub, Rgb{230, 230, 230});
}

void DrawCharacter(int w, int h, Rgb colour, const std::string& name, const std::string& face) {
  // Body, head and name plate; transparent around them.
  Fill(w / 5, h * 2 / 5, w * 4 / 5, h, colour);
  Fill(w / 5, h * 2 / 5, w * 4 / 5, h * 2 / 5 + 12, Mix(colour, kWhite, 0.4));
  Circle(w / 2, h / 4, w / 5, Rgb{250, 225, 200}, true);
  Circle(w / 2, h / 4, w / 5, Mix(colour, kBlack, 0.3), false, 6);
  Circle(w / 2 - w / 14, h / 4 - 10, 10, kBlack, true);
  Circle(w / 2 + w / 14, h / 4 - 10, 10, kBlack, true);
  CentredText(w / 5, h / 4 + w / 10, w * 4 / 5, h / 4 + w / 10 + 50, 40, face, Rgb{120, 40, 40}, kWhite);
  CentredText(w / 5, h * 3 / 5, w * 4 / 5, h * 3 / 5 + 90, 64, name, kWhite);
}

void MakeTitleAndWindow(Painter& p) {
  p.Picture("01/01_bg.jpg", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {20, 30, 80}, {150, 80, 120}, "タイトル画面 (Title)", "星屑の格納庫 ― 体験版");
    // Places 40 stars by fixed multiplication and modulo, so the same picture comes out on every
    // run. Each stays in the top half, with a radius of 2 to 4.
    for (int i = 0; i < 40; ++i) Circle((i * 977) % w, (i * 431) % (h / 2), 2 + i % 3, kWhite, true);
  });
  p.Picture("01/01_logo.png", 714, 350, [](int w, int h) {
    Fill(0, 0, w, h, {10, 20, 60}, 150);
    Border(0, 0, w, h, {255, 220, 120}, 6);
    CentredText(0, 30, w, 190, 110, "星屑の格納庫", {255, 240, 200}, {60, 30, 0});
    CentredText(0, 200, w, 280, 48, "STARDUST HANGAR  demo", kWhite);
    CentredText(0, 280, w, 330, 30, "ロゴ (Logo)", {200, 200, 255});
  });
  struct Item {
    const char* stem;
    const char* label;
  };
  // Each stem gets _off, _on and _over pictures, except "gift", which gets no _over picture (see
  // below).
  const Item items[] = {{"start", "はじめから  START"}, {"load", "つづきから  LOAD"},
                        {"opt", "設定  OPTION"},        {"gift", "おまけ  EXTRA"},
                        {"exit", "終了  EXIT"},         {"cg", "CGギャラリー"},
                        {"sceens", "シーン回想"},       {"musics", "音楽鑑賞"},
                        {"tips", "用語集  TIPS"},       {"return", "もどる  RETURN"}};
  for (const Item& it : items) {
    const std::string base = std::string("01/01_") + it.stem;
    p.Picture(base + "_off.png", 640, 60, [&](int w, int h) { DrawButton(w, h, State::Off, it.label); });
    p.Picture(base + "_on.png", 640, 60, [&](int w, int h) { DrawButton(w, h, State::On, it.label); });
    if (std::string(it.stem) != "gift")
      p.Picture(base + "_over.png", 640, 60, [&](int w, int h) { DrawButton(w, h, State::Over, it.label); });
  }

  // Message-window buttons: the plain set and the cockpit-coloured "2" set.
  struct WinButton {
    const char* stem;
    const char* label;
    int w;
    bool second;
  };
  // Entries with `second` set are drawn twice, once with the plain colours and once as the cockpit
  // set with a "2" suffix. The last three entries get only the plain set.
  const WinButton buttons[] = {{"Save", "セーブ", 187, true},  {"Load", "ロード", 187, true},
                               {"Auto", "オート", 187, true},  {"Skip", "スキップ", 187, true},
                               {"Config", "設定", 187, false}, {"Log", "ログ", 88, false},
                               {"Return", "戻る", 88, false}};
  const std::pair<State, const char*> states[] = {
      {State::Off, "Off"}, {State::On, "On"}, {State::Over, "Over"}, {State::Out, "Out"}};
  for (const WinButton& b : buttons) {
    for (int set = 0; set < (b.second ? 2 : 1); ++set) {
      for (const auto& [state, suffix] : states) {
        // For example, Save in state Over in the second set is stored as "01/Save_Over2.png".
        const std::string path = std::string("01/") + b.stem + "_" + suffix + (set ? "2" : "") + ".png";
        // The loop variables are captured by reference. Picture runs `draw` before it returns,
        // while they still hold this iteration's values; the same holds for every capturing lambda
        // below.
        p.Picture(path, b.w, 41, [&](int w, int h) { DrawButton(w, h, state, b.label, set == 1); });
      }
    }
  }
  p.Picture("01/Window_Message.png", 1920, 320, [](int w, int h) {
    VGradient(0, 0, w, h, {30, 40, 90}, {5, 10, 30});
    Fill(0, 0, w, 6, {150, 190, 255});
    Fill(60, 20, 420, 70, {80, 110, 200});
    Text(72, 28, 30, "名前 (Name)", {210, 225, 255});
    Text(w - 330, h - 40, 20, "メッセージウィンドウ", {150, 160, 200});
  });
  p.Picture("01/Window_Message2.png", 1920, 320, [](int w, int h) {
    VGradient(0, 0, w, h, {90, 20, 30}, {25, 5, 10});
    Fill(0, 0, w, 6, {255, 120, 120});
    Fill(60, 20, 420, 70, {170, 50, 60});
    Text(72, 28, 30, "名前 (Name)", {255, 220, 220});
    Text(w - 400, h - 40, 20, "メッセージウィンドウ 視点2", {220, 150, 150});
  });
  p.Picture("01/Click_Wait.png", 56, 54, [](int w, int h) {
    // Row y spans x from y to w-y, so 27 rows narrow by one pixel on each side into a
    // downward-pointing triangle, with a bar underneath.
    for (int y = 0; y < h / 2; ++y) Fill(y, 8 + y, w - y, 9 + y, {255, 230, 120});
    Fill(0, h - 8, w, h, {255, 230, 120});
  });
  p.Picture("01/Mouse_cursor.png", 57, 57, [](int w, int h) {
    // Draws a white wedge that widens by three quarters of a pixel per row, a blue inner wedge two
    // pixels in, and a white stem below them.
    for (int y = 0; y < 44; ++y) Fill(0, y, std::max(2, y * 3 / 4), y + 1, kWhite);
    for (int y = 2; y < 40; ++y) Fill(2, y, std::max(3, y * 3 / 4 - 2), y + 1, {40, 120, 255});
    Fill(14, 30, 24, 56, kWhite);
  });
  const std::pair<State, const char*> choiceStates[] = {{State::Off, "Off"}, {State::On, "On"}, {State::Over, "Over"}};
  for (int set = 0; set < 2; ++set) {
    for (const auto& [state, suffix] : choiceStates) {
      p.Picture(std::string("01/Choice_") + suffix + (set ? "2" : "") + ".png", 1300, 100, [&](int w, int h) {
        // Choice bars reuse the button state colours, with set 1 taking the cockpit Off colour,
        // and are drawn at alpha 220, so they stay slightly see-through.
        VGradient(0, 0, w, h, StateTop(state, set == 1), StateBottom(state, set == 1), 220);
        Border(0, 0, w, h, state == State::Over ? kWhite : Rgb{180, 190, 210}, 4);
        Text(w - 200, h - 34, 22, std::string("選択肢 ") + suffix, {220, 220, 240});
      });
    }
  }
  p.Picture("01/Log_Back.png", kScreenW, kScreenH, [](int w, int h) {
    Fill(0, 0, w, h, {5, 10, 25}, 215);
    Border(40, 40, w - 40, h - 40, {120, 150, 220}, 4);
    Text(80, 60, 56, "バックログ (Backlog)", {200, 215, 255});
  });
  p.Picture("01/Slider_Off.png", 47, 120, [](int w, int h) {
    VGradient(0, 0, w, h, {120, 140, 200}, {60, 70, 130});
    Border(0, 0, w, h, kWhite, 2);
  });
  p.Picture("01/Slider_On.png", 47, 120, [](int w, int h) {
    VGradient(0, 0, w, h, {255, 190, 80}, {200, 100, 0});
    Border(0, 0, w, h, kWhite, 2);
  });
  for (int on = 0; on < 2; ++on) {
    const State s = on ? State::On : State::Off;
    const char* suffix = on ? "On" : "Off";
    p.Picture(std::string("01/Bottom_") + suffix + ".png", 47, 35, [&](int w, int h) {
      DrawButton(w, h, s, "");
      // Rows narrow as y grows (8+y to w-8-y), which gives a downward arrow. Upper instead widens
      // from 22-y to w-22+y, which gives an upward one.
      for (int y = 0; y < 14; ++y) Fill(8 + y, 10 + y, w - 8 - y, 11 + y, kWhite);
    });
    p.Picture(std::string("01/Upper_") + suffix + ".png", 47, 35, [&](int w, int h) {
      DrawButton(w, h, s, "");
      for (int y = 0; y < 14; ++y) Fill(22 - y, 11 + y, w - 22 + y, 12 + y, kWhite);
    });
    p.Picture(std::string("01/Close_") + suffix + ".png", 160, 52, [&](int w, int h) {
      DrawButton(w, h, s, "閉じる CLOSE");
    });
  }
  p.Picture("01/rootSelect.png", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {10, 50, 40}, {5, 20, 30}, "ルート選択 (Route select)");
  });
}

void MakeSettings(Painter& p) {
  p.Picture("02/bg_g.jpg", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {30, 40, 60}, {10, 15, 25}, "設定：画面・音量", "Graphics / Sound");
    Text(113, 140, 30, "ウィンドウサイズ", kWhite);
    Text(113, 305, 30, "専用カーソル", kWhite);
    Text(113, 467, 30, "カーソル自動非表示", kWhite);
    Text(986, 250, 30, "BGM", kWhite);
    Text(986, 412, 30, "効果音 SE", kWhite);
    Text(986, 574, 30, "全体音量", kWhite);
  });
  p.Picture("02/bg_t.jpg", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {40, 30, 60}, {12, 10, 25}, "設定：テキスト", "Text");
    Text(113, 190, 30, "既読のみスキップ", kWhite);
    Text(113, 383, 30, "文字速度", kWhite);
    Text(113, 580, 30, "ウィンドウ不透明度", kWhite);
    Text(113, 765, 30, "フォント", kWhite);
  });
  struct Btn {
    std::string stem;
    int w, h;
    std::string label;
    // These suffixes are appended directly, so the default entries are named like
    // "02/exit_off.png". The last three entries override them without an underscore, as in
    // "02/fontFieldOff.png".
    std::string off = "_off", on = "_on", over = "_over";
  };
  const std::vector<Btn> buttons = {
      {"exit", 215, 37, "閉じる EXIT"},
      {"Size1", 242, 72, "1280×720"},
      {"Size2", 242, 72, "960×540"},
      {"Size3", 242, 72, "フルスクリーン"},
      {"gS_ON", 242, 72, "ON"},
      {"gS_OFF", 242, 72, "OFF"},
      {"voL", 72, 30, ""},
      {"pG", 215, 75, "画面・音"},
      {"pT", 215, 75, "テキスト"},
      {"init", 242, 72, "初期化 INIT"},
      {"vol_off", 32, 32, "×"},
      {"T_Speed0", 175, 72, "速度1 一括"},
      {"T_Speed1", 175, 72, "速度2"},
      {"T_Speed2", 175, 72, "速度3"},
      {"T_Speed3", 175, 72, "速度4"},
      {"fontField", 534, 72, "フォント選択", "Off", "On", "Over"},
      {"ReturnToTitile", 215, 75, "タイトルへ", "Off", "On", "Over"},
      {"GameEnd", 215, 75, "ゲーム終了", "Off", "On", "Over"},
  };
  for (const Btn& b : buttons) {
    // Every entry gets exactly the three states Off, On and Over, each with its own suffix.
    const std::pair<State, std::string> states[] = {{State::Off, b.off}, {State::On, b.on}, {State::Over, b.over}};
    for (const auto& [state, suffix] : states) {
      p.Picture("02/" + b.stem + suffix + ".png", b.w, b.h, [&](int w, int h) {
        // The level cell and the mute icon are drawn by hand, since their small sizes leave no
        // room for a labelled button. Every other entry goes through DrawButton.
        if (b.stem == "voL") {
          // Level cell: unlit dark, lit bright.
          Fill(0, 0, w, h, state == State::On ? Rgb{120, 230, 255} : state == State::Over ? Rgb{200, 250, 255} : Rgb{40, 50, 70});
          Border(0, 0, w, h, kWhite, 2);
        } else if (b.stem == "vol_off") {
          // Mute: speaker, crossed when muted.
          Fill(0, 0, w, h, state == State::On ? Rgb{200, 60, 60} : state == State::Over ? Rgb{90, 230, 255} : Rgb{40, 70, 140});
          Fill(6, 11, 13, 21, kWhite);
          // The speaker cone grows by one pixel up and down per step and widens by half a pixel
          // every other step, starting at the edge of the speaker body.
          for (int i = 0; i < 8; ++i) Fill(13, 11 - i, 14 + i / 2 + 1, 21 + i, kWhite);
          if (state == State::On) {
            // The muted state adds a yellow diagonal across the icon, made of 20 small offset
            // rectangles.
            for (int i = 0; i < 20; ++i) Fill(6 + i, 6 + i, 9 + i, 8 + i, {255, 240, 0});
          }
        } else {
          DrawButton(w, h, state, b.label);
        }
      });
    }
  }
}

void MakeSaveLoad(Painter& p) {
  p.Picture("03/bg.jpg", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {20, 60, 50}, {5, 20, 15}, "ロード (Load)");
  });
  p.Picture("04/bg.jpg", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {70, 40, 20}, {20, 10, 5}, "セーブ (Save)");
  });
  const std::pair<State, const char*> states[] = {{State::Off, "_off"}, {State::On, "_on"}, {State::Over, "_over"}};
  for (const auto& [state, suffix] : states) {
    p.Picture(std::string("04/bar") + suffix + ".png", 816, 135, [&](int w, int h) {
      // The slot bar is drawn at alpha 200, and a half-transparent divider at x 137 separates its
      // left part.
      VGradient(0, 0, w, h, StateTop(state, false), StateBottom(state, false), 200);
      Border(0, 0, w, h, kWhite, 3);
      Fill(137, 0, 141, h, kWhite, 120);
    });
    for (const char* folder : {"03", "04"}) {
      // Makes page buttons 1 to 10 for both the load (03) and save (04) folders in each state: 3 x
      // 2 x 10 = 60 pictures.
      for (int n = 1; n <= 10; ++n) {
        p.Picture(std::string(folder) + "/p" + std::to_string(n) + suffix + ".png", 75, 75, [&](int w, int h) {
          DrawButton(w, h, state, std::to_string(n));
        });
      }
    }
  }
  p.Picture("04/sampleFunctions.png", 816, 132, [](int w, int h) {
    const char* labels[] = {"SAVE", "LOAD", "AUTO", "SKIP"};
    for (int i = 0; i < 4; ++i) {
      // The four labels are right-aligned at a 110-pixel pitch; for w=816 they start at x 376,
      // 486, 596 and 706.
      const int x = w - 4 * 110 + i * 110;
      Fill(x, h - 40, x + 100, h - 10, {40, 70, 140}, 200);
      CentredText(x, h - 40, x + 100, h - 10, 18, labels[i], kWhite);
    }
  });
  p.Picture("04/windowChecker.jpg", 816, 477, [](int w, int h) {
    for (int y = 0; y < h; y += 32)
      for (int x = 0; x < w; x += 32)
        Fill(x, y, x + 32, y + 32, ((x + y) / 32) % 2 ? Rgb{200, 200, 200} : Rgb{120, 120, 120});
    CentredText(0, 20, w, 80, 40, "不透明度の確認", kBlack, kWhite);
  });
}

void MakeExtras(Painter& p) {
  p.Picture("05/CGBack.jpg", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {60, 20, 70}, {15, 5, 20}, "CGギャラリー (Gallery)");
  });
  p.Picture("05/MusicBack.jpg", kScreenW, kScreenH, [](int w, int h) {
    DrawBackground(w, h, {20, 40, 80}, {5, 10, 20}, "音楽鑑賞 (Music room)");
  });
  p.Picture("05/CG_Gray.png", 390, 219, [](int w, int h) {
    VGradient(0, 0, w, h, {140, 140, 140}, {90, 90, 90});
    Border(0, 0, w, h, {220, 220, 220}, 4);
    CentredText(0, 0, w, h, 44, "未開放 LOCKED", {230, 230, 230});
  });
  const std::pair<State, const char*> states[] = {{State::Off, "_off"}, {State::On, "_on"}, {State::Over, "_over"}};
  for (const auto& [state, suffix] : states) {
    auto button = [&](const std::string& name, int w0, int h0, const std::string& label) {
      // state, suffix, name and label are all captured by reference, and they stay valid because
      // Picture draws before it returns.
      p.Picture("05/" + name + suffix + ".png", w0, h0, [&](int w, int h) { DrawButton(w, h, state, label); });
    };
    button("GiftExit", 215, 37, "もどる EXIT");
    button("MusicBar", 575, 60, "");
    button("MusicPlay", 88, 94, "▶");
    button("MusicStop", 82, 94, "■");
    button("MusicReplay", 98, 94, "ループ");
    button("Gift1", 300, 80, "おまけ1");
    button("Gift2", 300, 80, "おまけ2");
  }
}

void MakeCockpit(Painter& p) {
  const Rgb hud{80, 255, 200};
  p.Picture("06/battleUI_normalMode.png", kScreenW, kScreenH, [&](int w, int h) {
    Border(0, 0, w, h, {20, 60, 60}, 24, 230);
    Border(24, 24, w - 24, h - 24, hud, 3);
    Fill(w / 2 - 200, 0, w / 2 + 200, 40, {20, 60, 60}, 230);
    CentredText(w / 2 - 200, 0, w / 2 + 200, 40, 26, "戦闘UI 通常モード", hud);
    Fill(w / 2 - 40, h / 2 - 2, w / 2 + 40, h / 2 + 2, hud);
    Fill(w / 2 - 2, h / 2 - 40, w / 2 + 2, h / 2 + 40, hud);
    Circle(w / 2, h / 2, 120, hud, false, 3);
  });
  p.Picture("06/messageWindow3.png", 1920, 320, [&](int w, int h) {
    VGradient(0, 0, w, h, {10, 50, 50}, {0, 15, 20});
    Border(0, 0, w, h, hud, 4);
    Text(w - 380, h - 40, 20, "コックピット通信パネル", hud);
  });
  struct Ind {
    const char* stem;
    const char* label;
  };
  // Each indicator gets an _off and an _on picture. The off state is a translucent dark teal, and
  // the on state is opaque amber with dark text.
  for (const Ind& ind : {Ind{"stndbyMode", "STANDBY"}, Ind{"suppressionMode", "SUPPRESS"}, Ind{"highFmode", "HIGH-F"}}) {
    for (int on = 0; on < 2; ++on) {
      p.Picture(std::string("06/") + ind.stem + (on ? "_on" : "_off") + ".png", 122, 28, [&](int w, int h) {
        Fill(0, 0, w, h, on ? Rgb{255, 190, 40} : Rgb{20, 50, 50}, on ? 255 : 200);
        Border(0, 0, w, h, on ? kWhite : hud, 2);
        CentredText(0, 0, w, h, 18, ind.label, on ? Rgb{40, 20, 0} : Rgb{120, 170, 160}, on ? Rgb{255, 230, 170} : kBlack);
      });
    }
  }
  for (int on = 0; on < 2; ++on) {
    p.Picture(std::string("06/ECM_") + (on ? "on" : "off") + ".png", 168, 157, [&](int w, int h) {
      // The disc is filled at alpha 200, and an opaque outline is drawn over it.
      Circle(w / 2, h / 2, 70, on ? Rgb{255, 80, 200} : Rgb{30, 60, 60}, true, 1, 200);
      Circle(w / 2, h / 2, 70, on ? kWhite : hud, false, 3);
      CentredText(0, h / 2 - 30, w, h / 2 + 10, 36, "ECM", kWhite);
      CentredText(0, h / 2 + 10, w, h / 2 + 40, 22, on ? "作動中" : "停止", kWhite);
    });
    p.Picture(std::string("06/raderE") + (on ? "on" : "off") + ".png", 402, 282, [&](int w, int h) {
      Fill(0, 0, w, h, {0, 30, 20}, 180);
      // Draws rings at radii 40, 80 and 120; the on state also colours the rings magenta and adds
      // noise streaks.
      for (int r = 40; r < 140; r += 40) Circle(w / 2, h / 2, r, on ? Rgb{255, 100, 220} : hud, false, 2);
      Fill(w / 2, 10, w / 2 + 1, h - 10, hud);
      Fill(10, h / 2, w - 10, h / 2 + 1, hud);
      Text(10, 8, 22, on ? "レーダー (ECM作動)" : "レーダー", kWhite);
      if (on)
        for (int i = 0; i < 30; ++i) Fill((i * 53) % w, (i * 97) % h, (i * 53) % w + 12, (i * 97) % h + 3, {255, 100, 220}, 180);
    });
  }
  p.Picture("06/rader1enemy.png", 402, 282, [&](int w, int h) {
    Fill(0, 0, w, h, {0, 30, 20}, 180);
    Circle(w / 2, h / 2, 120, hud, false, 2);
    Circle(w / 2 + 60, h / 2 - 40, 10, {255, 60, 60}, true);
    Text(10, 8, 22, "敵機 1", kWhite);
  });
  p.Picture("06/armorBattery_100per.png", 330, 56, [&](int w, int h) {
    Fill(0, 0, w, h, {10, 40, 40}, 200);
    Fill(4, 24, w - 4, h - 4, {80, 255, 120});
    Text(6, 2, 20, "装甲バッテリー 100%", kWhite);
  });
  p.Picture("06/CartridgeBattery_100per.png", 330, 56, [&](int w, int h) {
    Fill(0, 0, w, h, {10, 40, 40}, 200);
    Fill(4, 24, w - 4, h - 4, {80, 200, 255});
    Text(6, 2, 20, "カートリッジ 100%", kWhite);
  });
  p.Picture("06/zoomWindow.png", 550, 477, [&](int w, int h) {
    Border(0, 0, w, h, hud, 8);
    Fill(0, 0, w, 34, {10, 40, 40}, 220);
    Text(12, 4, 24, "ズーム ZOOM", hud);
  });
  p.Picture("06/comWin.png", 338, 314, [&](int w, int h) {
    Border(0, 0, w, h, {255, 200, 80}, 6);
    Fill(0, h - 34, w, h, {60, 40, 10}, 220);
    Text(10, h - 30, 22, "通信 COMM", {255, 220, 140});
  });
  p.Picture("06/alert_danger.png", kScreenW, kScreenH, [&](int w, int h) {
    Border(0, 0, w, h, {255, 0, 0}, 60, 200);
    Fill(0, 0, w, h, {255, 0, 0}, 50);
    CentredText(0, h / 2 - 80, w, h / 2 + 80, 140, "警告 DANGER", {255, 230, 230}, {160, 0, 0});
  });
  p.Picture("06/circleGraph.png", 500, 500, [&](int w, int h) {
    Circle(250, 250, 240, hud, false, 6);
    Circle(250, 250, 190, hud, false, 3);
    Fill(245, 10, 255, 90, hud);
    Fill(410, 245, 490, 255, hud);
    CentredText(0, 220, w, 280, 34, "SYSTEM BOOT", kWhite);
  });
  p.Picture("06/centerMess.png", kScreenW, kScreenH, [&](int w, int h) {
    Fill(0, h / 2 - 70, w, h / 2 + 70, {0, 40, 40}, 200);
    CentredText(0, h / 2 - 60, w, h / 2 + 60, 90, "U.S.A.O.S. 起動シーケンス", hud);
  });
  p.Picture("06/cutIn_boot.png", kScreenW, kScreenH, [&](int w, int h) {
    VGradient(0, 0, w, h, {0, 80, 90}, {0, 20, 30});
    CentredText(0, h / 2 - 100, w, h / 2 + 100, 150, "BOOT", {200, 255, 240});
  });
  p.Picture("06/cutIn_boot_alt.png", kScreenW, kScreenH, [&](int w, int h) {
    VGradient(0, 0, w, h, {90, 60, 0}, {30, 20, 0}, 160);
    CentredText(0, h / 2 - 100, w, h / 2 + 100, 150, "BOOT (alt)", {255, 240, 200});
  });
}

void MakeStagePictures(Painter& p) {
  p.Picture("back/NoData.jpg", 236, 129, [](int w, int h) {
    VGradient(0, 0, w, h, {70, 70, 80}, {30, 30, 40});
    CentredText(0, 0, w, h, 36, "NO DATA", {220, 220, 220});
  });
  p.Picture("back/black.jpg", kScreenW, kScreenH, [](int w, int h) { Fill(0, 0, w, h, kBlack); });
  p.Picture("back/white.jpg", kScreenW, kScreenH, [](int w, int h) { Fill(0, 0, w, h, kWhite); });
  p.Picture("back/blasckFilter.png", kScreenW, kScreenH, [](int w, int h) { Fill(0, 0, w, h, kBlack, 160); });
  p.Picture("back/blue.png", kScreenW, kScreenH, [](int w, int h) { VGradient(0, 0, w, h, {20, 40, 160}, {0, 10, 80}, 110); });
  p.Picture("back/past.jpg", kScreenW, kScreenH, [](int w, int h) {
    VGradient(0, 0, w, h, {200, 170, 120}, {120, 90, 50});
    Text(40, h - 90, 48, "回想 (Past)", {255, 240, 210}, {80, 50, 20});
  });
  p.Picture("back/blood.png", kScreenW, kScreenH, [](int w, int h) {
    for (int i = 0; i < 24; ++i)
      Circle((i * 613) % w, (i * 347) % h, 30 + (i * 37) % 90, {150, 0, 0}, true, 1, 190);
    Border(0, 0, w, h, {120, 0, 0}, 40, 150);
  });
  for (int frame = 0; frame < 2; ++frame) {
    p.Picture(frame ? "back/lines_center2.png" : "back/lines_center.png", kScreenW, kScreenH, [&](int w, int h) {
      for (int i = 0; i < 48; ++i) {
        // Frame 1 adds half a spoke to each angle, rotating all 48 spokes by 3.75 degrees, so
        // alternating the two pictures gives a flicker. The 0.6 factor flattens the vertical
        // spread.
        const double a = (i + frame * 0.5) * 3.14159265 * 2 / 48;
        for (int r = 380; r < 1100; r += 6) {
          const int x = w / 2 + static_cast<int>(std::cos(a) * r);
          const int y = h / 2 + static_cast<int>(std::sin(a) * r * 0.6);
          Fill(x, y, x + 4, y + 4, kWhite, 150);
        }
      }
    });
  }
  p.Picture("back/whiteCircle2.png", kScreenW, kScreenH, [](int w, int h) {
    // Blend mask: grey levels rise from the centre outwards.
    Fill(0, 0, w, h, kWhite);
    // Filled circles are drawn from the largest down, each covering the previous one, with grey g
    // = r*255/1100. So r=1100 is white, r=550 is 127, and the last circle, at r=10, is 2: dark in
    // the middle, lighter outwards.
    for (int r = 1100; r > 0; r -= 10) {
      const int g = std::min(255, r * 255 / 1100);
      Circle(w / 2, h / 2, r, {g, g, g}, true);
    }
  });

  struct Back {
    const char* name;
    Rgb top, bottom;
    const char* caption;
  };
  for (const Back& b : {Back{"hangar", {60, 70, 90}, {20, 25, 30}, "格納庫 (Hangar)"},
                        Back{"corridor", {90, 90, 100}, {40, 40, 50}, "基地の廊下 (Corridor)"},
                        Back{"sky", {90, 160, 240}, {220, 240, 255}, "大空 (Sky)"},
                        Back{"cockpit", {20, 30, 40}, {5, 10, 15}, "コックピット (Cockpit)"},
                        Back{"room", {120, 90, 70}, {60, 40, 30}, "自室 (Room)"},
                        Back{"sunset", {250, 140, 60}, {90, 30, 60}, "夕焼けの滑走路 (Runway)"}}) {
    // Each backdrop is a full-screen JPEG with its own gradient, caption and a common subtitle.
    p.Picture(std::string("back/") + b.name + ".jpg", kScreenW, kScreenH, [&](int w, int h) {
      DrawBackground(w, h, b.top, b.bottom, b.caption, "背景 background");
    });
  }
  p.Picture("back/enemy_zoom.png", 550, 477, [](int w, int h) {
    VGradient(0, 0, w, h, {60, 90, 130}, {20, 30, 50});
    Circle(w / 2, h / 2, 70, {200, 40, 40}, true);
    CentredText(0, h - 80, w, h - 20, 36, "敵機 (Enemy)", kWhite);
  });
  p.Picture("back/operator.png", 338, 314, [](int w, int h) {
    VGradient(0, 0, w, h, {40, 80, 60}, {10, 30, 20});
    Circle(w / 2, h / 2 - 30, 70, {250, 225, 200}, true);
    CentredText(0, h - 90, w, h - 40, 32, "管制官 (Control)", kWhite);
  });

  // Characters: two people with two faces each.
  struct Chara {
    const char* file;
    Rgb colour;
    const char* name;
    const char* face;
  };
  for (const Chara& c : {Chara{"08/mina_normal.png", {60, 110, 200}, "ミナ", "ふつう"},
                         Chara{"08/mina_smile.png", {60, 110, 200}, "ミナ", "えがお"},
                         Chara{"08/kai_normal.png", {200, 90, 60}, "カイ", "ふつう"},
                         Chara{"08/kai_angry.png", {200, 90, 60}, "カイ", "おこり"}}) {
    // Each character picture is 600x1000 and transparent around the figure, so the two faces of a
    // person differ only in the face text.
    p.Picture(c.file, 600, 1000, [&](int w, int h) { DrawCharacter(w, h, c.colour, c.name, c.face); });
  }
  // Gallery pictures "./08/<name><n>.png".
  int i = 0;
  for (const std::string& name : CgNames()) {
    // Each channel is kept between 40 and 239 and derived from the index alone: for i=1 the colour
    // is {107, 153, 69}.
    const Rgb top{(i * 67) % 200 + 40, (i * 113) % 200 + 40, (i * 29) % 200 + 40};
    p.Picture("08/" + name + "1.png", kScreenW, kScreenH, [&](int w, int h) {
      DrawBackground(w, h, top, Mix(top, kBlack, 0.7), "イベントCG: " + name, "CG " + std::to_string(i));
      Circle(w / 2, h / 2, 260, Mix(top, kWhite, 0.5), true);
      CentredText(w / 2 - 250, h / 2 - 60, w / 2 + 250, h / 2 + 60, 90, name, kWhite);
    });
    // i is advanced only after Picture has returned, so the lambda above sees this picture's
    // index.
    ++i;
  }
}

}  // namespace

bool MakePictures(const FileSink& sink, std::string* error) {
  // Test mode is set before the kit starts, and every exit path below turns it off again.
  kit::test::EnableTestMode();
  SetLogFileOutput(0);
  SetWindowedMode(1);
  // The screen is set to the same size as the draw target.
  SetScreenMode(kScreenW, kScreenH, 32, 60);
  if (InitLibrary() != 0) {
    kit::test::DisableTestMode();
    if (error) *error = "the kit could not start for drawing";
    return false;
  }
  SetDrawSamplingMode(1);
  // The last argument asks for a target with alpha, which GrabRgba needs in order to keep
  // transparency.
  Painter painter{sink, CreateDrawTargetGraph(kScreenW, kScreenH, 1), {}, 0};
  if (painter.target < 0) {
    EndLibrary();
    kit::test::DisableTestMode();
    if (error) *error = "the kit could not make a draw target";
    return false;
  }
  // This order fixes the order in which files reach the sink; the calls share the painter's
  // target, fonts and error.
  MakeTitleAndWindow(painter);
  MakeSettings(painter);
  MakeSaveLoad(painter);
  MakeExtras(painter);
  MakeCockpit(painter);
  MakeStagePictures(painter);
  // Font handles are deleted while the kit is still running, and the map is emptied so that a
  // later run makes new handles.
  for (auto& [size, handle] : Fonts()) DeleteFontHandle(handle);
  Fonts().clear();
  // Drawing switches back to the back screen before the target it was drawing into is deleted.
  SetDrawTarget(kBackScreen);
  DeleteKitHandle(painter.target, 0);
  EndLibrary();
  kit::test::DisableTestMode();
  // Encoding errors are reported only after every picture has been made and sent to the sink.
  if (!painter.error.empty()) {
    if (error) *error = painter.error;
    return false;
  }
  return true;
}

}  // namespace make_content
