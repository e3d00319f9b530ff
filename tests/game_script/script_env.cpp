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

std::unique_ptr<game_fixture::GameDir> g_dir;
std::filesystem::path g_previousDirectory;

game_fixture::Setup MakeSetup() {
  game_fixture::Setup setup;
  // T_CG names: one Japanese and one with a quote, as the scripts may use.
  setup.description.cgNames = {"cg00", "\xE5\xA4\x95\xE7\x84\xBC\xE3\x81\x91", "it's", "cg03"};
  return setup;
}

class ScriptEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_dir = std::make_unique<game_fixture::GameDir>("gamescript", MakeSetup());
    ASSERT_TRUE(g_dir->ok()) << g_dir->error();
    game_fixture::GameDir& d = *g_dir;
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

    g_previousDirectory = std::filesystem::current_path();
    std::filesystem::current_path(d.path());
    kit::test::EnableTestMode();
    SetScreenMode(1280, 720, 32, 60);
    SetWindowedMode(1);
    ASSERT_EQ(InitLibrary(), 0);

    screenWidth = 1280;
    screenHeight = 720;
    scaleX = screenWidth / 1920.0;
    scaleY = screenHeight / 1080.0;
    messageFont = CreateFontHandle(nullptr, 28, -1, kFontTypeAntialiased, -1, -1, 0, -1);
    messageEdgeFont = CreateFontHandle(nullptr, 28, -1, kFontTypeAntialiasedEdge, -1, 2, 0, -1);
    LoadStageImages();
    LoadMessageWindowImages();
    LoadChoiceImages();
  }

  void TearDown() override {
    EndLibrary();
    kit::test::DisableTestMode();
    std::filesystem::current_path(g_previousDirectory);
    g_dir.reset();
  }
};

const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

void DeleteIfHeld(int& handle) {
  if (handle > 0) DeleteKitHandle(handle, 0);
  handle = 0;
}

}  // namespace

game_fixture::GameDir& Dir() { return *g_dir; }

void ResetStory() {
  speakerName[0] = '\0';
  savedBackgroundName[0] = '\0';
  centreMode = centreWhite = false;

  messageSpeed = 2;
  ClearMessageWindow();
  for (auto& ruby : rubyLines) ruby[0] = '\0';
  rubyFlag = rubyShown = false;
  lastLineIndex = lastLineLength = 0;
  typeLineIndex = typeCharIndex = 0;
  textComplete = false;
  viewpoint = 0;
  windowImage = windowImages[0];
  windowHidden = nameColourToggle = backlogOpen = backlogReturned = false;
  if (backlogHead != nullptr) ClearBacklog(backlogHead);

  waitForClick = 0;
  skipping = skipLatch = autoMode = false;
  inputLock = false;
  scriptWait = replaying = storyStopped = false;
  currentScene = kSceneStory;
  frameSleepMs = 5;
  windowAlpha = 255;
  skipReadOnly = false;
  readProgressLine = 0;
  masterLevel = 10;
  bgmVolume = seVolume = 127;

  ClearSpriteSlots();
  for (CharaImageEntry& entry : charaImages) {
    DeleteIfHeld(entry.image);
    entry = CharaImageEntry{};
  }
  spriteCount = 0;
  allLeave = false;
  quakeSwings = 2;
  zoomFactor = 1;
  blinkCount = 0;
  blinkStep = 0;

  overlayEffect = kEffectNone;
  pastFlag = blueFlag = runFlag = false;
  transitionMode = 1;
  ClearCgLayers();
  cgOverlayOn = false;

  armourHudOn = false;
  if (hudImagesPending) LoadHudImages();
  BattleState& b = battleState;
  b.bootDone = b.panelShown = b.mainMonitorReady = b.batteryDone = b.cartridgeDone = false;
  b.radarDone = b.modesDone = b.standbyDone = false;
  b.ecmOn = b.suppressionOn = b.highFOn = b.comWinOn = b.zoomWinOn = b.alertOn = false;

  for (SoundHandle& handle : seHandles) DeleteIfHeld(handle);
  seNextIndex = 0;
  DeleteIfHeld(bgmHandle);
  CopyBounded(bgmName, "NULL");
  bgmFading = false;
  fadeVolume = 0.0f;

  std::memset(choices, 0, sizeof choices);
  choicePending = 0;
  choiceCount = 0;
  LoadChoiceImages();

  scriptState.lineCount = 0;
  scriptState.currentLine = 0;

  SetMouse(1500, 500);
  SetButtons(0);
  SetBlendMode(0, 0);
}

int RunLine(const std::string& sjisLine, int currentLine) {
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

PrintLog::PrintLog() {
  SetGamePrintObserver([this](const std::string& text) { lines_.push_back(text); });
}
PrintLog::~PrintLog() { SetGamePrintObserver(nullptr); }
bool PrintLog::Contains(const std::string& utf8) const {
  for (const std::string& line : lines_) {
    if (line.find(utf8) != std::string::npos) return true;
  }
  return false;
}

void SetMouse(int x, int y) { SetMousePosition(x, y); }

void SetButtons(int buttons) {
  kit::test::SetFrameHook([buttons](kit::test::Frame& f) { f.SetButtons(buttons); });
  PumpWindowMessages();
  kit::test::SetFrameHook(nullptr);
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
      if (((p >> 16) & 255) > 160 && ((p >> 8) & 255) > 160 && (p & 255) > 160) ++count;
    }
  }
  return count;
}

std::string Sjis(const std::string& utf8) { return core::Utf8ToSjis(utf8); }

}  // namespace script_test
