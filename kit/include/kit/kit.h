// The multimedia kit: the platform layer the game calls.
//
// Every operation returns 0 on success and -1 on failure unless said
// otherwise. Text arguments (paths, face names, strings to draw) are
// zero-terminated Shift-JIS (code page 932); the kit converts paths to native
// UTF-8 file names through the content layer's file table.
//
// Handles are positive ints; -1 means failure. A deleted handle never becomes
// valid again. Calls with an invalid handle do nothing and return -1.
// See kit/README.md for the full contract (formulas, clock, test hook).
#pragma once

#include <cstdint>

#include "core/codepage.h"

// ---------------------------------------------------------------------------
// Library, window and frames
int SetScreenMode(int width, int height, int colourBits, int refreshRate);
int SetWindowedMode(int windowed);                 // 1 window, 0 full screen
int SetMainWindowTitle(const char* title);
int SetWindowResizable(int resizable, int keepAspect);
int SetWindowMaximizeBox(int enable, int reserved1, int reserved2);
int SetRunWhenInactive(int run);
int SetScreenModeChangeInPlace(int inPlace);
int SetAllowSecondInstance(int allow);
int SetLogFileOutput(int enable);
int SetKeepGraphSource(int keep);
int SetDrawSamplingMode(int mode);                 // 0 nearest, 1 bilinear
int SetMouseCursorVisible(int visible);

int InitLibrary();                                 // -1: cannot start / second instance refused
int EndLibrary();
int PumpWindowMessages();                          // non-zero once the window was closed
int IsWindowActive();                              // 1 active (has focus), 0 not
int CallFlipScreen();                              // present the back screen
int WaitMilliseconds(int ms);
int GetMillisecondCounter();                       // ms since an arbitrary start

// ---------------------------------------------------------------------------
// Graphs (images, draw targets, movies)
constexpr int kBackScreen = -2;

// The widest and highest picture LoadGraphFile and LoadBlendGraphFile decode;
// a file whose header states more is refused before it is decoded. The game
// draws nothing above 1920 x 1080.
constexpr int kMaxPictureSide = 8192;
// The most scans a JPEG may have (each costs its decoder a pass over the
// whole picture; a progressive JPEG from an encoder has about ten): one with
// more is refused before it is decoded, whichever way it is loaded.
constexpr int kMaxJpegScans = 32;
int LoadGraphFile(const char* path, int reverse);  // PNG, JPEG, TIFF, or a movie
int LoadBlendGraphFile(const char* path);          // a greyscale picture for blend transitions
// 1: LoadGraphFile reads a picture file and its size but decodes its pixels
// only when the graph is first used; 0 (the default): decodes at once.
int SetGraphDecodeDeferred(int deferred);
// LoadGraphFile(path, 0) for a picture (PNG, JPEG or TIFF; no movie) that
// must fit the caller's bound: one whose header states more than maxWidth
// wide or maxHeight high (or beyond kMaxPictureSide) is refused before it is
// decoded, -1 with a log line. Decodes at once.
int LoadGraphFileWithin(const char* path, int maxWidth, int maxHeight);
int GetGraphDimensions(int graph, int* width, int* height);
int DeleteKitHandle(int handle, int flags);        // graphs, movies and sounds
int CreateDrawTargetGraph(int width, int height, int withAlpha);
int SetDrawTarget(int graph);                      // kBackScreen for the back screen
int ClearDrawTarget(int flags);                    // clears the current target to transparent black
int CreateDerivedGraph(int x, int y, int width, int height, int sourceGraph);
int FilterGraphToGraph(int sourceGraph, int destGraph, int filterType, int pixelWidth, int parameter);
int SaveScreenRectToPng(int x1, int y1, int x2, int y2, const char* path, int compression);
unsigned int GetColorValue(int r, int g, int b);

int SetBlendMode(int mode, int strength);          // 0 none, 1 alpha, 2 add, 3 subtract; 0..255
int SetDrawBrightness(int r, int g, int b);        // 0..255 each
int SetDrawClipArea(int x1, int y1, int x2, int y2);
int ResetDrawClipArea();

int DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent);
int DrawGraphRotated(int x, int y, int centreX, int centreY, double scale, double angle, int graph,
                     int transparent, int reverseX, int reverseY);
int DrawGraphCircleGauge(int centreX, int centreY, double percent, int graph, double startPercent);
int DrawCircleShape(int x, int y, int radius, unsigned int colour, int filled, int lineThickness);
int DrawRectangle(int x1, int y1, int x2, int y2, unsigned int colour, int filled);
int DrawFilledRectangle(int x1, int y1, int x2, int y2, unsigned int colour);

// ---------------------------------------------------------------------------
// Movies (graphs made by LoadGraphFile of a movie file)
int PlayGraphMovie(int graph, int playType, int reserved);
int GetGraphMovieState(int graph);                 // 1 playing, 0 ended/paused, -1 invalid
int SetGraphMovieVolume(int volume, int graph);    // 0..255

// ---------------------------------------------------------------------------
// Fonts and text
constexpr int kFontTypeAntialiased = 2;
constexpr int kFontTypeAntialiasedEdge = 3;

int CreateFontHandle(const char* faceName, int size, int thickness, int fontType, int charSet,
                     int edgeSize, int italic, int reuseHandle);
int DeleteFontHandle(int font);
int GetFormatStringWidthWithFont(int font, const char* format, ...);
int DrawScaledStringWithFont(int x, int y, double scaleX, double scaleY, const char* text,
                             unsigned int colour, int font, unsigned int edgeColour, int vertical);
int DrawStringDefaultFont(int x, int y, const char* text, unsigned int colour, unsigned int edgeColour);
// Fills names[0..maxCount) with installed faces (Shift-JIS, at most 63 bytes);
// japaneseOnly 1 lists faces that support Japanese. Returns the count, -1 on failure.
int ListFontNames(char (*names)[64], int maxCount, int japaneseOnly);

// ---------------------------------------------------------------------------
// Input
int GetMousePosition(int* x, int* y);              // back-screen pixels
int SetMousePosition(int x, int y);
int GetMouseButtons();                             // bit 1 left, bit 2 right, bit 4 middle
int GetMouseWheelTurns(int clear);                 // notches; > 0 away from the user
int GetAllKeyStates(char* keyStates);              // 256 states by scan code, 1 = down
int CheckKeyDown(int scanCode);                    // 1 down, 0 up

// Scan codes the game uses.
namespace kit {
constexpr int kKeyEscape = 0x01;
constexpr int kKeyEnter = 0x1C;
constexpr int kKeyLeftCtrl = 0x1D;
constexpr int kKeyLeftShift = 0x2A;
constexpr int kKeyRightShift = 0x36;
constexpr int kKeyS = 0x1F;
constexpr int kKeyRightCtrl = 0x9D;
constexpr int kKeyAt = 0x91;
constexpr int kKeyUp = 0xC8;
constexpr int kKeyDown = 0xD0;
constexpr int kKeyLeft = 0xCB;
constexpr int kKeyRight = 0xCD;
}  // namespace kit

// ---------------------------------------------------------------------------
// Sound

// The sounds LoadSoundFile plays: from 1000 to kMaxSoundRate samples a second
// and at most kMaxSoundChannels channels (more than two are folded to two). A
// file whose header gives another rate to play at, or more channels, is
// refused before any of its sound is decoded.
constexpr int kMaxSoundRate = 384000;
constexpr int kMaxSoundChannels = 8;
int SetSoundLoadMode(int mode);                    // 0 decode whole, 2 keep file image, stream
int LoadSoundFile(const char* path, int bufferCount, int reserved);
int PlaySoundHandle(int sound, int playType, int fromStart);  // 1 once, 3 loop
int StopSoundHandle(int sound);
int SetSoundHandleVolume(int volume, int sound);   // 0..255
int GetSoundHandlePlayState(int sound);            // 1 playing, 0 not, -1 invalid
int SetSoundLoopSamplePositions(std::int64_t loopStart, std::int64_t loopEnd, int sound);
