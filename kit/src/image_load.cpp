// Pictures in and out: LoadGraphFile and LoadBlendGraphFile decode PNG, JPEG
// and TIFF files read through the content layer; SaveScreenRectToPng writes
// part of the back screen as a PNG file.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "core/file_write.h"
#include "core/log.h"
#include "content_read.h"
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

bool g_deferred = false;

// Reads a picture file; false (with a log line) when it cannot be read or is empty.
bool ReadPictureFile(const char* path, std::vector<std::uint8_t>& bytes) {
  if (!ReadContentFile(path, bytes)) {
    Log("LoadGraphFile: cannot read " + core::SjisToUtf8(path));
    return false;
  }
  if (bytes.empty()) {
    Log("LoadGraphFile: empty file " + core::SjisToUtf8(path));
    return false;
  }
  return true;
}

std::uint32_t BigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// What a PNG's or JPEG's header states: the picture's size and, for a JPEG,
// how many scans follow (counted up to one beyond kMaxJpegScans).
struct StatedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int scans = 0;
};

// The size a JPEG states in its first start of frame and the scans that
// follow it up to the end of the image; false when no size comes before the
// first scan or the end.
bool JpegHeader(const std::vector<std::uint8_t>& b, StatedPicture* stated) {
  // Marker segments in order: a start of frame is SOF0..SOF15 but for the
  // table markers C4, C8 and CC. Every scan's coded data runs up to the next
  // marker; in it, and between segments, FF 00 is a stuffed zero and FF D0..D7
  // a restart, no marker: the decoder passes over them as over any byte
  // between segments, so the walk looks for the next FF.
  bool sized = false;
  std::size_t i = 2;
  while (i < b.size()) {
    const void* next = std::memchr(b.data() + i, 0xFF, b.size() - i);
    if (!next) break;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - b.data());
    while (i < b.size() && b[i] == 0xFF) ++i;
    if (i >= b.size()) break;
    const std::uint8_t marker = b[i++];
    if (marker == 0x00 || marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || i + 2 > b.size()) break;
    const std::size_t length = BigEndian(&b[i], 2);
    if (marker == 0xDA) {
      if (!sized) return false;
      // Scans beyond the bound need not be counted.
      if (++stated->scans > kMaxJpegScans) break;
    } else if (!sized && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 7 || i + 7 > b.size()) return false;
      stated->height = BigEndian(&b[i + 3], 2);
      stated->width = BigEndian(&b[i + 5], 2);
      sized = true;
    }
    if (length < 2) break;
    i += length;
  }
  return sized;
}

// What a PNG or JPEG file states in its header; false for other files and
// for headers that state no size.
bool PictureHeader(const std::vector<std::uint8_t>& b, StatedPicture* stated) {
  *stated = StatedPicture{};
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
    stated->width = BigEndian(&b[16], 4);
    stated->height = BigEndian(&b[20], 4);
    return true;
  }
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) return JpegHeader(b, stated);
  return false;
}

// The size a TIFF file states in its first directory (the one the decoder
// reads): its ImageWidth and ImageLength entries, each a byte, short or long
// value. False for other files and for directories that state none.
bool TiffHeaderSize(const std::vector<std::uint8_t>& b, std::uint32_t* width, std::uint32_t* height) {
  if (b.size() < 8) return false;
  const bool little = b[0] == 'I' && b[1] == 'I';
  if (!little && !(b[0] == 'M' && b[1] == 'M')) return false;
  auto get = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= static_cast<std::uint32_t>(b[at + k]) << (8 * (little ? k : bytes - 1 - k));
    return v;
  };
  if (get(2, 2) != 42) return false;
  const std::size_t directory = get(4, 4);
  if (directory > b.size() || b.size() - directory < 2) return false;
  const std::size_t entries = get(directory, 2);
  bool haveWidth = false, haveHeight = false;
  for (std::size_t n = 0; n < entries; ++n) {
    const std::size_t at = directory + 2 + 12 * n;
    if (at > b.size() || b.size() - at < 12) return false;
    const std::uint32_t tag = get(at, 2), type = get(at + 2, 2);
    if (tag != 256 && tag != 257) continue;
    const int bytes = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
    if (bytes == 0 || get(at + 4, 4) != 1) return false;
    const std::uint32_t value = get(at + 8, bytes);
    if (tag == 256 && !haveWidth) *width = value, haveWidth = true;
    if (tag == 257 && !haveHeight) *height = value, haveHeight = true;
  }
  return haveWidth && haveHeight;
}

// The widest and highest picture a load decodes: kMaxPictureSide a side, or
// a caller's smaller bound.
struct PictureBound {
  std::uint32_t width = kMaxPictureSide;
  std::uint32_t height = kMaxPictureSide;
};

bool FitsPictureBound(std::uint32_t width, std::uint32_t height, const PictureBound& bound) {
  return width >= 1 && height >= 1 && width <= bound.width && height <= bound.height;
}

// Whether the picture a file's header states may be decoded: false, with a
// log line, for a header that states no size, a size beyond the bound, or a
// JPEG of more than kMaxJpegScans scans. The decoder makes room for the whole
// picture before it reads a pixel, and passes over it once for every scan.
bool StatedPictureFits(const std::vector<std::uint8_t>& bytes, const std::string& name, const PictureBound& bound) {
  StatedPicture stated;
  if (!PictureHeader(bytes, &stated) && !TiffHeaderSize(bytes, &stated.width, &stated.height)) {
    Log("LoadGraphFile: no picture size in the header of " + name);
    return false;
  }
  if (!FitsPictureBound(stated.width, stated.height, bound)) {
    const std::string limit = bound.width == kMaxPictureSide && bound.height == kMaxPictureSide
                                  ? std::to_string(kMaxPictureSide) + " a side"
                                  : std::to_string(bound.width) + " x " + std::to_string(bound.height);
    Log("LoadGraphFile: " + name + " is a picture of " + std::to_string(stated.width) + " x " +
        std::to_string(stated.height) + " pixels, beyond the bound of " + limit + ": not decoded");
    return false;
  }
  if (stated.scans > kMaxJpegScans) {
    Log("LoadGraphFile: " + name + " is a JPEG of more than " + std::to_string(kMaxJpegScans) +
        " scans: not decoded");
    return false;
  }
  return true;
}

// Decodes a picture file's bytes into premultiplied ARGB; null when it cannot.
std::shared_ptr<Graph> DecodePictureBytes(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                          const PictureBound& bound = {}) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
  if (!rw) {
    Log("LoadGraphFile: cannot decode " + name + ": " + SDL_GetError());
    return nullptr;
  }
  // Only the kinds of picture content has go to a decoder: SDL_image's
  // readers of other kinds (SVG, XCF, ...) are not made for damaged files.
  const char* kind = IMG_isPNG(rw) ? "PNG" : IMG_isJPG(rw) ? "JPG" : IMG_isTIF(rw) ? "TIF" : nullptr;
  if (!kind) {
    SDL_RWclose(rw);
    Log("LoadGraphFile: not a PNG, JPEG or TIFF picture: " + name);
    return nullptr;
  }
  if (!StatedPictureFits(bytes, name, bound)) {
    SDL_RWclose(rw);
    return nullptr;
  }
  SDL_Surface* decoded = IMG_LoadTyped_RW(rw, 1, kind);
  if (!decoded) {
    Log("LoadGraphFile: cannot decode " + name + ": " + IMG_GetError());
    return nullptr;
  }
  const bool hasAlpha = decoded->format->Amask != 0 || SDL_HasColorKey(decoded) == SDL_TRUE;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!argb) {
    Log("LoadGraphFile: cannot convert " + name + ": " + SDL_GetError());
    return nullptr;
  }
  auto graph = std::make_shared<Graph>();
  graph->hasAlpha = hasAlpha;
  if (!FitsPictureBound(static_cast<std::uint32_t>(argb->w), static_cast<std::uint32_t>(argb->h), bound)) {
    Log("LoadGraphFile: unusable picture size in " + name);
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

// Reads and decodes a picture file; null when it cannot.
std::shared_ptr<Graph> DecodePicture(const char* path, const PictureBound& bound = {}) {
  std::vector<std::uint8_t> bytes;
  if (!ReadPictureFile(path, bytes)) return nullptr;
  return DecodePictureBytes(bytes, core::SjisToUtf8(path), bound);
}

}  // namespace

void DecodePendingPicture(Graph& graph) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (!graph.pendingFile) return;
  auto decoded = DecodePictureBytes(*graph.pendingFile, graph.pendingName);
  graph.pendingFile.reset();
  if (decoded) {
    graph.surface = std::move(decoded->surface);
    graph.hasAlpha = decoded->hasAlpha;
    MakePendingBlurs(graph);
  } else {
    graph.surface = Surface{};
  }
  graph.pendingBlurs.clear();
}

}  // namespace kit

int SetGraphDecodeDeferred(int deferred) {
  kit::g_deferred = deferred != 0;
  return 0;
}

int LoadGraphFile(const char* path, int reverse) {
  if (!path || !*path) return -1;
  if (kit::IsMovieFile(path)) return kit::LoadMovieGraph(path);
  if (kit::g_deferred && !reverse) {
    // The file is read now (a missing file still fails here); a picture
    // whose header states its size is decoded when it is first used.
    // A picture refused by its header is refused here, at once.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    if (!kit::ReadPictureFile(path, *bytes)) return -1;
    kit::StatedPicture stated;
    if (kit::PictureHeader(*bytes, &stated) && kit::FitsPictureBound(stated.width, stated.height, {}) &&
        stated.scans <= kMaxJpegScans) {
      auto graph = std::make_shared<kit::Graph>();
      graph->surface.width = static_cast<int>(stated.width);
      graph->surface.height = static_cast<int>(stated.height);
      graph->surface.stride = static_cast<int>(stated.width);
      graph->pendingName = core::SjisToUtf8(path);
      graph->pendingFile = std::move(bytes);
      return kit::AddGraph(std::move(graph));
    }
    auto graph = kit::DecodePictureBytes(*bytes, core::SjisToUtf8(path));
    return graph ? kit::AddGraph(std::move(graph)) : -1;
  }
  auto graph = kit::DecodePicture(path);
  if (!graph) return -1;
  if (reverse) {
    for (int y = 0; y < graph->surface.height; ++y)
      std::reverse(graph->surface.Row(y), graph->surface.Row(y) + graph->surface.width);
  }
  return kit::AddGraph(std::move(graph));
}

int LoadGraphFileWithin(const char* path, int maxWidth, int maxHeight) {
  if (!path || !*path) return -1;
  if (kit::IsMovieFile(path)) {
    kit::Log("LoadGraphFileWithin: a movie is no picture: " + core::SjisToUtf8(path));
    return -1;
  }
  kit::PictureBound bound;
  bound.width = static_cast<std::uint32_t>(std::clamp(maxWidth, 0, kMaxPictureSide));
  bound.height = static_cast<std::uint32_t>(std::clamp(maxHeight, 0, kMaxPictureSide));
  auto graph = kit::DecodePicture(path, bound);
  return graph ? kit::AddGraph(std::move(graph)) : -1;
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
  // Only a regular file is written: a pipe there would hold the program
  // until some program read it.
  std::FILE* stream = core::OpenFileStreamForWriting(file.c_str(), false);
  if (!stream) {
    SDL_FreeSurface(out);
    kit::Log("SaveScreenRectToPng: cannot write " + file + ": " + std::strerror(errno));
    return -1;
  }
  SDL_RWops* rw = SDL_RWFromFP(stream, SDL_TRUE);
  if (!rw) std::fclose(stream);
  const int rc = rw ? IMG_SavePNG_RW(out, rw, 1) : -1;
  SDL_FreeSurface(out);
  if (rc != 0) {
    kit::Log("SaveScreenRectToPng: cannot write " + file + ": " + (rw ? IMG_GetError() : SDL_GetError()));
    return -1;
  }
  return 0;
}
