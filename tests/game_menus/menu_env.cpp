/*
 * Builds the game directory the menu tests share and puts the globals back between tests. A gtest
 * global environment writes, once, the screen backgrounds, the settings controls, the choice,
 * stage and cockpit pictures, a tone as WAV and MP3, an eleven-line route script and an empty save
 * folder. ControlColour and ChoiceColour give each control and choice picture its own colour, so a
 * test can tell from a screen pixel which file was drawn. ResetAll rebuilds the database and the
 * save folder and then calls ResetGlobals. ResetGlobals restores the kit's screen and the story,
 * stage, cockpit and save-screen globals.
 */
#include "menu_env.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "config_screen.h"
#include "core/codepage.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "message_window.h"
#include "music_room.h"
#include "save_load_screen.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"

namespace menu_test {

namespace {

using game_env::DeleteIfHeld;

// Control picture stems of the settings screen; the last three name their
// states Off, On and Over, the others _off, _on and _over.
constexpr const char* kControlStems[] = {
    "exit", "Size1", "Size2", "Size3", "gS_ON", "gS_OFF", "voL", "pG", "pT", "init", "vol_off",
    "T_Speed0", "T_Speed1", "T_Speed2", "T_Speed3", "ReturnToTitile", "GameEnd", "fontField"};
// The last three of the 18 stems ("ReturnToTitile", "GameEnd", "fontField") take the capitalised
// suffixes.
constexpr int kCapitalisedStems = 3;

// `stem` must index kControlStems and `state` must be 0 to 2. For example, stem 1 with kOn gives
// "02/Size1_on.png", and stem 15 with kOver gives "02/ReturnToTitileOver.png".
std::string ControlFile(int stem, int state) {
  const int count = static_cast<int>(std::size(kControlStems));
  static const char* const lower[3] = {"_off.png", "_on.png", "_over.png"};
  static const char* const upper[3] = {"Off.png", "On.png", "Over.png"};
  return std::string("02/") + kControlStems[stem] +
         (stem >= count - kCapitalisedStems ? upper : lower)[state];
}

class MenuEnvironment : public game_env::GameEnvironment {
 public:
  MenuEnvironment() : GameEnvironment("gamemenus") {}

 protected:
  // Runs once for the whole test program; the script gets ten message lines plus "@@end", which is
  // why a loaded script reports 11 lines.
  void WriteFiles(game_fixture::GameDir& d) override {
    for (const char* background : {"04/bg.jpg", "03/bg.jpg", "02/bg_g.jpg", "02/bg_t.jpg",
                                   "01/rootSelect.png", "05/MusicBack.jpg", "05/CGBack.jpg"})
      d.WritePicture(background, 16, 9, kBackgroundColour);
    d.WritePicture("05/CG_Gray.png", 16, 9, kThumbColour);
    d.WritePicture("04/bar_off.png", 8, 8, 0xFF202060);
    d.WritePicture("04/bar_on.png", 8, 8, 0xFF2020F0);
    d.WritePicture("back/NoData.jpg", 8, 8, 0xFF404040);
    for (int stem = 0; stem < static_cast<int>(std::size(kControlStems)); ++stem)
      for (int state : {kOff, kOn, kOver})
        d.WritePicture(ControlFile(stem, state), 8, 8, ControlColour(kControlStems[stem], state));
    d.WritePicture("01/Window_Message.png", 8, 8, 0xFF0000FF);
    for (int set = 0; set < 2; ++set) {
      static const char* const states[3] = {"Off", "On", "Over"};
      for (int state : {kOff, kOn, kOver})
        d.WritePicture(std::string("01/Choice_") + states[state] + (set == 1 ? "2" : "") + ".png", 8,
                       8, ChoiceColour(set, state));
    }
    d.WritePicture("chara/a.png", 4, 8, 0xFFA0A0A0);
    d.WritePicture("chara/b.png", 6, 8, 0xFFB0B0B0);
    d.WritePicture("back/room.png", 16, 9, 0xFF402010);
    d.WritePicture("08/cg.png", 16, 9, 0xFF204020);
    d.WritePicture("06/comm.png", 8, 8, 0xFF00A0A0);
    d.WritePicture("06/zoom.png", 8, 8, 0xFFA0A000);
    const auto tone = media_fixtures::TonePcm(22050, 1, 22050, 440.0);
    media_fixtures::WriteBytes(d.File("bgm/a.wav"), media_fixtures::MakeWav(tone, 1, 22050));
    media_fixtures::WriteBytes(d.File("bgm/Menu.mp3"), media_fixtures::MakeMp3(tone, 1, 22050));
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.push_back("@@message,text " + std::to_string(i));
    lines.push_back("@@end");
    ASSERT_TRUE(d.WriteScriptUtf8("script/maf.rvk5", lines)) << d.error();
    std::filesystem::create_directories(d.File("save"));
  }
};

// Registered during static initialisation, so the directory exists before any test runs; gtest
// owns the object and Dir() reaches it through this pointer.
auto* const g_environment =
    static_cast<MenuEnvironment*>(::testing::AddGlobalTestEnvironment(new MenuEnvironment));

}  // namespace

game_fixture::GameDir& Dir() { return g_environment->dir(); }

// Finds the stem's index by a linear search; an unknown stem fails an expectation and uses index
// 18. Red is 40 + 10 x index, green 30 + 100 x state and blue 0x55; "Size1" with kOver gives red
// 50 and green 230, so 0xFF32E655. Every index and state stays below 256.
std::uint32_t ControlColour(const std::string& stem, int state) {
  int index = 0;
  while (index < static_cast<int>(std::size(kControlStems)) && stem != kControlStems[index]) ++index;
  EXPECT_LT(index, static_cast<int>(std::size(kControlStems))) << stem;
  const std::uint32_t red = 40 + 10 * static_cast<std::uint32_t>(index);
  const std::uint32_t green = 30 + 100 * static_cast<std::uint32_t>(state);
  return 0xFF000055u | red << 16 | green << 8;
}

// Red 0x20 for set 0 and 0xD0 for set 1, green 40 + 100 x state, blue 0x30; set 1 with kOn gives
// 0xFFD08C30.
std::uint32_t ChoiceColour(int set, int state) {
  return 0xFF000000u | (set == 0 ? 0x20u : 0xD0u) << 16 | (40u + 100u * state) << 8 | 0x30u;
}

// Removing and recreating the save folder drops thumbnails and stray files that an earlier test
// left behind.
void ResetAll() {
  std::string error;
  ASSERT_TRUE(game_db::BuildDescription(Dir().Description(), game_db::DescriptionContent{}, &error))
      << error;
  std::filesystem::remove_all(Dir().File("save"));
  std::filesystem::create_directories(Dir().File("save"));
  ResetGlobals();
}

void ResetGlobals() {
  kit::test::ResetTestMode();   // hook, injected input, pump count and clock
  // Px() converts 1920 x 1080 base coordinates assuming this 1280 x 720 screen and scale.
  SetScreenMode(1280, 720, 32, 60);
  SetWindowedMode(1);
  game_env::SetScreenScale(1280, 720);

  game_env::ResetStoryGlobals();
  // Cutting each line at its first byte empties every message line without touching its buffer.
  for (auto& line : windowLines) line[0] = '\0';
  CopyBounded(windowName, "mess");
  returnScene = kSceneStory;
  bgmLevel = seLevel = 5;
  windowSizeSetting = 1;
  fullScreen = false;
  customCursorOn = cursorAutoHide = false;
  messageSpeed = 1;
  windowOpacityLevel = 5;
  fontListOpen = false;   // it outlives a visit of the settings screen

  CancelChoice();
  choiceCount = 0;
  std::memset(choices, 0, sizeof choices);

  std::memset(spriteOrgX, 0, sizeof spriteOrgX);
  std::memset(spriteOrgY, 0, sizeof spriteOrgY);
  timePassedOn = false;
  transitionName[0] = '\0';

  ResetHudState();
  LoadHudImages();
  battleState.zoomName[0] = battleState.commName[0] = '\0';
  battleState.enmNum = battleState.enmRot = 0;
  battleState.tag1 = battleState.tag2 = battleState.tag3 = battleState.tag4 = battleState.tag5 = 0;
  battleState.radarEnemyOn = false;
  for (int& v : battleState.zoomRect) v = 0;

  // Zeroes only the members laid out before `lines`, so the script's line storage and any later
  // members are left as they are.
  std::memset(&scriptState, 0, offsetof(ScriptState, lines));
  std::memset(slotPage, 0, sizeof slotPage);
  std::memset(slotHasData, 0, sizeof slotHasData);
  // Frees the page's held thumbnail handles instead of zeroing them, so no picture outlives the
  // test.
  for (GraphHandle& h : slotThumbnail) DeleteIfHeld(h);
  std::memset(&resumeRecord, 0, sizeof resumeRecord);
  loadTarget = 200;
  std::memset(screenKeys, 0, sizeof screenKeys);
  std::memset(keyStates, 0, sizeof keyStates);
  musicLastIndex = 0;
  selectedTrack = 21;
}

// The hook stays set only while `body` runs; it is cleared as soon as `body` returns, so later
// pumps see no injected input.
void WithFrames(const std::function<void(kit::test::Frame&)>& hook, const std::function<void()>& body) {
  kit::test::SetFrameHook([hook](kit::test::Frame& f) {
    hook(f);
    // A screen that does not end by itself must not hang a failing test.
    if (f.index > 20000) f.SetKey(kit::kKeyEscape, true);
  });
  body();
  kit::test::SetFrameHook(nullptr);
}

}  // namespace menu_test
