/*
 * Builds one game directory of solid-colour pictures and a tone for all script tests, and gives
 * helpers that drive and observe the story. ResetStory puts message, cockpit, sound, choice and
 * script globals back. RunLine and SetScript hand Shift-JIS lines to the interpreter. PlayStory
 * and PlayStoryFrame run the story block and then the drawing, with input injected through a kit
 * frame hook. Each input helper sets the hook, pumps window messages so the kit applies it, then
 * removes it. Pixel and BrightPixels read the back screen.
 */
#include "script_env.h"

#include <cstring>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "core/codepage.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"

namespace script_test {

namespace {

using game_env::DeleteIfHeld;

game_fixture::Setup MakeSetup() {
  game_fixture::Setup setup;
  // T_CG names: one Japanese and one with a quote, as the scripts may use.
  setup.description.cgNames = {"cg00", "\xE5\xA4\x95\xE7\x84\xBC\xE3\x81\x91", "it's", "cg03"};
  return setup;
}

class ScriptEnvironment : public game_env::GameEnvironment {
 public:
  ScriptEnvironment() : GameEnvironment("gamescript", MakeSetup()) {}

 protected:
  // Each picture is one solid colour, so any pixel of a stretched image reads as its fixture
  // colour.
  void WriteFiles(game_fixture::GameDir& d) override {
    d.WritePicture("01/Window_Message.png", 8, 8, kWindowColour);
    d.WritePicture("01/Window_Message2.png", 8, 8, kWindow2Colour);
    d.WritePicture("06/messageWindow3.png", 8, 8, 0xFF808080);
    d.WritePicture("01/Click_Wait.png", 8, 8, kClickWaitColour);
    d.WritePicture("01/Choice_Off.png", kChoiceWidth, kChoiceHeight, kChoiceColour);
    d.WritePicture("01/Choice_Off2.png", kChoiceWidth, kChoiceHeight, kChoice2Colour);
    d.WritePicture("back/white.jpg", 16, 9, 0xFFFFFFFF);
    d.WritePicture("back/room.png", 16, 9, 0xFF402010);
    d.WritePicture("back/sky.png", 16, 9, 0xFF1020A0);
    d.WritePicture("chara/a.png", 4, 8, 0xFFA0A0A0);
    d.WritePicture("chara/b.png", 4, 8, 0xFFB0B0B0);
    d.WritePicture("08/cg001.png", 16, 9, 0xFF204020);
    for (const char* name : {"stndbyMode", "highFmode", "suppressionMode", "ECM"}) {
      d.WritePicture(std::string("06/") + name + "_on.png", 4, 4, 0xFF00FF00);
      d.WritePicture(std::string("06/") + name + "_off.png", 4, 4, 0xFF004000);
    }
    d.WritePicture("06/raderEon.png", 4, 4, 0xFF00FF00);
    d.WritePicture("06/raderEoff.png", 4, 4, 0xFF004000);
    const auto tone = media_fixtures::TonePcm(44100, 1, 44100, 440.0);
    media_fixtures::WriteBytes(d.File("se/a.wav"), media_fixtures::MakeWav(tone, 1, 44100));
  }
};

// Registered during static initialisation, so gtest writes the directory before any test runs.
// gtest owns the object.
auto* const g_environment =
    static_cast<ScriptEnvironment*>(::testing::AddGlobalTestEnvironment(new ScriptEnvironment));

}  // namespace

game_fixture::GameDir& Dir() { return g_environment->dir(); }

void ResetStory() {
  savedBackgroundName[0] = '\0';
  messageSpeed = 2;   // before the window is cleared: clearing reads it
  game_env::ResetStoryGlobals();

  textComplete = false;
  windowImage = windowImages[0];
  windowHidden = nameColourToggle = backlogOpen = backlogReturned = false;
  skipLatch = false;
  windowAlpha = 255;

  armourHudOn = false;
  // The cockpit pictures are loaded again only when hudImagesPending is set.
  if (hudImagesPending) LoadHudImages();
  BattleState& b = battleState;
  b.bootDone = b.panelShown = b.mainMonitorReady = b.batteryDone = b.cartridgeDone = false;
  b.radarDone = b.modesDone = b.standbyDone = false;
  b.ecmOn = b.suppressionOn = b.highFOn = b.comWinOn = b.zoomWinOn = b.alertOn = false;

  for (SoundHandle& handle : seHandles) DeleteIfHeld(handle);
  seNextIndex = 0;
  fadeVolume = 0.0f;

  std::memset(choices, 0, sizeof choices);
  choicePending = 0;
  choiceCount = 0;
  LoadChoiceImages();

  scriptState.lineCount = 0;
  scriptState.currentLine = 0;

  // The mouse is parked at (1500, 500), off the 1280 x 720 screen, with no button down, and
  // blending is off.
  SetMouse(1500, 500);
  SetButtons(0);
  SetBlendMode(0, 0);
}

int RunLine(const std::string& sjisLine, int currentLine) {
  // One static buffer serves every call, so each line overwrites the last one. CopyBounded cuts
  // text at kScriptLineSize.
  static char line[kScriptLineSize];
  CopyBounded(line, sjisLine.c_str());
  scriptState.currentLine = currentLine;
  return ExecuteScriptLine(line, &scriptState);
}

void SetScript(const std::vector<std::string>& sjisLines) {
  scriptState.lineCount = static_cast<int>(sjisLines.size());
  scriptState.currentLine = 0;
  for (std::size_t i = 0; i < sjisLines.size(); ++i) {
    CopyBounded(scriptState.lines[i], sjisLines[i].c_str());
  }
}

void SetMouse(int x, int y) { SetMousePosition(x, y); }

void SetButtons(int buttons) {
  kit::test::SetFrameHook([buttons](kit::test::Frame& f) { f.SetButtons(buttons); });
  PumpWindowMessages();
  kit::test::SetFrameHook(nullptr);
}

// The script-end check runs before each frame, so the return counts frames played. The button is
// down on odd frames. The 300 ms step follows afterFrame, which sees the state the frame left.
int PlayStory(int maxFrames, const std::function<void()>& afterFrame) {
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (scriptState.currentLine >= scriptState.lineCount) return frame;
    PlayStoryFrame(640, 400, frame % 2, 0);
    if (afterFrame) afterFrame();
    kit::test::AdvanceClock(300);
  }
  return maxFrames;
}

void PlayStoryFrame(int x, int y, int buttons, int clockMs) {
  // This frame's input only. The hook is removed after the pump.
  kit::test::SetFrameHook([x, y, buttons](kit::test::Frame& f) {
    f.SetMouse(x, y);
    f.SetButtons(buttons);
    f.SetWindowActive(true);
  });
  PumpWindowMessages();
  kit::test::SetFrameHook(nullptr);
  RunStoryFrame();
  DrawGameScreen();
  kit::test::AdvanceClock(clockMs);
}

void ClearScreen() {
  SetDrawTarget(kBackScreen);
  ClearDrawTarget(0);
  SetBlendMode(0, 0);
}

std::uint32_t Pixel(int x, int y) { return kit::test::BackScreen().At(x, y); }

int BrightPixels(int x1, int y1, int x2, int y2) {
  const kit::test::Picture picture = kit::test::BackScreen();
  int count = 0;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      const std::uint32_t p = picture.At(x, y);
      // Channels come from 0xAARRGGBB. White counts, while kWindowColour and kClickWaitColour,
      // each with zero channels, never count.
      if (((p >> 16) & 255) > 160 && ((p >> 8) & 255) > 160 && (p & 255) > 160) ++count;
    }
  }
  return count;
}

}  // namespace script_test
