// A run of the game after another run in the same process starts as a fresh
// program does.
//
// The first run leaves something behind in every area: the music room and
// the settings screen visited, the sound effects muted, a save and a load, a
// quick return whose file could not be written, pictures shown and moving, a
// background slide, the filters and run lines, a CG, the cockpit starting up
// with its windows and alert, sounds in the ring and music playing, a
// pending choice, the window hidden, the name colour switched, auto mode on
// and the skip key held, the backlog view open, a screenshot taken, a volume
// changed, another window size and frame time. The run after it goes from
// the title through the opening movie to its first messages, a choice and
// the backlog view, and must show the same pictures and hold the same state,
// frame by frame, as the same run in a program of its own: this test program
// started again for that run alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "config_screen.h"
#include "content_builder.h"
#include "demo_content.h"
#include "effects.h"
#include "gallery.h"
#include "game_fixture.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "load_game.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "message_window.h"
#include "music_room.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "title.h"
#include "window_buttons.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Set in the program started again for the reference run: where its record
// goes and where the demo content lies.
constexpr char kRecordEnv[] = "NOVEL_FRESH_RUN_RECORD";
constexpr char kContentEnv[] = "NOVEL_FRESH_RUN_CONTENT";

constexpr int kRestX = 100, kRestY = 300;   // over no button, choice row or guard box in either window
constexpr int kKeyA = 0x1E, kKeyE = 0x12;

// ---- the run compared --------------------------------------------------

// Its settings row names neither a window size nor a text speed, so the
// program keeps the size (1280 x 720) and the frame time (30 ms) it starts
// with, where an earlier run's would show.
const std::vector<std::string> kComparedScript = {
    "@@op",
    "@@bgm,./bgm/格納庫の朝.mp3",
    "@@message,星屑基地、午前六時。$格納庫に朝の光が差し込んでいる。$emp",   // no speaker yet
    "@@back,./back/hangar.jpg",
    "@@chara,200,80,3,3,./08/mina_normal.png",
    "@@quake,s",
    "@@name,ミナ",
    "@@ruby,ほしくず$emp$emp",
    "@@message,おはよう、星屑の試験飛行だね。$emp$emp",
    "@@mescat,緊張してる？$emp$emp,null,SE,./se/Rabit.mp3",
    "@@select,まっすぐ向かう@@main_route,寄り道する@@detour",
    "@@label detour",
    "@@name,mess",
    "@@message,寄り道の先には別の物語が待っている。$emp$emp",
    "@@label main_route",
    "@@name,カイ",
    "@@message,緊張なんてしてない。$機体の最終点検をしていただけだ。$emp",
};
constexpr int kComparedLastLine = 16;

// '@' on the title (a fresh program has no story to go back to), Start, the
// opening movie clicked away once it has played 5 s, a click on each message
// shown whole (with Down and Shift+S at the first one), the choice's first
// row, and the backlog view opened at the last message.
class ComparedPlayer {
 public:
  bool done = false;

  void Frame(kit::test::Frame& f) {
    if (currentScene != scene_) {
      scene_ = currentScene;
      sceneFrames_ = 0;
    }
    ++sceneFrames_;
    ++sinceAction_;
    if (done) {
      f.CloseWindow();
      return;
    }
    f.SetMouse(kRestX, kRestY);
    switch (currentScene) {
      case kSceneTitle:
        if (sceneFrames_ == 3) f.Tap(kit::kKeyAt, 0);
        if (sceneFrames_ == 8) f.Click(998, 351);   // Start
        break;
      case kSceneOpeningMovie:
        if (sceneFrames_ == 3) {
          kit::test::AdvanceClock(5001);
          f.Click(kRestX, kRestY);
        }
        break;
      case kSceneStory:
        Story(f);
        break;
      case kSceneBacklog:
        done = sceneFrames_ == 15;
        break;
      default:
        done = true;
        break;
    }
  }

 private:
  void Story(kit::test::Frame& f) {
    if (sinceAction_ < 22) return;
    if (choicePending == 1 && choiceDisplayArmed != 0) {
      f.SetMouse(900, 250);   // row 1
      f.Click(900, 250, 1);
    } else if (waitForClick != 1 || !textComplete) {
      return;
    } else if (probes_ == 0) {
      f.Tap(kit::kKeyDown, 0);
      ++probes_;
    } else if (probes_ == 1) {
      f.Tap(kit::kKeyLeftShift);
      f.Tap(kit::kKeyS);
      ++probes_;
    } else if (scriptState.currentLine == kComparedLastLine + 1) {
      f.AddWheel(1);
    } else {
      f.Click(kRestX, kRestY, 1);
    }
    sinceAction_ = 0;
  }

  Scene scene_ = -1;
  int sceneFrames_ = 0;
  int sinceAction_ = 0;
  int probes_ = 0;
};

// ---- the run before it -------------------------------------------------

// Its settings row names 960 x 540. On the title: the music room (which only
// a test can open), and the settings screen, where the sound effects are
// muted. '@' on the title replays the resume file up to the first message
// (line 17), which starts the cockpit; a save there in place 1, and '@',
// whose record the file cannot take. Load on the title brings place 1 back
// with the cockpit up. By frames: the opening movie, a sound, the second
// message (line 21) and keys there; a click on to the quake, the slide, a
// picture appearing, another moving and the choice; keys while it waits.
const std::vector<std::string> kFirstScript = {
    "@@bgm,./bgm/格納庫の朝.mp3",
    "@@back,./back/hangar.jpg",
    "@@chara,200,80,3,3,./08/mina_normal.png",
    "@@chara,1800,80,4,4,./08/kai_normal.png",
    "@@filter,past",
    "@@back,./back/sky.jpg,blue",
    "@@run",
    "@@zoom,11,2",
    "@@cg,hangar,1",
    "@@armerOn",
    "@@comWindow,./back/operator.png",
    "@@zoomWin,800,300,320,180",
    "@@usaAlart,on",
    "@@ecm,on",
    "@@seload,./se/door.ogg",
    "@@name,ミナ",
    "@@ruby,ほしくず$emp$emp",
    "@@message,おはよう、星屑の試験飛行だね。$emp$emp",
    "@@op",
    "@@mescat,緊張してる？$emp$emp,null,SE,./se/Rabit.mp3",
    "@@name,カイ",
    "@@message,緊張なんてしてない。$emp$emp",
    "@@quake,l",
    "@@attack,./back/sunset.jpg,3,10,./se/impact.wav",
    "@@chara,650,80,7,7,./08/mina_smile.png",
    "@@move,4",
    "@@select,まっすぐ向かう@@main_route,寄り道する@@detour",
    "@@label detour",
    "@@message,寄り道。$emp$emp",
    "@@label main_route",
    "@@message,まっすぐ。$emp$emp",
};
constexpr int kFirstResumeLine = 17;
constexpr int kFirstKeysLine = 21;

// Places at 960 x 540: the title's Load and Config items, the settings
// screen's sound effect mute, the window's Save button, a save or load
// screen's place 1.
constexpr int kItemX = 749, kLoadItemY = 321, kConfigItemY = 378;
constexpr int kSeMuteX = 501, kSeMuteY = 238;
constexpr int kSaveButtonX = 776, kSaveButtonY = 432;
constexpr int kPlaceX = 250, kPlaceY = 100;

class FirstPlayer {
 public:
  int phase = 0;

  void Frame(kit::test::Frame& f) {
    if (currentScene != scene_) {
      scene_ = currentScene;
      sceneFrames_ = 0;
      sinceClick_ = 0;
      if (currentScene == kSceneTitle) ++titleVisits_;
    }
    ++sceneFrames_;
    ++phaseFrames_;
    ++sinceClick_;
    f.SetMouse(kRestX, kRestY);
    if (rightHeld_) {   // a right click lasts one frame, whatever screen it left
      f.SetButtons(0);
      rightHeld_ = false;
    }
    switch (currentScene) {
      case kSceneTitle:
        if (sceneFrames_ != 3) return;
        if (titleVisits_ == 1) {
          currentScene = kSceneMusicRoom;
        } else if (titleVisits_ == 3) {
          f.Tap(kit::kKeyAt, 0);   // the story left in an earlier run
        } else {
          const int y = titleVisits_ == 2 ? kConfigItemY : kLoadItemY;
          f.SetMouse(kItemX, y);
          f.Click(kItemX, y);
        }
        return;
      case kSceneMusicRoom:
        if (sceneFrames_ == 3) currentScene = kSceneTitle;
        return;
      case kSceneConfig:
        if (sceneFrames_ == 6) {
          f.SetMouse(kSeMuteX, kSeMuteY);
          f.Click(kSeMuteX, kSeMuteY, 0);   // a held press would unmute again
        }
        if (sceneFrames_ == 14) RightClick(f);
        return;
      case kSceneSave:
      case kSceneLoad:
        if (sceneFrames_ == 6) {
          f.SetMouse(kPlaceX, kPlaceY);
          f.Click(kPlaceX, kPlaceY, 0);
        }
        if (currentScene == kSceneSave && sceneFrames_ == 14) RightClick(f);
        return;
      case kSceneOpeningMovie:
        if (sceneFrames_ == 3) {
          kit::test::AdvanceClock(5001);
          f.Click(kRestX, kRestY, 6);   // held on into the story
        }
        return;
      default:
        break;
    }
    const bool waiting = waitForClick == 1 && textComplete;
    switch (phase) {
      case 0:   // the replayed first message: a save, then '@'
        if (!waiting || sinceClick_ < 22) break;
        sinceClick_ = 0;
        if (saved_) {
          f.Tap(kit::kKeyAt, 0);
          Next();
        } else {
          f.SetMouse(kSaveButtonX, kSaveButtonY);
          f.Click(kSaveButtonX, kSaveButtonY, 1);
          saved_ = true;
        }
        break;
      case 1:   // loaded: on to the second message
        if (!waiting || sinceClick_ < 22) break;
        sinceClick_ = 0;
        if (scriptState.currentLine == kFirstKeysLine + 1) {
          Next();
        } else {
          f.Click(kRestX, kRestY, 1);
        }
        break;
      case 2:   // keys at that message, then on to the choice
        switch (phaseFrames_) {
          case 5: f.Tap(kKeyE); break;                // name colour
          case 25: f.Tap(kit::kKeyDown, 0); break;    // BGM level
          case 30:                                    // screenshot
            f.Tap(kit::kKeyLeftShift);
            f.Tap(kit::kKeyS);
            break;
          case 35: f.Tap(kKeyA); break;               // auto mode
          case 90: f.Click(kRestX, kRestY, 1); break;
          default: break;
        }
        if (choicePending == 1) Next();
        break;
      default:   // while the choice waits
        switch (phaseFrames_) {
          case 1: f.SetKey(kit::kKeyLeftCtrl, true); break;   // skip, held to the end
          case 12: RightClick(f); break;                      // the window hidden
          case 30: f.AddWheel(1); break;                      // the backlog view
          case 35: f.CloseWindow(); break;
          default: break;
        }
        break;
    }
  }

 private:
  void Next() {
    ++phase;
    phaseFrames_ = 0;
  }
  void RightClick(kit::test::Frame& f) {
    f.SetButtons(2);
    rightHeld_ = true;
  }

  Scene scene_ = -1;
  int sceneFrames_ = 0;
  int phaseFrames_ = 0;
  int sinceClick_ = 0;
  int titleVisits_ = 0;
  bool saved_ = false;
  bool rightHeld_ = false;
};

// ---- what the game shows and holds ---------------------------------------

// FNV-1a over 8-byte words (the tail bytes one by one).
std::uint64_t Hash(const void* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
  }
  for (; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

template <typename T>
  requires std::is_arithmetic_v<T>
void Put(std::ostream& out, T value) {
  out << +value << ' ';
}

template <std::size_t N>
void Put(std::ostream& out, const char (&text)[N]) {
  out << '"';
  for (std::size_t i = 0; i < N && text[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out << c;
    } else {
      out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << +c << std::dec;
    }
  }
  out << "\" ";
}

// A kit handle: '#' and its number, which RankHandles makes the run's own,
// and what it holds now (a picture's size, a sound's play state, a font, or
// "gone").
struct Handle {
  int value;
};
void Put(std::ostream& out, Handle handle) {
  const int h = handle.value;
  if (h <= 0) {
    out << h << ' ';
    return;
  }
  out << '#' << h;
  int width = 0, height = 0, state = 0;
  if (GetGraphDimensions(h, &width, &height) == 0) {
    out << '(' << width << 'x' << height << ") ";
  } else if ((state = GetSoundHandlePlayState(h)) >= 0) {
    out << '(' << (state == 1 ? "playing" : "stopped") << ") ";
  } else if (GetFormatStringWidthWithFont(h, "%s", "A") >= 0) {
    out << "(font) ";
  } else {
    out << "(gone) ";
  }
}
// Arrays of handles, as handles.
template <std::size_t N>
std::vector<Handle> Handles(const int (&values)[N]) {
  std::vector<Handle> handles;
  for (int value : values) handles.push_back({value});
  return handles;
}
template <std::size_t N, std::size_t M>
std::vector<Handle> Handles(const int (&values)[N][M]) {
  std::vector<Handle> handles;
  for (const auto& row : values)
    for (int value : row) handles.push_back({value});
  return handles;
}
void Put(std::ostream& out, const std::vector<Handle>& handles) {
  out << "[ ";
  for (Handle h : handles) Put(out, h);
  out << "] ";
}

void Put(std::ostream& out, const SpriteSlot& s) {
  for (int v : {s.imageId, s.slot}) Put(out, v);
  Put(out, Handle{s.image});
  for (int v : {s.x, s.y, s.width, s.height, s.alpha, s.state}) Put(out, v);
}
void Put(std::ostream& out, const CharaImageEntry& e) {
  Put(out, e.id);
  Put(out, Handle{e.image});
  Put(out, e.file);
}
void Put(std::ostream& out, const CgLayer& layer) {
  Put(out, layer.alpha);
  Put(out, layer.mode);
  Put(out, Handle{layer.picture});
  Put(out, layer.name);
}
void Put(std::ostream& out, const ChoiceRecord& choice) {
  Put(out, choice.text);
  Put(out, choice.label);
}
void Put(std::ostream& out, const SaveRecord& record) {
  Put(out, record.line);
  Put(out, record.scriptName);
  Put(out, record.name);
  Put(out, record.message);
}

template <typename T, std::size_t N>
void Put(std::ostream& out, const T (&values)[N]) {
  out << "[ ";
  for (const T& value : values) Put(out, value);
  out << "] ";
}

#define PUT(value) (out << #value << ' ', Put(out, value), out << '\n')
#define PUT_HANDLE(value) (out << #value << ' ', Put(out, Handle{value}), out << '\n')
#define PUT_HANDLES(value) (out << #value << ' ', Put(out, Handles(value)), out << '\n')

// Every area's globals that a run reads or shows, kit handles included (a
// run that loads its pictures in another order holds other numbers).
std::string GameState() {
  std::ostringstream out;
  // Start-up and the scene loop.
  PUT(launchMode); PUT_HANDLE(cursorImage); PUT_HANDLE(settingsClickSound); PUT(gameImagesLoaded);
  PUT(currentScene); PUT(returnScene); PUT_HANDLE(movieHandle); PUT(storyStopped); PUT(scriptWait);
  out << "message boxes " << kit::test::MessageBoxCalls().size() << '\n';
  // Settings and sound.
  PUT(masterLevel); PUT(bgmLevel); PUT(bgmVolume); PUT(seLevel); PUT(seVolume);
  PUT(windowSizeSetting); PUT(fullScreen); PUT(screenWidth); PUT(screenHeight);
  PUT(windowOpacityLevel); PUT(windowAlpha); PUT(customCursorOn); PUT(cursorAutoHide);
  PUT(messageSpeed); PUT(frameSleepMs); PUT(bgmFadeStep); PUT(fontName); PUT_HANDLE(messageFont);
  PUT_HANDLE(messageEdgeFont); PUT(skipReadOnly);
  PUT_HANDLE(bgmHandle); PUT(bgmName); PUT_HANDLES(seHandles); PUT(seNextIndex); PUT(bgmFading);
  PUT(fadeVolume);
  // The script and the interpreter.
  PUT(scriptState.name); PUT(scriptState.lineCount); PUT(scriptState.currentLine); PUT(readProgressLine);
  PUT(speakerName); PUT(savedBackgroundName); PUT(centreMode); PUT(centreWhite);
  // The message window, its buttons and the story input.
  PUT(windowName); PUT(windowLines); PUT(rubyLines); PUT(rubyFlag); PUT(rubyShown);
  PUT(lastLineIndex); PUT(lastLineLength); PUT(typeLineIndex); PUT(typeCharIndex);
  PUT(textComplete); PUT(completeTime); PUT(viewpoint); PUT(windowHidden); PUT(nameColourToggle);
  PUT(backlogOpen); PUT(backlogReturned); PUT_HANDLES(windowImages); PUT_HANDLE(windowImage);
  PUT_HANDLE(clickWaitImage); PUT_HANDLE(logBackImage); PUT_HANDLE(sliderShownImage);
  PUT(messageImagesLoaded);
  PUT_HANDLES(shownButtonImage); PUT(hoveredButton); PUT(buttonHovered); PUT(windowButtonImagesLoaded);
  PUT(inputLock); PUT(lastInputTime); PUT(skipping); PUT(skipLatch); PUT(autoMode);
  PUT(waitForClick); PUT(mouseX); PUT(mouseY); PUT(cursorVisible); PUT(systemCursorShown);
  PUT(lastMouseMoveTime); PUT(nameKeyTime); PUT(volumeKeyTime);
  out << "keys down";
  for (int key = 0; key < 256; ++key) {
    if (keyStates[key] != 0) out << ' ' << key;
  }
  out << '\n';
  // The stage and the effects.
  PUT(charaImages); PUT(spriteSlots); PUT(spriteOrgX); PUT(spriteOrgY); PUT(spriteCount);
  PUT(allLeave); PUT(quakeSwings); PUT(quakeStep); PUT(quakeCount); PUT(fallFrame); PUT(fallSpeed);
  PUT(blinkCount); PUT(blinkStep); PUT(blinkOffset); PUT(zoomFactor); PUT(bobStep);
  PUT(stageImagesPending); PUT_HANDLE(shownBackgroundImage); PUT(shownBackgroundFile);
  PUT(overlayEffect); PUT(pastFlag); PUT(blueFlag); PUT(runFlag); PUT(transitionMode);
  PUT_HANDLE(transitionPicture); PUT_HANDLE(transitionCover); PUT(transitionName); PUT(transitionFrames);
  PUT(transitionFrame); PUT(transitionOffsetX); PUT(transitionOffsetY); PUT(transitionDone);
  PUT(timePassedOn); PUT(timePassedPhase); PUT(flashAlpha); PUT(flashStep); PUT(bloodImageAlpha);
  PUT(runFrame); PUT(runSwitchTime); PUT_HANDLE(pastFilterImage); PUT_HANDLES(runLinesImages);
  PUT_HANDLE(bloodImage); PUT_HANDLE(blueFilterImage); PUT(cgLayers); PUT(cgCurrentLayer); PUT(cgOverlayOn);
  // The cockpit.
  const BattleState& b = battleState;
  PUT(armourHudOn); PUT(alertStep); PUT(hudImagesPending); PUT_HANDLE(blackFilterImage);
  PUT_HANDLE(cutInAltImage);
  PUT(shotsLeft); PUT(shotPaused); PUT(shotWaits); PUT_HANDLE(shotSound); PUT(flashColour);
  PUT(b.cutHoleX); PUT(b.cutAlpha); PUT(b.panelReveal); PUT(b.frameReveal); PUT(b.centerReveal);
  PUT(b.bootTurns); PUT(b.bootAngle); PUT(b.commOpen); PUT(b.zoomOpen); PUT(b.alertAlpha);
  PUT(b.zoomRect); PUT(b.zoomName); PUT(b.commName); PUT_HANDLE(b.cutInImage);
  PUT_HANDLE(b.commImage); PUT_HANDLE(b.zoomImage); PUT_HANDLE(b.cockpitTarget); PUT_HANDLE(b.standbyShown);
  PUT(b.bootDone); PUT(b.mainMonitorReady); PUT(b.standbyDone); PUT(b.ecmOn); PUT(b.comWinOn);
  PUT(b.zoomWinOn); PUT(b.alertOn);
  // The backlog, newest first.
  const BacklogEntry* e = backlogHead;
  for (int i = 0; e != nullptr && i < kBacklogSize; ++i, e = e->older) {
    out << "backlog entry " << e - backlogRing << ' ';
    Put(out, e->name);
    Put(out, e->lines);
    out << e->lastLineLength << ' ' << e->lineCount << '\n';
  }
  PUT(backlogWriteIndex); PUT(backlogPage); PUT(backlogAtOldest); PUT_HANDLE(closeButtonShown);
  out << "slider";
  for (int v : {slider.x, slider.top, slider.bottom, slider.width, slider.thumbY, slider.thumbHeight,
                slider.divisions, slider.position, int{slider.dragging}})
    out << ' ' << v;
  out << '\n';
  // Choices, loading and saving, screenshots, the title.
  PUT(choices); PUT(choicePending); PUT(choiceCount); PUT_HANDLES(choiceImages); PUT(choiceDisplayArmed);
  PUT(choiceRowCount); PUT(choiceImagesLoaded); PUT_HANDLES(choiceRowImages); PUT(choiceRowTexts);
  PUT(replaying); PUT(resumeUnwritten); PUT(unwrittenResume); PUT(resumeRecord); PUT(loadTarget);
  PUT(slotPage); PUT(slotHasData); PUT(slotPageNumber); PUT(loadChosen); PUT(hoveredControl);
  PUT(hoverResetPending); PUT(screenMouseX); PUT(screenMouseY);
  PUT(screenshotIdle); PUT(screenshotKeyTime);
  PUT_HANDLE(titleBgm); PUT_HANDLE(clickSound); PUT_HANDLE(titleBackground);
  // The settings screen, the music room, the gallery.
  PUT(configTab); PUT(configLeave); PUT(fontListCount); PUT(fontListPositions); PUT(fontListOpen);
  PUT(mutedBgmLevel); PUT(mutedSeLevel); PUT(mutedMasterLevel);
  PUT(musicLastIndex); PUT(musicTrackPath); PUT(selectedTrack); PUT(musicHoverId); PUT(musicPlaying);
  PUT(musicLoop); PUT_HANDLE(musicRoomSound); PUT_HANDLES(galleryThumbnails); PUT_HANDLE(galleryBackground);
  return out.str();
}

#undef PUT
#undef PUT_HANDLE
#undef PUT_HANDLES

// Each file of the game directory with its size and contents' hash.
std::string FilesIn(const fs::path& folder) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ostringstream line;
    line << fs::relative(entry.path(), folder).string() << ' ' << bytes.size() << ' ' << std::hex
         << Hash(bytes.data(), bytes.size());
    files.push_back(line.str());
  }
  std::sort(files.begin(), files.end());
  std::string text = "files\n";
  for (const std::string& file : files) text += file + '\n';
  return text;
}

// What a run showed and held: one entry per pumped frame (the picture last
// presented, when it is new, and the state as the frame begins), then the
// state after the run and the files it left.
using Record = std::vector<std::string>;

// Handle numbers go on from one run to the next in a process: each handle
// seen alive in the record becomes its place among those, which keeps which
// are the same and in which order they were made; one never seen alive (an
// earlier run's) becomes "#?".
void RankHandles(Record& record) {
  auto number = [](const std::string& entry, std::size_t at, std::size_t* end) {
    *end = at + 1;
    while (*end < entry.size() && std::isdigit(static_cast<unsigned char>(entry[*end]))) ++*end;
    return std::atoll(entry.c_str() + at + 1);
  };
  std::vector<long long> alive;
  for (const std::string& entry : record) {
    for (std::size_t at = entry.find('#'), end = 0; at != std::string::npos; at = entry.find('#', end)) {
      const long long value = number(entry, at, &end);
      if (entry.compare(end, 6, "(gone)") != 0) alive.push_back(value);
    }
  }
  std::sort(alive.begin(), alive.end());
  alive.erase(std::unique(alive.begin(), alive.end()), alive.end());
  for (std::string& entry : record) {
    std::string ranked;
    std::size_t from = 0;
    for (std::size_t at = entry.find('#'); at != std::string::npos; at = entry.find('#', from)) {
      ranked.append(entry, from, at - from);
      const long long value = number(entry, at, &from);
      const auto place = std::lower_bound(alive.begin(), alive.end(), value);
      ranked += place != alive.end() && *place == value ? '#' + std::to_string(place - alive.begin()) : "#?";
    }
    entry = ranked + entry.substr(from);
  }
}

template <typename Player>
Record PlayRecorded(const game_fixture::GameDir& dir, Player& player, int answer) {
  Record record;
  std::uint64_t flips = 0;
  game_fixture::RunOptions run;
  run.messageBoxAnswer = answer;
  run.maxFrames = 3000;
  run.hook = [&](kit::test::Frame& f) {
    std::ostringstream head;
    head << "frame " << f.index << " clock " << f.nowMs << " flips " << kit::test::FlipCount();
    if (kit::test::FlipCount() != flips) {
      flips = kit::test::FlipCount();
      const kit::test::Picture picture = kit::test::LastPresentedFrame();
      head << " picture " << picture.width << 'x' << picture.height << ' ' << std::hex
           << Hash(picture.pixels.data(), picture.pixels.size() * sizeof picture.pixels[0]);
    }
    record.push_back(head.str() + '\n' + GameState());
    player.Frame(f);
  };
  game_fixture::RunGame(dir, run);
  record.push_back("after the run\n" + GameState());
  record.push_back(FilesIn(dir.path()));
  RankHandles(record);
  return record;
}

game_fixture::Setup DemoKeys() {
  game_fixture::Setup setup;
  setup.elem = make_content::kElem;
  setup.key = make_content::kKey;
  return setup;
}

Record PlayComparedRun(const fs::path& content) {
  game_fixture::GameDir dir("e2e_fresh_run", DemoKeys());
  if (!e2e::CopyContentInto(content, dir) || !dir.WriteScriptUtf8("script/maf.rvk5", kComparedScript) ||
      !dir.Exec("UPDATE t_parameter SET window_size = 0, speed = 0;")) {
    return {"the compared run's directory could not be made: " + dir.error()};
  }
  ComparedPlayer player;
  return PlayRecorded(dir, player, IDNO);
}

bool WriteRecord(const fs::path& path, const Record& record) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& entry : record) out << entry.size() << '\n' << entry;
  return static_cast<bool>(out);
}

Record ReadRecord(const fs::path& path) {
  Record record;
  std::ifstream in(path, std::ios::binary);
  std::size_t size = 0;
  while (in >> size && in.get() == '\n') {
    std::string entry(size, '\0');
    if (!in.read(entry.data(), static_cast<std::streamsize>(size))) break;
    record.push_back(std::move(entry));
  }
  return record;
}

// The lines of two entries that differ: those that differ in more than the
// places of their handles first (a run that makes one handle more or fewer
// moves the places of all later ones).
std::string Difference(const std::string& fresh, const std::string& second) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  };
  auto withoutPlaces = [](std::string line) {
    for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
      std::size_t end = at + 1;
      while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '?'))
        ++end;
      line.erase(at + 1, end - at - 1);
    }
    return line;
  };
  const std::vector<std::string> want = lines(fresh), got = lines(second);
  std::string text, placesOnly;
  int shown = 0;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "", g = i < got.size() ? got[i] : "";
    if (w == g) continue;
    std::string& to = withoutPlaces(w) == withoutPlaces(g) ? placesOnly : text;
    if (++shown > 40) break;
    to += "  fresh:  " + w.substr(0, 300) + "\n  second: " + g.substr(0, 300) + '\n';
  }
  return text + placesOnly;
}

// The compared run in a program of its own: this test program started again
// with only this test, which then plays that run alone and writes its record.
class ReferenceProgram {
 public:
  ReferenceProgram(const fs::path& content, const fs::path& folder)
      : record_(folder / "record"), log_(folder / "log") {
    char exe[PATH_MAX] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args = {exe, std::string("--gtest_filter=") + test->test_suite_name() + "." +
                                              test->name()};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "GTEST_", 6) != 0) env.emplace_back(*e);   // no output file or shard of ours
    }
    env.push_back(std::string(kRecordEnv) + "=" + record_.string());
    env.push_back(std::string(kContentEnv) + "=" + content.string());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, exe, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ReferenceProgram() { Wait(); }

  // Waits for its end; its record, empty when it failed (error() says why).
  Record Finish() {
    const int status = Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error_ = "the reference program failed (status " + std::to_string(status) + "):\n" + Tail(log_);
      return {};
    }
    return ReadRecord(record_);
  }
  const std::string& error() const { return error_; }

 private:
  int Wait() {
    if (pid_ > 0) {
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    return status_;
  }
  static std::string Tail(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
  }

  fs::path record_, log_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string error_;
};

TEST(FreshRun, ARunAfterAnotherInOneProcessShowsAndHoldsWhatAFreshProgramDoes) {
  if (const char* recordPath = std::getenv(kRecordEnv)) {
    // This is the program started again: the reference run, and its record.
    const char* content = std::getenv(kContentEnv);
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(WriteRecord(recordPath, PlayComparedRun(content)));
    return;
  }

  std::string error;
  const fs::path& content = e2e::DemoContent(false, &error);
  ASSERT_FALSE(content.empty()) << error;
  media_fixtures::ScratchDir scratch("e2e_fresh_reference");
  ReferenceProgram reference(content, scratch.path());

  // The first run: the resume file leads to its first message, and its
  // temporary file is a folder, so that the quick return cannot write it.
  game_fixture::GameDir dir("e2e_fresh_first", DemoKeys());
  ASSERT_TRUE(e2e::CopyContentInto(content, dir));
  ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", kFirstScript)) << dir.error();
  ASSERT_TRUE(dir.Exec("UPDATE t_parameter SET window_size = 2;"));
  std::string resume(kResumeRecordBytes, '\0');
  std::memcpy(&resume[0], &kFirstResumeLine, 4);
  resume.replace(kResumeScriptOffset, 17, "./script/maf.rvk5");
  ASSERT_TRUE(dir.WriteFile("save/save00.dat", resume));
  fs::create_directories(dir.File("save/save00.tmp"));
  FirstPlayer first;
  game_fixture::RunOptions run;
  run.messageBoxAnswer = IDNO;
  run.maxFrames = 3000;
  run.hook = [&first](kit::test::Frame& f) { first.Frame(f); };
  game_fixture::RunGame(dir, run);

  // It left something in every area.
  int shown = 0, moving = 0;
  for (const SpriteSlot& s : spriteSlots) {
    shown += s.slot != 0;
    moving += s.slot != 0 && s.state != kSpriteShown;
  }
  const struct {
    const char* what;
    bool left;
  } leftBehind[] = {
      {"the backlog view open", currentScene == kSceneBacklog && backlogOpen && backlogHead != nullptr},
      {"a choice pending", choicePending == 1 && choiceDisplayArmed != 0},
      {"the window hidden, its name colour switched", windowHidden && nameColourToggle},
      {"auto mode on, the skip key held", autoMode && skipLatch && keyStates[kit::kKeyLeftCtrl] == 1},
      {"a screenshot taken, a volume changed, the sound effects muted",
       screenshotKeyTime > 0 && volumeKeyTime > 0 && bgmLevel == 4 && seLevel == 0 && mutedSeLevel == 5},
      {"the settings screen's font list and the music room's track names",
       fontListCount > 0 && musicLastIndex > 0},
      {"a save in place 1, loaded", slotHasData[0] && loadTarget == 0},
      {"a quick return's record kept in memory", resumeUnwritten && unwrittenResume.line == kFirstResumeLine},
      {"a background and three pictures, one still moving", shown == 4 && moving >= 1},
      {"a slide, the filters and run lines", transitionMode == 3 && pastFlag && blueFlag && runFlag},
      {"a CG shown", cgOverlayOn && cgLayers[cgCurrentLayer].mode == 1},
      {"the cockpit up with its windows and alert", armourHudOn && viewpoint == 3 && battleState.comWinOn &&
                                                        battleState.zoomWinOn && battleState.alertOn},
      {"sounds in the ring and music", seNextIndex > 0 && bgmName[0] != '\0'},
      {"a smaller window and a shorter frame", screenWidth == 960 && frameSleepMs != 30},
  };
  for (const auto& item : leftBehind) EXPECT_TRUE(item.left) << item.what;

  // The run after it and the same run in a program of its own.
  const Record second = PlayComparedRun(content);
  const Record fresh = reference.Finish();
  ASSERT_GE(fresh.size(), 3u) << reference.error();
  for (std::size_t i = 0; i < std::min(fresh.size(), second.size()); ++i) {
    if (fresh[i] == second[i]) continue;
    FAIL() << "entry " << i << " of " << fresh.size() << " differs from a fresh program's:\n"
           << Difference(fresh[i], second[i]);
  }
  EXPECT_EQ(second.size(), fresh.size());
  // The run reached its last message and the backlog view.
  EXPECT_NE(fresh[fresh.size() - 2].find("\ncurrentScene 2 \n"), std::string::npos);
}

}  // namespace
