// Draw targets, derived graphs, the blur, picture files, and thread-count
// independence.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "draw_fixture.h"
#include "media_fixtures.h"
#include "read_counter.h"

namespace kitdraw_test {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("kit_draw_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The back screen 8 x 4, red on its left half and green on its right.
void StartTwoColours() {
  kit::EndGraphics();
  kit::StartGraphics(8, 4);
  SetBlendMode(0, 0);
  DrawFilledRectangle(0, 0, 4, 4, GetColorValue(250, 20, 30));
  DrawFilledRectangle(4, 0, 8, 4, GetColorValue(5, 200, 100));
}

// A JPEG file of one colour (40, 120, 200).
bool WriteFlatJpeg(const std::string& path, int width, int height) {
  SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 40, 120, 200));
  const bool ok = IMG_SaveJPG(flat, path.c_str(), 95) == 0;
  SDL_FreeSurface(flat);
  return ok;
}

// An uncompressed RGB TIFF of the given size and pixels (3 bytes each).
std::string UncompressedTiff(unsigned width, unsigned height, const std::string& rgb) {
  std::string tif("II*\0\x08\0\0\0", 8);
  auto put16 = [&](unsigned v) { tif += static_cast<char>(v & 255), tif += static_cast<char>(v >> 8); };
  auto put32 = [&](unsigned v) { put16(v & 0xFFFF), put16(v >> 16); };
  const unsigned entries[][4] = {{256, 3, 1, width}, {257, 3, 1, height},  {258, 3, 3, 122},
                                 {259, 3, 1, 1},     {262, 3, 1, 2},       {273, 4, 1, 128},
                                 {277, 3, 1, 3},     {278, 3, 1, height},  {279, 4, 1, static_cast<unsigned>(rgb.size())}};
  put16(9);
  for (const auto& e : entries) put16(e[0]), put16(e[1]), put32(e[2]), put32(e[3]);
  put32(0);
  put16(8), put16(8), put16(8);
  return tif + rgb;
}

// A PNG of one colour.
bool WriteFlatPng(const std::string& path, int width, int height) {
  SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 40, 120, 200));
  const bool ok = IMG_SavePNG(flat, path.c_str()) == 0;
  SDL_FreeSurface(flat);
  return ok;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(DrawTest, DrawTargetsAndDerivedGraphs) {
  const int target = CreateDrawTargetGraph(6, 4, 1);
  ASSERT_GT(target, 0);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphDimensions(target, &w, &h), 0);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(CreateDrawTargetGraph(0, 4, 1), -1);
  EXPECT_EQ(CreateDrawTargetGraph(100000, 100000, 1), -1);

  ASSERT_EQ(SetDrawTarget(target), 0);
  EXPECT_EQ(&kit::CurrentTarget(), &kit::GetGraph(target)->surface);
  SetBlendMode(0, 0);
  DrawFilledRectangle(0, 0, 100, 100, GetColorValue(9, 9, 9));  // clip follows the target
  ASSERT_EQ(ClearDrawTarget(0), 0);
  for (auto p : kit::GetGraph(target)->surface.pixels) ASSERT_EQ(p, 0u);  // transparent black
  DrawFilledRectangle(2, 1, 4, 3, GetColorValue(255, 0, 0));
  ASSERT_EQ(SetDrawTarget(kBackScreen), 0);

  // Drawn with transparency, only the filled part shows.
  FillBack(0xFF0000FF);
  DrawGraphStretched(0, 0, 6, 4, target, 1);
  EXPECT_EQ(At(2, 1), 0xFFFF0000u);
  EXPECT_EQ(At(0, 0), 0xFF0000FFu);

  // A derived graph copies its rectangle and outlives the target; parts
  // outside the source stay transparent.
  const int derived = CreateDerivedGraph(3, 2, 4, 2, target);
  ASSERT_GT(derived, 0);
  ASSERT_EQ(SetDrawTarget(target), 0);
  ASSERT_EQ(DeleteKitHandle(target, 0), 0);
  EXPECT_EQ(&kit::CurrentTarget(), &kit::BackScreen());  // deleting the target falls back
  EXPECT_EQ(SetDrawTarget(target), -1);
  const auto& d = kit::GetGraph(derived)->surface;
  ASSERT_EQ(d.width, 4);
  EXPECT_EQ(d.pixels[0], 0xFFFF0000u);  // (3, 2)
  EXPECT_EQ(d.pixels[1], 0u);           // (4, 2)
  EXPECT_EQ(d.pixels[3], 0u);           // (6, 2): outside
  EXPECT_EQ(CreateDerivedGraph(0, 0, 0, 1, derived), -1);

  // Only draw targets can be drawn into; the back screen clears to black.
  EXPECT_EQ(SetDrawTarget(derived), -1);
  ClearDrawTarget(0);
  EXPECT_EQ(At(2, 1), 0xFF000000u);
}

TEST_F(DrawTest, GaussianBlur) {
  // A uniform picture stays exactly the same.
  const int flat = MakeSolidGraph(9, 9, 0xFF336699);
  ASSERT_EQ(FilterGraphToGraph(flat, flat, 1, 16, 1000), 0);
  for (auto p : kit::GetGraph(flat)->surface.pixels) ASSERT_EQ(p, 0xFF336699u);

  // An impulse spreads symmetrically, peak and sum as the kernel says.
  std::vector<std::uint32_t> impulse(41 * 41, 0);
  impulse[20 * 41 + 20] = 0xFFFFFFFF;
  const int src = MakeGraph(41, 41, impulse);
  const int dst = MakeSolidGraph(41, 41, 0);
  ASSERT_EQ(FilterGraphToGraph(src, dst, 1, 8, 1000), 0);  // sigma 2
  const auto& out = kit::GetGraph(dst)->surface;
  auto alpha = [&](int x, int y) { return static_cast<int>(Chan(out.Row(y)[x], 3)); };
  const double centre = 1 / (2 * M_PI * 4.0);  // 2-D Gaussian peak, sigma 2
  EXPECT_NEAR(alpha(20, 20), 255 * centre, 2);
  EXPECT_EQ(alpha(17, 20), alpha(23, 20));
  EXPECT_EQ(alpha(20, 17), alpha(17, 20));
  EXPECT_EQ(alpha(0, 0), 0);
  // A vertical line spreads sideways as the 1-D kernel, the same on every row.
  std::vector<std::uint32_t> line(41 * 9, 0);
  for (int y = 0; y < 9; ++y) line[y * 41 + 20] = 0xFFFFFFFF;
  const int lineGraph = MakeGraph(41, 9, line);
  ASSERT_EQ(FilterGraphToGraph(lineGraph, lineGraph, 1, 8, 1000), 0);
  const auto& spread = kit::GetGraph(lineGraph)->surface;
  double norm = 0;
  for (int i = -6; i <= 6; ++i) norm += std::exp(-i * i / 8.0);
  for (int y = 0; y < 9; ++y)
    for (int i = -8; i <= 8; ++i)
      EXPECT_NEAR(static_cast<double>(Chan(spread.Row(y)[20 + i], 1)), 255 * std::exp(-i * i / 8.0) / norm, 1)
          << i << "," << y;
  // Blurring in place gives the same pixels as blurring into another graph.
  ASSERT_EQ(FilterGraphToGraph(src, src, 1, 8, 1000), 0);
  EXPECT_EQ(kit::GetGraph(src)->surface.pixels, out.pixels);

  EXPECT_EQ(FilterGraphToGraph(src, dst, 2, 8, 1000), -1);      // unknown filter
  EXPECT_EQ(FilterGraphToGraph(src, flat, 1, 8, 1000), -1);     // sizes differ
  EXPECT_EQ(FilterGraphToGraph(src, 12345, 1, 8, 1000), -1);
}

TEST_F(DrawTest, PictureFilesRoundTripAndDamagedFilesFail) {
  TempDir dir;
  StartTwoColours();
  const std::string png = dir.File("shot.png");
  ASSERT_EQ(SaveScreenRectToPng(2, 1, 100, 3, png.c_str(), -1), 0);  // cut to the screen

  const int g = LoadGraphFile(png.c_str(), 0);
  ASSERT_GT(g, 0);
  int w = 0, h = 0;
  GetGraphDimensions(g, &w, &h);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 2);
  const auto& s = kit::GetGraph(g)->surface;
  EXPECT_EQ(s.pixels[0], 0xFFFA141Eu);
  EXPECT_EQ(s.pixels[5], 0xFF05C864u);
  const int mirrored = LoadGraphFile(png.c_str(), 1);
  EXPECT_EQ(kit::GetGraph(mirrored)->surface.pixels[0], 0xFF05C864u);

  // A blend picture turns grey levels into white with that alpha.
  const int blend = LoadBlendGraphFile(png.c_str());
  ASSERT_GT(blend, 0);
  const std::uint32_t grey = (250 * 77 + 20 * 151 + 30 * 28 + 128) >> 8;
  EXPECT_EQ(kit::GetGraph(blend)->surface.pixels[0], grey * 0x01010101u);

  // JPEG pictures load opaque.
  const std::string jpg = dir.File("flat.jpg");
  ASSERT_TRUE(WriteFlatJpeg(jpg, 16, 16));
  const int photo = LoadGraphFile(jpg.c_str(), 0);
  ASSERT_GT(photo, 0);
  EXPECT_FALSE(kit::GetGraph(photo)->hasAlpha);
  const std::uint32_t p = kit::GetGraph(photo)->surface.pixels[8 * 16 + 8];
  EXPECT_EQ(Chan(p, 3), 255u);
  EXPECT_NEAR(static_cast<int>(Chan(p, 2)), 40, 3);
  EXPECT_NEAR(static_cast<int>(Chan(p, 0)), 200, 3);

  // An uncompressed 2 x 1 RGB TIFF.
  std::ofstream(dir.File("two.tif"), std::ios::binary) << UncompressedTiff(2, 1, std::string("\xFF\x00\x00\x00\x80\xFF", 6));
  const int tiff = LoadGraphFile(dir.File("two.tif").c_str(), 0);
  ASSERT_GT(tiff, 0);
  EXPECT_EQ(kit::GetGraph(tiff)->surface.pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF0080FFu}));

  // Damaged, empty and missing files give -1, as do whole pictures of kinds
  // content does not have (SDL_image would read these two).
  const std::string bytes = ReadBytes(png);
  const std::string cut = dir.File("cut.png"), junk = dir.File("junk.jpg"), empty = dir.File("empty.png");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(junk, std::ios::binary) << "\xFF\xD8\xFF\xE0 this is not really a picture";
  std::ofstream(empty, std::ios::binary) << "";
  const std::string svg = dir.File("drawn.png"), bmp = dir.File("plain.png");
  std::ofstream(svg, std::ios::binary)
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>";
  {
    SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_EQ(SDL_SaveBMP(plain, bmp.c_str()), 0);
    SDL_FreeSurface(plain);
  }
  for (const std::string& bad : {cut, junk, empty, dir.File("missing.png"), svg, bmp}) {
    EXPECT_EQ(LoadGraphFile(bad.c_str(), 0), -1) << bad;
    EXPECT_EQ(LoadBlendGraphFile(bad.c_str()), -1) << bad;
  }
  EXPECT_EQ(SaveScreenRectToPng(8, 0, 9, 4, dir.File("none.png").c_str(), -1), -1);
  EXPECT_EQ(SaveScreenRectToPng(0, 0, 4, 4, dir.File("no/such/dir.png").c_str(), -1), -1);
}

// A picture file is read whole only up to the file layer's bound, and a
// picture is decoded only up to the kit's bound a side and, for a JPEG, the
// kit's bound of scans. A file or a picture just beyond either is refused as
// any picture that fails (-1) by every way a picture is loaded, before
// anything of the file is read or, for the picture, before it is decoded (a
// PNG stating 16384 x 16384 in a few bytes, or a JPEG whose scans beyond the
// bound end in one the decoder refuses, never reaches the decoder); one at
// the bound loads. A caller's bound (a slot's thumbnail) refuses a picture
// beyond it the same way, and never lets through one beyond the kit's; it
// loads pictures only.
TEST_F(DrawTest, PicturesBeyondTheBoundsAreRefusedBeforeTheyAreReadOrDecoded) {
  TempDir dir;
  struct Way {
    const char* name;
    std::function<int(const char*)> load;
  } ways[] = {
      {"at once", [](const char* p) { return LoadGraphFile(p, 0); }},
      {"mirrored", [](const char* p) { return LoadGraphFile(p, 1); }},
      {"put off",
       [](const char* p) {
         SetGraphDecodeDeferred(1);
         const int graph = LoadGraphFile(p, 0);
         SetGraphDecodeDeferred(0);
         return graph;
       }},
      {"blend", [](const char* p) { return LoadBlendGraphFile(p); }},
      {"within a larger bound", [](const char* p) { return LoadGraphFileWithin(p, 1 << 30, 1 << 30); }},
  };
  std::vector<std::string> log;
  core::SetLogObserver([&log](const std::string& line) { log.push_back(line); });

  // The file's size: a small PNG followed by zeros (the file is sparse).
  const std::string small = dir.File("small.png");
  ASSERT_TRUE(WriteFlatPng(small, 4, 2));
  const std::string atBound = dir.File("at.png"), beyond = dir.File("beyond.png");
  for (const std::string& file : {atBound, beyond}) fs::copy_file(small, file);
  fs::resize_file(atBound, kMaxWholeFileBytes);
  fs::resize_file(beyond, kMaxWholeFileBytes + 1);
  {
    testsupport::CountedReads reads;
    const int graph = LoadGraphFile(atBound.c_str(), 0);
    EXPECT_GT(graph, 0);
    EXPECT_EQ(reads.bytes(), kMaxWholeFileBytes);
    DeleteKitHandle(graph, 0);
  }
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    testsupport::CountedReads reads;
    EXPECT_EQ(way.load(beyond.c_str()), -1);
    EXPECT_EQ(reads.bytes(), 0u);
  }

  // The picture's size, as each kind states it.
  constexpr int kSide = kMaxPictureSide;
  auto tiff = [](int w, int h) { return UncompressedTiff(w, h, std::string(std::size_t(w) * h * 3, '\x80')); };
  struct Picture {
    std::string name;
    int width, height;
    std::function<bool(const std::string&)> write;
    int scans = 1;
  };
  std::vector<Picture> pictures;
  for (auto [w, h] : {std::pair{kSide, 1}, {kSide + 1, 1}, {1, kSide + 1}}) {
    pictures.push_back({"png", w, h, [w, h](const std::string& f) { return WriteFlatPng(f, w, h); }});
    pictures.push_back({"tif", w, h, [&tiff, w, h](const std::string& f) {
                          return bool(std::ofstream(f, std::ios::binary) << tiff(w, h));
                        }});
  }
  for (auto [w, h] : {std::pair{kSide, 8}, {kSide + 1, 8}, {8, kSide + 1}})
    pictures.push_back({"jpg", w, h, [w, h](const std::string& f) { return WriteFlatJpeg(f, w, h); }});
  pictures.push_back({"png", 16384, 16384, [](const std::string& f) {
                        return media_fixtures::WriteBytes(f, media_fixtures::MakePngStatingSize(16384, 16384));
                      }});
  // The scans of a progressive JPEG: libjpeg's ten, the bound, and beyond it
  // (its last scan repeated, as a file of a few kilobytes can have it
  // thousands of times).
  for (int scans : {10, kMaxJpegScans, kMaxJpegScans + 1, 20000}) {
    pictures.push_back({"jpg", 64, 32, [scans](const std::string& f) {
                          using namespace media_fixtures;
                          // Beyond the bound, the last scan is one the decoder refuses.
                          return WriteBytes(f, scans <= kMaxJpegScans
                                                   ? MakeProgressiveJpeg(64, 32, 0x2878C8, scans)
                                                   : WithUndecodableLastScan(MakeProgressiveJpeg(64, 32, 0x2878C8, scans - 1)));
                        },
                        scans});
  }
  for (const Picture& picture : pictures) {
    const std::string size = std::to_string(picture.width) + " x " + std::to_string(picture.height);
    const std::string file = dir.File(size + ", " + std::to_string(picture.scans) + " scans." + picture.name);
    ASSERT_TRUE(picture.write(file)) << file;
    const bool sized = picture.width <= kSide && picture.height <= kSide;
    const bool fits = sized && picture.scans <= kMaxJpegScans;
    const std::string refusal = sized ? "more than " + std::to_string(kMaxJpegScans) + " scans" : size + " pixels";
    for (const Way& way : ways) {
      SCOPED_TRACE(file + ", " + way.name);
      log.clear();
      const int graph = way.load(file.c_str());
      auto logged = [&log](const std::string& text) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
      };
      if (fits) {
        ASSERT_GT(graph, 0);
        int w = 0, h = 0;
        GetGraphDimensions(graph, &w, &h);
        EXPECT_EQ(w, picture.width);
        EXPECT_EQ(h, picture.height);
        DeleteKitHandle(graph, 0);
      } else {
        EXPECT_EQ(graph, -1);
        EXPECT_TRUE(logged(refusal)) << "no refusal in the log";
        EXPECT_FALSE(logged("cannot decode")) << "it went to the decoder";
      }
    }
  }

  // A caller's bound of 1920 x 1080: a picture one pixel wider or higher
  // (a PNG that only states its size) is refused before it is decoded.
  for (auto [w, h] : {std::pair{1920, 1080}, {960, 540}, {1921, 1080}, {1920, 1081}}) {
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    SCOPED_TRACE(size);
    const std::string file = dir.File("thumbnail " + size + ".png");
    const bool fits = w <= 1920 && h <= 1080;
    ASSERT_TRUE(fits ? WriteFlatPng(file, w, h)
                     : media_fixtures::WriteBytes(file, media_fixtures::MakePngStatingSize(w, h)));
    log.clear();
    const int graph = LoadGraphFileWithin(file.c_str(), 1920, 1080);
    auto logged = [&log](const std::string& text) {
      return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    if (fits) {
      ASSERT_GT(graph, 0);
      int gw = 0, gh = 0;
      GetGraphDimensions(graph, &gw, &gh);
      EXPECT_EQ(gw, w);
      EXPECT_EQ(gh, h);
      DeleteKitHandle(graph, 0);
    } else {
      EXPECT_EQ(graph, -1);
      EXPECT_TRUE(logged(size + " pixels")) << "no refusal in the log";
      EXPECT_FALSE(logged("cannot decode")) << "it went to the decoder";
    }
  }
  // A file named as a movie is no picture: it is not read.
  const std::string movie = dir.File("thumbnail.mp4");
  fs::copy_file(small, movie);
  {
    testsupport::CountedReads reads;
    EXPECT_EQ(LoadGraphFileWithin(movie.c_str(), 1920, 1080), -1);
    EXPECT_EQ(reads.bytes(), 0u);
  }
  core::SetLogObserver(nullptr);
}

// With decoding put off, a picture is read and sized at once and decoded when
// first used: the same pixels, the same failures for files that cannot be
// read, and a picture that does not decode draws nothing.
TEST_F(DrawTest, DeferredDecodingGivesTheSamePicturesWhenUsed) {
  TempDir dir;
  StartTwoColours();
  const std::string png = dir.File("shot.png"), jpg = dir.File("shot.jpg");
  ASSERT_EQ(SaveScreenRectToPng(1, 1, 8, 3, png.c_str(), -1), 0);
  ASSERT_TRUE(WriteFlatJpeg(jpg, 24, 10));
  const std::string cut = dir.File("cut.png");
  std::ofstream(cut, std::ios::binary) << ReadBytes(png).substr(0, 40);

  const int nowPng = LoadGraphFile(png.c_str(), 0), nowJpg = LoadGraphFile(jpg.c_str(), 0);
  ASSERT_EQ(SetGraphDecodeDeferred(1), 0);
  const int laterPng = LoadGraphFile(png.c_str(), 0), laterJpg = LoadGraphFile(jpg.c_str(), 0);
  const int damaged = LoadGraphFile(cut.c_str(), 0);
  EXPECT_EQ(LoadGraphFile(dir.File("missing.png").c_str(), 0), -1);
  ASSERT_EQ(SetGraphDecodeDeferred(0), 0);
  EXPECT_EQ(LoadGraphFile(cut.c_str(), 0), -1);

  struct Case {
    int now, later, width, height;
  };
  for (const Case& c : {Case{nowPng, laterPng, 7, 2}, Case{nowJpg, laterJpg, 24, 10}}) {
    ASSERT_GT(c.later, 0);
    int w = 0, h = 0;
    ASSERT_EQ(GetGraphDimensions(c.later, &w, &h), 0);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    const auto later = kit::GetGraph(c.later);
    EXPECT_EQ(later->surface.pixels, kit::GetGraph(c.now)->surface.pixels);
    EXPECT_EQ(later->hasAlpha, kit::GetGraph(c.now)->hasAlpha);
  }

  // The damaged one is sized from its header and draws nothing.
  ASSERT_GT(damaged, 0);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphDimensions(damaged, &w, &h), 0);
  EXPECT_EQ(w, 7);
  FillBack(0xFF0000FF);
  DrawGraphStretched(0, 0, 8, 4, damaged, 0);
  EXPECT_EQ(At(3, 2), 0xFF0000FFu);
  ASSERT_EQ(GetGraphDimensions(damaged, &w, &h), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(DeleteKitHandle(damaged, 0), 0);
}

// A put-off picture blurred into itself stays undecoded until it is used,
// and then has the pixels of the same picture decoded at once and blurred as
// many times. One that does not decode still draws nothing.
TEST_F(DrawTest, PutOffBlursGiveTheSamePixelsWhenUsed) {
  TempDir dir;
  StartTwoColours();
  const std::string png = dir.File("edge.png"), cut = dir.File("cut.png");
  ASSERT_EQ(SaveScreenRectToPng(0, 0, 8, 4, png.c_str(), -1), 0);
  std::ofstream(cut, std::ios::binary) << ReadBytes(png).substr(0, 40);
  const std::vector<std::uint32_t> sharp = kit::GetGraph(LoadGraphFile(png.c_str(), 0))->surface.pixels;
  for (int blurs : {1, 2}) {
    const int now = LoadGraphFile(png.c_str(), 0);
    ASSERT_EQ(SetGraphDecodeDeferred(1), 0);
    const int later = LoadGraphFile(png.c_str(), 0);
    ASSERT_EQ(SetGraphDecodeDeferred(0), 0);
    for (int i = 0; i < blurs; ++i) {
      ASSERT_EQ(FilterGraphToGraph(now, now, 1, 8, 1000), 0);
      ASSERT_EQ(FilterGraphToGraph(later, later, 1, 8, 1000), 0);
    }
    EXPECT_TRUE(kit::PeekGraph(later)->pendingFile) << blurs;
    EXPECT_NE(kit::GetGraph(now)->surface.pixels, sharp) << blurs;
    EXPECT_EQ(kit::GetGraph(later)->surface.pixels, kit::GetGraph(now)->surface.pixels) << blurs;
  }
  ASSERT_EQ(SetGraphDecodeDeferred(1), 0);
  const int damaged = LoadGraphFile(cut.c_str(), 0);
  ASSERT_EQ(SetGraphDecodeDeferred(0), 0);
  ASSERT_GT(damaged, 0);
  EXPECT_EQ(FilterGraphToGraph(damaged, damaged, 1, 8, 1000), 0);
  FillBack(0xFF0000FF);
  DrawGraphStretched(0, 0, 8, 4, damaged, 0);
  EXPECT_EQ(At(3, 2), 0xFF0000FFu);
}

// Put off, a JPEG is sized by the frame the decoder reads, before it is
// decoded: segments ahead of it are passed by their lengths (an Exif segment
// holding a thumbnail's frame), and a stuffed zero (FF 00) where a marker
// belongs is passed over as the decoder passes it. Here the decoder, past the
// FF 00, reads an APP1 segment that hides a 32 x 32 frame; a reader taking
// the zero for a marker with a length lands on that frame instead.
TEST_F(DrawTest, PutOffJpegsAreSizedByTheFrameTheDecoderReads) {
  TempDir dir;
  const std::string flat = dir.File("flat.jpg");
  ASSERT_TRUE(WriteFlatJpeg(flat, 24, 10));
  const std::string jpeg = ReadBytes(flat);
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  const std::string frame32("\xFF\xC0\x00\x11\x08\x00\x20\x00\x20\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
  auto afterStart = [&](const std::string& segments) { return jpeg.substr(0, 2) + segments + jpeg.substr(2); };

  std::string exif = std::string("Exif\0\0", 6) + "\xFF\xD8" + frame32;
  exif = "\xFF\xE1" + std::string{static_cast<char>(0), static_cast<char>(exif.size() + 2)} + exif;
  // The decoder's view: FF 00 skipped, 00 05 skipped, then APP1 with the
  // length 00 FF over the frame and a comment up to the file's own segments.
  std::string stuffed("\xFF\x00\x00\x05\xFF\xE1\x00", 7);
  stuffed += frame32 + std::string("\xFF\xFE\x00\xE9", 4) + std::string(0xE9 - 2, ' ');

  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"plain", jpeg}, Case{"exif", afterStart(exif)}, Case{"stuffed", afterStart(stuffed)}}) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".jpg");
    std::ofstream(file, std::ios::binary) << c.bytes;
    const int now = LoadGraphFile(file.c_str(), 0);
    ASSERT_GT(now, 0);
    ASSERT_EQ(SetGraphDecodeDeferred(1), 0);
    const int later = LoadGraphFile(file.c_str(), 0);
    ASSERT_EQ(SetGraphDecodeDeferred(0), 0);
    ASSERT_GT(later, 0);
    int w = 0, h = 0;
    ASSERT_EQ(GetGraphDimensions(later, &w, &h), 0);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(kit::GetGraph(later)->surface.width, 24);
    EXPECT_EQ(kit::GetGraph(now)->surface.width, 24);
    DeleteKitHandle(now, 0);
    DeleteKitHandle(later, 0);
  }
}

// A movie graph's frame source refreshes the picture before each drawing.
class CountingFrames : public kit::FrameSource {
 public:
  void Update(kit::Surface& target) override {
    ++updates;
    if (target.width != 2) target.Resize(2, 2);
    std::fill(target.pixels.begin(), target.pixels.end(), Argb(255, 0, updates * 10, 0));
  }
  int updates = 0;
};

TEST_F(DrawTest, MovieFramesAndDrawingOntoItself) {
  auto movie = std::make_shared<kit::Graph>();
  auto frames = std::make_shared<CountingFrames>();
  movie->frames = frames;
  const int handle = kit::AddGraph(movie);
  SetBlendMode(0, 0);
  DrawGraphStretched(0, 0, 4, 4, handle, 0);
  DrawGraphStretched(0, 0, 4, 4, handle, 0);
  EXPECT_EQ(frames->updates, 2);
  EXPECT_EQ(At(3, 3), Argb(255, 0, 20, 0));

  // A target drawn onto itself reads its pixels as they were before.
  Start(64, 64);
  const int target = CreateDrawTargetGraph(64, 64, 0);
  SetDrawTarget(target);
  for (int y = 0; y < 64; ++y) DrawFilledRectangle(0, y, 64, y + 1, GetColorValue(y * 4, 0, 0));
  auto before = kit::GetGraph(target)->surface.pixels;
  kit::CurrentDrawState().samplingMode = 0;
  DrawGraphStretched(0, 64, 64, 0, target, 0);  // upside down
  const auto& after = kit::GetGraph(target)->surface.pixels;
  for (int y = 0; y < 64; ++y) ASSERT_EQ(after[y * 64 + 5], before[(63 - y) * 64 + 5]) << y;
}

// One busy frame: every kind of drawing, composed with 1, 3 and 8 threads.
std::vector<std::uint32_t> ComposeBusyFrame(int threads) {
  kit::draw::SetThreadCount(threads);
  kit::EndGraphics();
  kit::StartGraphics(640, 400);
  std::mt19937 rng(7);
  std::vector<std::uint32_t> pixels(300 * 200);
  for (auto& p : pixels) {
    const std::uint32_t a = rng() & 255, r = rng() % (a + 1), g = rng() % (a + 1), b = rng() % (a + 1);
    p = Argb(a, r, g, b);
  }
  const int picture = MakeGraph(300, 200, pixels);
  std::vector<std::uint8_t> mask(333 * 50);
  for (auto& m : mask) m = rng() & 255;
  kit::CurrentDrawState().samplingMode = 1;
  SetBlendMode(0, 0);
  DrawGraphStretched(-7, -3, 651, 413, picture, 0);
  SetBlendMode(1, 122);
  SetDrawBrightness(200, 150, 100);
  DrawGraphStretched(13, 29, 601, 377, picture, 1);
  SetBlendMode(2, 180);
  DrawGraphRotated(320, 200, 150, 100, 1.7, 0.61, picture, 1, 1, 0);
  SetDrawBrightness(255, 255, 255);
  SetBlendMode(3, 90);
  DrawGraphStretched(600, 390, 20, 10, picture, 1);
  SetBlendMode(1, 200);
  DrawGraphCircleGauge(320, 200, 71.3, picture, 12.9);
  kit::DrawCoverageMask(mask.data(), 333, 333, 50, 100, 300, 0x80FF20);
  DrawCircleShape(320, 200, 180, GetColorValue(20, 40, 60), 0, 9);
  const int copy = CreateDerivedGraph(0, 0, 640, 400, picture);
  const int target = CreateDrawTargetGraph(640, 400, 1);
  SetDrawTarget(target);
  SetBlendMode(0, 0);
  DrawGraphStretched(0, 0, 640, 400, copy, 1);
  FilterGraphToGraph(target, target, 1, 16, 1000);
  SetDrawTarget(kBackScreen);
  SetBlendMode(1, 128);
  DrawGraphStretched(0, 0, 640, 400, target, 1);
  return kit::BackScreen().pixels;
}

TEST_F(DrawTest, ThreadCountDoesNotChangePixels) {
  const auto one = ComposeBusyFrame(1);
  EXPECT_EQ(ComposeBusyFrame(3), one);
  EXPECT_EQ(ComposeBusyFrame(8), one);
  EXPECT_EQ(kit::draw::ThreadCount(), 8);
}

}  // namespace
}  // namespace kitdraw_test
