// Pictures in and out: LoadGraphFile and LoadBlendGraphFile decode PNG, JPEG
// and TIFF files read through the content layer; SaveScreenRectToPng writes
// part of the back screen as a PNG file.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "core/log.h"
#include "kit/kit.h"
#include "surface.h"

namespace kit {
namespace {

void Log(const std::string& line) { KitLog((line + "\n").c_str()); }

bool IsMovieFile(const char* path) {
  static const char* const kMovieExtensions[] = {".mp4", ".avi", ".wmv", ".mpg", ".mpeg",
                                                 ".webm", ".ogv", ".mkv", ".mov"};
  std::string lower(path);
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* ext : kMovieExtensions) {
    const std::size_t n = std::strlen(ext);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

// Decodes a picture file into premultiplied ARGB; null when it cannot.
std::shared_ptr<Graph> DecodePicture(const char* path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadContentFile(path, bytes)) {
    Log("LoadGraphFile: cannot read " + core::SjisToUtf8(path));
    return nullptr;
  }
  if (bytes.empty()) {
    Log("LoadGraphFile: empty file " + core::SjisToUtf8(path));
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
  SDL_Surface* decoded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!decoded) {
    Log("LoadGraphFile: cannot decode " + core::SjisToUtf8(path) + ": " + IMG_GetError());
    return nullptr;
  }
  const bool hasAlpha = decoded->format->Amask != 0 || SDL_HasColorKey(decoded) == SDL_TRUE;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) {
    Log("LoadGraphFile: cannot convert " + core::SjisToUtf8(path) + ": " + SDL_GetError());
    return nullptr;
  }
  auto graph = std::make_shared<Graph>();
  graph->hasAlpha = hasAlpha;
  if (argb->w <= 0 || argb->h <= 0 || static_cast<long long>(argb->w) * argb->h > (1LL << 28)) {
    Log("LoadGraphFile: unusable picture size in " + core::SjisToUtf8(path));
    SDL_FreeSurface(argb);
    return nullptr;
  }
  graph->surface.Resize(argb->w, argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                            static_cast<std::size_t>(y) * argb->pitch);
    std::uint32_t* out = graph->surface.Row(y);
    for (int x = 0; x < argb->w; ++x) {
      const std::uint32_t p = in[x];
      const std::uint32_t a = hasAlpha ? p >> 24 : 255;
      if (a == 255) {
        out[x] = p | 0xFF000000u;
        continue;
      }
      auto mul = [a](std::uint32_t c) {
        const std::uint32_t t = c * a + 128;
        return (t + (t >> 8)) >> 8;
      };
      out[x] = (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return graph;
}

}  // namespace
}  // namespace kit

int LoadGraphFile(const char* path, int reverse) {
  if (!path || !*path) return -1;
  if (kit::IsMovieFile(path)) return kit::LoadMovieGraph(path);
  auto graph = kit::DecodePicture(path);
  if (!graph) return -1;
  if (reverse) {
    for (int y = 0; y < graph->surface.height; ++y)
      std::reverse(graph->surface.Row(y), graph->surface.Row(y) + graph->surface.width);
  }
  return kit::AddGraph(std::move(graph));
}

// A blend picture is a greyscale mask: each pixel's grey level g becomes
// white with alpha g (premultiplied: g in every channel). Transparent parts
// count as black.
int LoadBlendGraphFile(const char* path) {
  if (!path || !*path) return -1;
  auto graph = kit::DecodePicture(path);
  if (!graph) return -1;
  for (auto& p : graph->surface.pixels) {
    const std::uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    const std::uint32_t grey = (r * 77 + g * 151 + b * 28 + 128) >> 8;
    p = grey * 0x01010101u;
  }
  graph->hasAlpha = true;
  graph->isBlendGraph = true;
  return kit::AddGraph(std::move(graph));
}

// Writes the back screen's rectangle (x2, y2 exclusive, cut to the screen)
// as an RGBA PNG. `compression` is not used (the encoder's default level).
int SaveScreenRectToPng(int x1, int y1, int x2, int y2, const char* path, int /*compression*/) {
  if (!path || !*path) return -1;
  const kit::Surface& back = kit::BackScreen();
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, back.width), y2 = std::min(y2, back.height);
  if (x2 <= x1 || y2 <= y1) {
    kit::Log("SaveScreenRectToPng: empty rectangle");
    return -1;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, x2 - x1, y2 - y1, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return -1;
  SDL_LockSurface(out);
  for (int y = y1; y < y2; ++y) {
    const std::uint32_t* in = back.Row(y) + x1;
    auto* row = static_cast<std::uint8_t*>(out->pixels) + static_cast<std::size_t>(y - y1) * out->pitch;
    for (int x = 0; x < x2 - x1; ++x) {
      const std::uint32_t p = in[x], a = p >> 24;
      auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
      row[4 * x + 0] = static_cast<std::uint8_t>(un((p >> 16) & 255));
      row[4 * x + 1] = static_cast<std::uint8_t>(un((p >> 8) & 255));
      row[4 * x + 2] = static_cast<std::uint8_t>(un(p & 255));
      row[4 * x + 3] = static_cast<std::uint8_t>(a);
    }
  }
  SDL_UnlockSurface(out);
  const std::string file = core::SjisToUtf8(path);
  const int rc = IMG_SavePNG(out, file.c_str());
  SDL_FreeSurface(out);
  if (rc != 0) {
    kit::Log("SaveScreenRectToPng: cannot write " + file + ": " + IMG_GetError());
    return -1;
  }
  return 0;
}
