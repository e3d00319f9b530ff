// Picture files loaded at once and with decoding put off, as a saved game is
// restored: put off, LoadGraphFile takes a PNG's or JPEG's size from its
// header and decodes the pixels when the picture is first used. The two
// loads must agree: a picture that loads at once has, put off, the same size
// before and after it is decoded and the same pixels; one that does not is
// refused, or put off an empty picture once used. Loaded within a bound of
// the caller's, as a slot's thumbnail is, a picture that loads is one that
// loads at once and fits the bound, with the same pixels. A disagreement
// traps.
//
// The decoders make their pictures with SDL's allocator, which here refuses
// more than 4 MB at once (a million pixels): an input of a few bytes that
// states a huge picture then costs a failed decode, not a huge one.
//
// Every input is loaded: the loader itself passes only PNG, JPEG and TIFF
// files to SDL_image, whose readers of other kinds are not made for damaged
// files.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "input_file.h"
#include "content/file_access.h"
#include "core/log.h"
#include "kit/kit.h"
#include "surface.h"

namespace {

constexpr std::size_t kMaxAllocation = 4u << 20;

void* CappedMalloc(std::size_t bytes) { return bytes > kMaxAllocation ? nullptr : std::malloc(bytes); }
void* CappedCalloc(std::size_t count, std::size_t bytes) {
  return count != 0 && bytes > kMaxAllocation / count ? nullptr : std::calloc(count, bytes);
}
void* CappedRealloc(void* p, std::size_t bytes) { return bytes > kMaxAllocation ? nullptr : std::realloc(p, bytes); }

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SDL_SetMemoryFunctions(CappedMalloc, CappedCalloc, CappedRealloc, std::free);
  core::SetLogFileEnabled(false);
  // Plain files only: the archive layer would look for archives along the path.
  SetFileAccessFunctions(GetPlainFileAccessFunctions());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path;
  if (!fuzz_input::WriteInputFile("fuzz_picture", data, size, &path)) return 0;
  SetGraphDecodeDeferred(0);
  const int now = LoadGraphFile(path.c_str(), 0);
  SetGraphDecodeDeferred(1);
  const int later = LoadGraphFile(path.c_str(), 0);
  SetGraphDecodeDeferred(0);

  constexpr int kBound = 64;
  const int within = LoadGraphFileWithin(path.c_str(), kBound, kBound);

  int width = 0, height = 0, laterWidth = -1, laterHeight = -1;
  if (now > 0) {
    Check(later > 0);
    Check(GetGraphDimensions(now, &width, &height) == 0);
  }
  if (within > 0) {
    Check(now > 0 && width <= kBound && height <= kBound);
    Check(kit::GetGraph(within)->surface.pixels == kit::GetGraph(now)->surface.pixels);
    DeleteKitHandle(within, 0);
  }
  if (later > 0) {
    // The size known before decoding, then the decoded one.
    Check(GetGraphDimensions(later, &laterWidth, &laterHeight) == 0);
    if (now > 0) Check(laterWidth == width && laterHeight == height);
    const auto decoded = kit::GetGraph(later);
    Check(decoded != nullptr && !decoded->pendingFile);
    Check(decoded->surface.width == width && decoded->surface.height == height);
    if (now > 0) Check(decoded->surface.pixels == kit::GetGraph(now)->surface.pixels);
    DeleteKitHandle(later, 0);
  }
  if (now > 0) DeleteKitHandle(now, 0);
  return 0;
}
