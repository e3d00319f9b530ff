// The kit's pixel surfaces and graph objects, shared by the drawing, text,
// movie and presentation code.
//
// Pixels are 32-bit premultiplied ARGB in native byte order
// (pixman's PIXMAN_a8r8g8b8), rows `stride` pixels apart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

struct Surface {
  int width = 0;
  int height = 0;
  int stride = 0;                  // in pixels
  std::vector<std::uint32_t> pixels;

  void Resize(int w, int h) {
    width = w;
    height = h;
    stride = w;
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
  }
  std::uint32_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
  const std::uint32_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
};

// Something that produces a graph's pixels over time (a movie). The drawing
// code calls Update before it reads the graph's surface.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual void Update(Surface& target) = 0;
};

struct Graph {
  Surface surface;
  bool hasAlpha = true;
  bool isDrawTarget = false;
  bool isBlendGraph = false;       // greyscale blend picture
  std::shared_ptr<FrameSource> frames;   // set for movie graphs
  // A picture whose decoding was put off: its file bytes (the surface holds
  // only its size until GetGraph decodes it).
  std::shared_ptr<const std::vector<std::uint8_t>> pendingFile;
  std::string pendingName;
  // Blurs of such a picture into itself, put off with its decoding: their
  // standard deviations, in the order asked; made once it is decoded.
  std::vector<double> pendingBlurs;
};

// The back screen (the screen mode's size). Valid after InitLibrary.
Surface& BackScreen();
// Looks a graph up (null for an invalid handle); a picture whose decoding
// was put off is decoded first.
std::shared_ptr<Graph> GetGraph(int handle);
// Looks a graph up as it is, a put-off picture left undecoded.
std::shared_ptr<Graph> PeekGraph(int handle);
// Makes the blurs put off with a picture's decoding, once it is decoded.
void MakePendingBlurs(Graph& graph);
// Decodes a put-off picture into its graph (a picture that does not decode
// becomes an empty one, which draws nothing).
void DecodePendingPicture(Graph& graph);
// Registers a graph and returns its handle.
int AddGraph(std::shared_ptr<Graph> graph);
// The current draw target's surface (the back screen or a draw-target graph).
Surface& CurrentTarget();

// Draw state, as set by SetBlendMode, SetDrawBrightness, the clip area and
// SetDrawSamplingMode.
struct DrawState {
  int blendMode = 0;         // 0 none, 1 alpha, 2 add, 3 subtract
  int blendStrength = 255;
  int brightR = 255, brightG = 255, brightB = 255;
  int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;  // x2, y2 exclusive
  int samplingMode = 0;      // 0 nearest, 1 bilinear
};
DrawState& CurrentDrawState();

// Composites an 8-bit coverage mask (glyph run) of the given size with its
// top-left at (x, y) on the current target in a solid colour (0x00RRGGBB),
// under the current blend mode, strength, brightness and clip. Used by text.
void DrawCoverageMask(const std::uint8_t* mask, int maskStride, int width, int height, int x, int y,
                      std::uint32_t colour);

// Loads a movie file as a movie graph (implemented by the movie code);
// returns a graph handle or -1.
int LoadMovieGraph(const char* path);

}  // namespace kit
