// Mouse, wheel and keyboard. Keys are reported by DirectInput-style set-1
// scan codes, mapped from SDL's positional scancodes.
//
// The at-sign key (0x91): the key that types '@' without Shift on the current
// layout reports 0x91 in place of its positional code (on a Japanese layout
// that is the key right of P, as a Japanese keyboard reports it); '^' (0x90)
// and ':' (0x92) are treated the same way. On a layout where no key types '@'
// unshifted (US and the like, where '@' is Shift+2), a 2 pressed while Shift
// is held reports 0x91 as well until the 2 is let go, with Shift and 2 still
// down. Whether a 2 is '@' is decided by its own key event, which carries the
// modifiers held when it went down: the '@' is a press of its own, seen in one
// frame however the chord's events fall between the game's reads.
//
// Mouse buttons and keys are read live, together with the presses the
// window's events brought since (PressLatch, window.h), so that a press let
// go again before the game looked still counts once.
//
// In test mode every input comes from the test (test_hook.h); SDL's input
// events are drained and ignored.
#include <array>
#include <bitset>
#include <cstring>
#include <utility>

#include "kit/kit.h"
#include "window.h"

namespace kit {
namespace {

InputState g_input;

std::array<unsigned char, SDL_NUM_SCANCODES> BuildScancodeTable() {
  std::array<unsigned char, SDL_NUM_SCANCODES> t{};
  auto set = [&t](SDL_Scancode s, int code) { t[s] = static_cast<unsigned char>(code); };
  set(SDL_SCANCODE_ESCAPE, 0x01);
  const SDL_Scancode digits[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                 SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                 SDL_SCANCODE_9, SDL_SCANCODE_0};
  for (int i = 0; i < 10; ++i) set(digits[i], 0x02 + i);
  set(SDL_SCANCODE_MINUS, 0x0C);
  set(SDL_SCANCODE_EQUALS, 0x0D);
  set(SDL_SCANCODE_BACKSPACE, 0x0E);
  set(SDL_SCANCODE_TAB, 0x0F);
  const char* row1 = "QWERTYUIOP";
  for (int i = 0; row1[i]; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + row1[i] - 'A'), 0x10 + i);
  set(SDL_SCANCODE_LEFTBRACKET, 0x1A);
  set(SDL_SCANCODE_RIGHTBRACKET, 0x1B);
  set(SDL_SCANCODE_RETURN, 0x1C);
  set(SDL_SCANCODE_LCTRL, 0x1D);
  const char* row2 = "ASDFGHJKL";
  for (int i = 0; row2[i]; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + row2[i] - 'A'), 0x1E + i);
  set(SDL_SCANCODE_SEMICOLON, 0x27);
  set(SDL_SCANCODE_APOSTROPHE, 0x28);
  set(SDL_SCANCODE_GRAVE, 0x29);
  set(SDL_SCANCODE_LSHIFT, 0x2A);
  set(SDL_SCANCODE_BACKSLASH, 0x2B);
  const char* row3 = "ZXCVBNM";
  for (int i = 0; row3[i]; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + row3[i] - 'A'), 0x2C + i);
  set(SDL_SCANCODE_COMMA, 0x33);
  set(SDL_SCANCODE_PERIOD, 0x34);
  set(SDL_SCANCODE_SLASH, 0x35);
  set(SDL_SCANCODE_RSHIFT, 0x36);
  set(SDL_SCANCODE_KP_MULTIPLY, 0x37);
  set(SDL_SCANCODE_LALT, 0x38);
  set(SDL_SCANCODE_SPACE, 0x39);
  set(SDL_SCANCODE_CAPSLOCK, 0x3A);
  for (int i = 0; i < 10; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), 0x3B + i);
  set(SDL_SCANCODE_NUMLOCKCLEAR, 0x45);
  set(SDL_SCANCODE_SCROLLLOCK, 0x46);
  set(SDL_SCANCODE_KP_7, 0x47);
  set(SDL_SCANCODE_KP_8, 0x48);
  set(SDL_SCANCODE_KP_9, 0x49);
  set(SDL_SCANCODE_KP_MINUS, 0x4A);
  set(SDL_SCANCODE_KP_4, 0x4B);
  set(SDL_SCANCODE_KP_5, 0x4C);
  set(SDL_SCANCODE_KP_6, 0x4D);
  set(SDL_SCANCODE_KP_PLUS, 0x4E);
  set(SDL_SCANCODE_KP_1, 0x4F);
  set(SDL_SCANCODE_KP_2, 0x50);
  set(SDL_SCANCODE_KP_3, 0x51);
  set(SDL_SCANCODE_KP_0, 0x52);
  set(SDL_SCANCODE_KP_PERIOD, 0x53);
  set(SDL_SCANCODE_NONUSBACKSLASH, 0x56);
  set(SDL_SCANCODE_F11, 0x57);
  set(SDL_SCANCODE_F12, 0x58);
  set(SDL_SCANCODE_F13, 0x64);
  set(SDL_SCANCODE_F14, 0x65);
  set(SDL_SCANCODE_F15, 0x66);
  set(SDL_SCANCODE_INTERNATIONAL2, 0x70);  // kana
  set(SDL_SCANCODE_INTERNATIONAL1, 0x73);  // ro / backslash-underscore
  set(SDL_SCANCODE_INTERNATIONAL4, 0x79);  // convert
  set(SDL_SCANCODE_INTERNATIONAL5, 0x7B);  // no-convert
  set(SDL_SCANCODE_INTERNATIONAL3, 0x7D);  // yen
  set(SDL_SCANCODE_KP_EQUALS, 0x8D);
  set(SDL_SCANCODE_KP_ENTER, 0x9C);
  set(SDL_SCANCODE_RCTRL, 0x9D);
  set(SDL_SCANCODE_KP_DIVIDE, 0xB5);
  set(SDL_SCANCODE_PRINTSCREEN, 0xB7);
  set(SDL_SCANCODE_RALT, 0xB8);
  set(SDL_SCANCODE_PAUSE, 0xC5);
  set(SDL_SCANCODE_HOME, 0xC7);
  set(SDL_SCANCODE_UP, 0xC8);
  set(SDL_SCANCODE_PAGEUP, 0xC9);
  set(SDL_SCANCODE_LEFT, 0xCB);
  set(SDL_SCANCODE_RIGHT, 0xCD);
  set(SDL_SCANCODE_END, 0xCF);
  set(SDL_SCANCODE_DOWN, 0xD0);
  set(SDL_SCANCODE_PAGEDOWN, 0xD1);
  set(SDL_SCANCODE_INSERT, 0xD2);
  set(SDL_SCANCODE_DELETE, 0xD3);
  set(SDL_SCANCODE_LGUI, 0xDB);
  set(SDL_SCANCODE_RGUI, 0xDC);
  set(SDL_SCANCODE_APPLICATION, 0xDD);
  return t;
}

const std::array<unsigned char, SDL_NUM_SCANCODES>& ScancodeTable() {
  static const auto table = BuildScancodeTable();
  return table;
}

bool Down(const Uint8* keys, int count, SDL_Scancode s) {
  return s != SDL_SCANCODE_UNKNOWN && s < count && keys[s] != 0;
}

// The live keyboard state as scan codes.
void ReadLiveKeys(unsigned char out[256]) {
  if (TestModeOn()) {
    std::memcpy(out, g_input.keys, 256);
    return;
  }
  std::memset(out, 0, 256);
  if (!LibraryRunning()) return;
  ProcessWindowEvents();
  int count = 0;
  const Uint8* live = SDL_GetKeyboardState(&count);
  std::bitset<kShiftedTwo + 1> held;
  for (int s = 0; live && s < count && s < SDL_NUM_SCANCODES; ++s) held[s] = live[s] != 0;
  held[kShiftedTwo] = held[SDL_SCANCODE_2] && g_input.twoPressedWithShift;
  const auto down = g_input.keyPresses.Read(held);
  Uint8 keys[SDL_NUM_SCANCODES];
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) keys[s] = down[s] ? 1 : 0;
  MapKeyboardState(keys, SDL_NUM_SCANCODES, CurrentKeyLayout(), down[kShiftedTwo], out);
}

// Whether the video driver knows the pointer outside our window (X11 does;
// the dummy and Wayland drivers only know it relative to the window).
bool DriverTracksGlobalPointer() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

// The mouse position in window points; outside the window (negative above
// or left of it) when it is there.
void WindowMousePoint(int* x, int* y) {
  SDL_Window* window = MainWindow();
  if (!window || SDL_GetMouseFocus() == window || !DriverTracksGlobalPointer()) {
    SDL_GetMouseState(x, y);
    return;
  }
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (window) SDL_GetWindowPosition(window, &wx, &wy);
  *x = gx - wx;
  *y = gy - wy;
}

}  // namespace

InputState& Input() { return g_input; }

void ResetInput() { g_input = InputState{}; }

void NextInputFrame() {
  g_input.buttonPresses.NextFrame();
  g_input.keyPresses.NextFrame();
}

void HandleInputEvent(const SDL_Event& event) {
  if (TestModeOn()) return;
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    if (event.button.button == SDL_BUTTON_LEFT) g_input.buttonPresses.Press(0);
    if (event.button.button == SDL_BUTTON_RIGHT) g_input.buttonPresses.Press(1);
    if (event.button.button == SDL_BUTTON_MIDDLE) g_input.buttonPresses.Press(2);
  }
  // A key's repeats while it is held are no new presses.
  if (event.type == SDL_KEYDOWN && !event.key.repeat &&
      event.key.keysym.scancode > SDL_SCANCODE_UNKNOWN) {
    g_input.keyPresses.Press(static_cast<std::size_t>(event.key.keysym.scancode));
    // A 2 pressed with Shift is '@' (where the layout has no '@' key) until
    // the 2 is let go, whenever Shift is.
    if (event.key.keysym.scancode == SDL_SCANCODE_2) {
      g_input.twoPressedWithShift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      if (g_input.twoPressedWithShift) g_input.keyPresses.Press(kShiftedTwo);
    }
  }
  if (event.type == SDL_KEYUP && event.key.keysym.scancode == SDL_SCANCODE_2) {
    g_input.twoPressedWithShift = false;
  }
  if (event.type == SDL_MOUSEWHEEL) {
    int turns = event.wheel.y;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) turns = -turns;
    g_input.wheel += turns;
  }
}

int ScancodeToDirectInput(SDL_Scancode scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
  return ScancodeTable()[scancode];
}

KeyLayout CurrentKeyLayout() {
  KeyLayout layout;
  layout.at = SDL_GetScancodeFromKey(SDLK_AT);
  layout.circumflex = SDL_GetScancodeFromKey(SDLK_CARET);
  layout.colon = SDL_GetScancodeFromKey(SDLK_COLON);
  return layout;
}

void MapKeyboardState(const Uint8* sdlKeys, int count, const KeyLayout& layout, bool shiftedTwo,
                      unsigned char out[256]) {
  std::memset(out, 0, 256);
  if (!sdlKeys) return;
  const auto& table = ScancodeTable();
  const int n = count < SDL_NUM_SCANCODES ? count : SDL_NUM_SCANCODES;
  // The layout keys report their own codes instead of their positional ones.
  const std::pair<SDL_Scancode, int> special[] = {
      {layout.at, kit::kKeyAt}, {layout.circumflex, kKeyCircumflex}, {layout.colon, kKeyColon}};
  for (int s = 1; s < n; ++s) {
    if (!sdlKeys[s] || !table[s]) continue;
    bool isSpecial = false;
    for (const auto& [scancode, code] : special) isSpecial = isSpecial || scancode == s;
    if (!isSpecial) out[table[s]] = 1;
  }
  for (const auto& [scancode, code] : special) {
    if (Down(sdlKeys, n, scancode)) out[code] = 1;
  }
  if (layout.at == SDL_SCANCODE_UNKNOWN && shiftedTwo) out[kit::kKeyAt] = 1;
}

}  // namespace kit

using kit::g_input;

int GetMousePosition(int* x, int* y) {
  int px = 0, py = 0;
  if (kit::TestModeOn()) {
    px = g_input.mouseX;
    py = g_input.mouseY;
  } else if (kit::LibraryRunning()) {
    int wx = 0, wy = 0;
    SDL_PumpEvents();
    kit::WindowMousePoint(&wx, &wy);
    const auto& s = kit::Settings();
    kit::AreaToPicture(kit::WindowLetterbox(), s.screenWidth, s.screenHeight, wx, wy, &px, &py);
  } else {
    if (x) *x = 0;
    if (y) *y = 0;
    return -1;
  }
  if (x) *x = px;
  if (y) *y = py;
  return 0;
}

int SetMousePosition(int x, int y) {
  if (kit::TestModeOn()) {
    g_input.mouseX = x;
    g_input.mouseY = y;
    return 0;
  }
  SDL_Window* window = kit::MainWindow();
  if (!kit::LibraryRunning() || !window) return -1;
  const auto& s = kit::Settings();
  int wx = 0, wy = 0;
  kit::PictureToArea(kit::WindowLetterbox(), s.screenWidth, s.screenHeight, x, y, &wx, &wy);
  SDL_WarpMouseInWindow(window, wx, wy);
  return 0;
}

int GetMouseButtons() {
  if (kit::TestModeOn()) return g_input.buttons;
  if (!kit::LibraryRunning()) return 0;
  // The events first: a press let go again before this read (a touchpad's
  // tap) is latched by them.
  kit::ProcessWindowEvents();
  const Uint32 state = SDL_GetMouseState(nullptr, nullptr);
  std::bitset<3> held;
  held[0] = (state & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  held[1] = (state & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
  held[2] = (state & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
  return static_cast<int>(g_input.buttonPresses.Read(held).to_ulong());
}

int GetMouseWheelTurns(int clear) {
  if (!kit::TestModeOn() && kit::LibraryRunning()) kit::ProcessWindowEvents();
  const int turns = g_input.wheel;
  if (clear) g_input.wheel = 0;
  return turns;
}

int GetAllKeyStates(char* keyStates) {
  if (!keyStates) return -1;
  unsigned char keys[256];
  kit::ReadLiveKeys(keys);
  std::memcpy(keyStates, keys, 256);
  return 0;
}

int CheckKeyDown(int scanCode) {
  if (scanCode < 0 || scanCode > 255) return 0;
  unsigned char keys[256];
  kit::ReadLiveKeys(keys);
  return keys[scanCode] ? 1 : 0;
}

int SetMouseCursorVisible(int visible) {
  kit::Settings().cursorVisible = visible != 0;
  kit::ApplyCursorVisibility();
  return 0;
}
