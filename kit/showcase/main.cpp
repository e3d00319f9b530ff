// kit-showcase: opens a window and draws, every frame, a scene that uses every
// drawing and text operation of the kit, so a person can see the kit work.
//
//   kit-showcase            runs until Esc or the window is closed
//   kit-showcase N          stops by itself after N frames, saving the last
//                           one to "showcase.png"
//
// Mouse: the crosshair follows it, buttons tint it, the wheel zooms the
// stretched picture. S saves the screen to "showcase.png".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/codepage.h"
#include "kit/kit.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kPi = 3.14159265358979323846;

std::string Sjis(const char* utf8) { return core::Utf8ToSjis(utf8); }

unsigned Hue(double turn, int value = 255) {
  turn -= std::floor(turn);
  auto channel = [&](double offset) {
    double t = turn + offset;
    t -= std::floor(t);
    const double v = std::clamp(std::fabs(t * 6 - 3) - 1, 0.0, 1.0);
    return static_cast<int>(v * value);
  };
  return GetColorValue(channel(0), channel(2.0 / 3), channel(1.0 / 3));
}

// Pictures built by drawing, once.
struct Pictures {
  int gradient = -1;   // 256 x 256, opaque: hue across, darker down
  int disc = -1;       // 128 x 128 with alpha: soft rings
  int ring = -1;       // 160 x 160 with alpha: the gauge's ring
  int derived = -1;    // a corner of the gradient
  int animated = -1;   // 200 x 200 with alpha, redrawn every frame
  int blurred = -1;    // the animated picture blurred, every frame
};

Pictures BuildPictures() {
  Pictures p;
  p.gradient = CreateDrawTargetGraph(256, 256, 0);
  SetDrawTarget(p.gradient);
  SetBlendMode(0, 255);
  for (int x = 0; x < 256; x += 4) DrawFilledRectangle(x, 0, x + 4, 256, Hue(x / 256.0));
  for (int y = 0; y < 256; y += 4) {
    SetBlendMode(1, y);  // darker towards the bottom
    DrawFilledRectangle(0, y, 256, y + 4, GetColorValue(0, 0, 0));
  }

  p.disc = CreateDrawTargetGraph(128, 128, 1);
  SetDrawTarget(p.disc);
  ClearDrawTarget(0);
  for (int r = 60; r > 0; r -= 6) {
    SetBlendMode(1, 255 - r * 3);
    DrawCircleShape(64, 64, r, r % 12 ? GetColorValue(255, 220, 120) : GetColorValue(120, 200, 255), 1, 1);
  }

  p.ring = CreateDrawTargetGraph(160, 160, 1);
  SetDrawTarget(p.ring);
  ClearDrawTarget(0);
  SetBlendMode(0, 255);
  DrawCircleShape(80, 80, 78, GetColorValue(80, 255, 160), 1, 1);
  SetBlendMode(3, 255);  // cut the middle out: a ring
  DrawCircleShape(80, 80, 56, GetColorValue(255, 255, 255), 1, 1);

  p.derived = CreateDerivedGraph(64, 64, 128, 128, p.gradient);
  p.animated = CreateDrawTargetGraph(200, 200, 1);
  p.blurred = CreateDrawTargetGraph(200, 200, 1);
  SetBlendMode(0, 255);
  SetDrawTarget(kBackScreen);
  return p;
}

void DrawAnimated(const Pictures& p, double t) {
  SetDrawTarget(p.animated);
  ClearDrawTarget(0);
  SetBlendMode(1, 255);
  for (int i = 0; i < 6; ++i) {
    const double a = t * 1.5 + i * kPi / 3;
    const int x = 100 + static_cast<int>(60 * std::cos(a));
    const int y = 100 + static_cast<int>(60 * std::sin(a));
    DrawCircleShape(x, y, 22, Hue(i / 6.0 + t * 0.1), 1, 1);
  }
  DrawRectangle(70, 70, 130, 130, GetColorValue(255, 255, 255), 1);
  DrawRectangle(4, 4, 196, 196, GetColorValue(255, 255, 255), 0);
  FilterGraphToGraph(p.animated, p.blurred, 1, 16, 1000);
  SetDrawTarget(kBackScreen);
}

void Label(int x, int y, const std::string& sjis, int font) {
  DrawScaledStringWithFont(x, y, 1.0, 1.0, sjis.c_str(), GetColorValue(255, 255, 255), font,
                           GetColorValue(0, 0, 0), 0);
}

}  // namespace

int main(int argc, char** argv) {
  const long maxFrames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;

  SetLogFileOutput(0);
  SetScreenMode(kWidth, kHeight, 32, 60);
  SetWindowedMode(1);
  SetMainWindowTitle(Sjis("キット ショーケース").c_str());
  SetWindowResizable(1, 1);
  SetRunWhenInactive(1);
  if (InitLibrary() != 0) {
    std::fprintf(stderr, "kit-showcase: the kit did not start\n");
    return 1;
  }
  SetDrawTarget(kBackScreen);

  const std::string gothic = Sjis("IPAGothic");
  const int titleFont = CreateFontHandle(gothic.c_str(), 36, -1, kFontTypeAntialiasedEdge, -1, 2, 0, -1);
  const int labelFont = CreateFontHandle(gothic.c_str(), 18, -1, kFontTypeAntialiasedEdge, -1, 1, 0, -1);
  const int bodyFont = CreateFontHandle(gothic.c_str(), 24, -1, kFontTypeAntialiased, -1, -1, 0, -1);
  char faces[4][64] = {};
  const int faceCount = ListFontNames(faces, 4, 1);

  const Pictures pictures = BuildPictures();
  const std::string title = Sjis("キットの描画と文字");
  const char* blendNames[] = {"none", "alpha", "add", "subtract"};
  int zoom = 0;
  bool saveHeld = false;
  const int start = GetMillisecondCounter();

  for (long frame = 0; maxFrames < 0 || frame < maxFrames; ++frame) {
    if (PumpWindowMessages() != 0 || CheckKeyDown(kit::kKeyEscape)) break;
    const double t = (GetMillisecondCounter() - start) / 1000.0;
    zoom = std::clamp(zoom + GetMouseWheelTurns(1), -8, 8);

    DrawAnimated(pictures, t);
    SetDrawTarget(kBackScreen);
    ClearDrawTarget(0);
    SetBlendMode(0, 255);
    SetDrawBrightness(255, 255, 255);
    SetDrawSamplingMode(1);

    // Background: the gradient stretched over the screen, dimmed.
    SetDrawBrightness(90, 90, 110);
    DrawGraphStretched(0, 0, kWidth, kHeight, pictures.gradient, 0);
    SetDrawBrightness(255, 255, 255);

    // Title, centred by its measured width.
    const int titleWidth = GetFormatStringWidthWithFont(titleFont, "%s", title.c_str());
    DrawScaledStringWithFont((kWidth - titleWidth) / 2, 16, 1.0, 1.0, title.c_str(), GetColorValue(255, 240, 200),
                             titleFont, GetColorValue(60, 20, 0), 0);

    // Blend modes: the disc over a half-dark, half-light panel.
    for (int mode = 0; mode < 4; ++mode) {
      const int x = 40 + mode * 160;
      SetBlendMode(0, 255);
      DrawFilledRectangle(x, 80, x + 140, 240, GetColorValue(40, 40, 60));
      DrawFilledRectangle(x, 160, x + 140, 240, GetColorValue(200, 200, 210));
      SetBlendMode(mode, 128 + static_cast<int>(127 * std::sin(t * 2)));
      DrawGraphStretched(x + 6, 86, x + 134, 214, pictures.disc, 1);
      SetBlendMode(0, 255);
      Label(x + 8, 216, blendNames[mode], labelFont);
    }

    // Rotated, mirrored and pulsing.
    DrawGraphRotated(800, 160, 100, 100, 0.6 + 0.2 * std::sin(t), t, pictures.animated, 1, 0, 0);
    DrawGraphRotated(980, 160, 100, 100, 0.6, -t * 0.7, pictures.animated, 1, 1, 0);
    DrawGraphRotated(1150, 160, 64, 64, 0.9, t * 0.3, pictures.derived, 0, 0, 1);

    // Stretched, nearest and bilinear side by side; the wheel zooms.
    const int grow = 40 + zoom * 10;
    SetDrawSamplingMode(0);
    DrawGraphStretched(40, 290, 40 + 4 * grow, 290 + 4 * grow / 2, pictures.derived, 0);
    SetDrawSamplingMode(1);
    DrawGraphStretched(60 + 4 * grow, 290, 60 + 8 * grow, 290 + 4 * grow / 2, pictures.derived, 0);
    Label(40, 270, "nearest", labelFont);
    Label(60 + 4 * grow, 270, "bilinear", labelFont);

    // The blurred picture with pulsing brightness.
    const int glow = 128 + static_cast<int>(127 * std::sin(t * 3));
    SetDrawBrightness(glow, 255, 255 - glow / 2);
    SetBlendMode(2, 255);
    DrawGraphStretched(420, 470, 620, 670, pictures.blurred, 1);
    SetBlendMode(1, 255);
    DrawGraphStretched(420, 470, 620, 670, pictures.animated, 1);
    SetDrawBrightness(255, 255, 255);
    Label(420, 672, "blur + add", labelFont);

    // Circle gauge filling up.
    const double percent = std::fmod(t * 20, 100);
    DrawGraphCircleGauge(760, 570, percent, pictures.ring, 0);
    DrawCircleShape(760, 570, 84, GetColorValue(255, 255, 255), 0, 2);
    char percentText[32];
    std::snprintf(percentText, sizeof percentText, "%3d%%", static_cast<int>(percent));
    Label(735, 560, percentText, labelFont);

    // Clipping: a moving circle seen only through a window.
    DrawRectangle(880, 470, 1240, 670, GetColorValue(255, 255, 255), 0);
    SetDrawClipArea(881, 471, 1239, 669);
    DrawCircleShape(1060 + static_cast<int>(200 * std::sin(t)), 570, 90, Hue(t * 0.2), 1, 1);
    DrawCircleShape(1060 - static_cast<int>(200 * std::sin(t)), 570, 60, GetColorValue(20, 20, 20), 0, 6);
    ResetDrawClipArea();

    // Text: default font, a scaled line and the first Japanese face.
    const std::string faceLine = Sjis("書体: ") + (faceCount > 0 ? faces[0] : Sjis("(なし)"));
    DrawScaledStringWithFont(40, 520, 1.0 + 0.3 * std::sin(t), 1.0, Sjis("拡大した文字列").c_str(),
                             GetColorValue(255, 255, 255), bodyFont, 0, 0);
    Label(40, 570, faceLine, labelFont);

    // The mouse.
    int mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    const int buttons = GetMouseButtons();
    const unsigned cross = buttons & 1   ? GetColorValue(255, 80, 80)
                           : buttons & 2 ? GetColorValue(80, 160, 255)
                                         : GetColorValue(255, 255, 255);
    SetBlendMode(0, 255);
    DrawFilledRectangle(mx - 12, my, mx + 13, my + 1, cross);
    DrawFilledRectangle(mx, my - 12, mx + 1, my + 13, cross);
    char status[96];
    std::snprintf(status, sizeof status, "mouse %d, %d  buttons %d  zoom %d  frame %ld", mx, my, buttons, zoom,
                  frame);
    DrawStringDefaultFont(40, 690, status, GetColorValue(255, 255, 255), GetColorValue(0, 0, 0));

    if (frame + 1 == maxFrames) SaveScreenRectToPng(0, 0, kWidth, kHeight, "showcase.png", -1);
    if (CheckKeyDown(kit::kKeyS)) {
      if (!saveHeld) SaveScreenRectToPng(0, 0, kWidth, kHeight, "showcase.png", -1);
      saveHeld = true;
    } else {
      saveHeld = false;
    }

    WaitMilliseconds(15);
    CallFlipScreen();
  }

  EndLibrary();
  return 0;
}
