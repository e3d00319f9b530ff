// A run of the game after another run in the same process starts as a fresh
// program does.
//
// The first run leaves something behind in every area: the music room and
// the settings screen visited, volumes muted, a save and a load, a quick
// return whose file could not be written, an Esc that closed the save screen
// still held, pictures shown, falling, moving and blinking, a quake cut
// short, a slide, blood, the filters and run lines, two CGs, a centred
// message, the cockpit with its windows and alert, sounds in the ring and
// music playing, rows taken at choices and a choice pending, the window
// hidden, the name colour switched and auto mode on with their keys still
// held, the skip key held, the backlog view opened again, a screenshot
// taken, a volume changed, another window size and frame time. A run that
// ends there cannot also end in a movie or held by an effect: another run
// leaves those, ending in the ending movie with the story left for the
// title, shots and their hold cut short by '@', and the music fading.
// The run after each goes from the title through the opening movie to its
// first messages, a choice and the backlog view, and must show the same
// pictures and hold the same state, frame by frame, as the same run in a
// program of its own: this test program started again for that run alone.
// What it compares is every global the game's headers declare (the last
// test below sees that none is left out).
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
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "config_screen.h"
#include "content_builder.h"
#include "database.h"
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
#include "route_select.h"
#include "save_game.h"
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

// Its settings row names 960 x 540 and the cursor design. On the title: the
// music room (which only a test can open), where a track is picked, looped
// and played, and the settings screen, where the sound effects are muted,
// the music and master volume muted and put back, and the font list opened.
// '@' on the title replays the resume file, along its row at the first
// choice, up to the first message, which starts the cockpit; a save there in
// place 1, and '@', whose record the file cannot take. Load on the title
// brings place 1 back with the cockpit up. By frames: the opening movie, a sound, the second message and
// keys there, the save screen opened and left by an Esc held from then on; a
// click on to a fall, a row taken at a choice, a centred message, pictures
// again, a second CG, blood, run lines, a quake cut short by a blink that
// goes on, a slide, a picture moving and the last choice; keys while it
// waits, and the backlog view closed and opened again.
const std::vector<std::string> kFirstScript = {
    "@@bgm,./bgm/格納庫の朝.mp3",
    "@@back,./back/hangar.jpg",
    "@@chara,200,80,3,3,./08/mina_normal.png",
    "@@chara,1800,80,4,4,./08/kai_normal.png",
    "@@select,格納庫を見渡す@@hangar,空を見上げる@@sky",
    "@@label hangar",
    "@@filter,past",
    "@@label sky",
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
    "@@message,おはよう、$星屑の$試験飛行だね。",
    "@@op",
    "@@mescat,緊張してる？$emp$emp,きんちょう$emp$emp,SE,./se/Rabit.mp3",
    "@@name,カイ",
    "@@message,緊張なんてしてない。$機体の最終点検を$していただけだ。",
    "@@chara,1300,80,5,5,./08/kai_angry.png",
    "@@fall,5",
    "@@message,うわっ、段差が……！$emp$emp",
    "@@select,格納庫へ向かう@@go,もう少し話す@@talk",
    "@@label talk",
    "@@name,ミナ",
    "@@message,本当に？$手が震えているよ。$無理しないでね。",
    "@@message,その朝、$星屑は$静かに目を覚ました。,center",
    "@@label go",
    "@@chara,200,80,3,3,./08/mina_normal.png",
    "@@chara,1800,80,4,4,./08/kai_normal.png",
    "@@chara,650,80,7,7,./08/mina_smile.png",
    "@@cg,sortie,1",
    "@@blood",
    "@@run",
    "@@quake,l",
    "@@name,カイ",   // three lines, three frames: the quake swings twice
    "@@name,カイ",
    "@@name,カイ",
    "@@blink,30,100",
    "@@attack,./back/sunset.jpg,3,2,./se/impact.wav",
    "@@move,4",
    "@@select,まっすぐ向かう@@main_route,寄り道する@@detour",
    "@@label detour",
    "@@message,寄り道。$emp$emp",
    "@@label main_route",
    "@@message,まっすぐ。$emp$emp",
};
constexpr int kFirstResumeChoiceLine = 4, kFirstResumeChoiceRow = 1;
constexpr int kFirstResumeLine = 20;
constexpr int kFirstKeysLine = 24;
constexpr int kFirstChoiceLine = 28;   // the row taken after the load: row 2
constexpr int kFirstLastChoiceLine = 47;

constexpr int kKeyM = 0x32;

// Places at 960 x 540: the title's Start, Load and Config items, the
// settings screen's mutes, text tab and font field, the window's Save
// button, a save or load screen's place 1, choice rows 1 and 2, the
// music room's first track, Play, Stop and Loop.
constexpr int kItemX = 749, kStartItemY = 263, kLoadItemY = 321, kConfigItemY = 378;
constexpr int kMuteX = 501, kBgmMuteY = 157, kSeMuteY = 238, kMasterMuteY = 319;
constexpr int kTextTabX = 541, kTextTabY = 495, kFontFieldX = 190, kFontFieldY = 421;
constexpr int kSaveButtonX = 776, kSaveButtonY = 432;
constexpr int kPlaceX = 250, kPlaceY = 100;
constexpr int kRowX = 700, kRow1Y = 250, kRow2Y = 350;
constexpr int kTrackX = 191, kTrackY = 109, kPlayX = 437, kStopX = 479, kLoopX = 524, kMusicButtonY = 260;

// What both scripted players count: frames in the scene shown, frames since
// the last click, visits of the title; and a right click that lasts one
// frame, whatever screen it left.
class ScriptedPlayer {
 protected:
  void CountFrame(kit::test::Frame& f) {
    if (currentScene != scene_) {
      scene_ = currentScene;
      sceneFrames_ = 0;
      sinceClick_ = 0;
      if (currentScene == kSceneTitle) ++titleVisits_;
    }
    ++sceneFrames_;
    ++sinceClick_;
    if (rightHeld_) {
      f.SetButtons(0);
      rightHeld_ = false;
    }
  }
  void RightClick(kit::test::Frame& f) {
    f.SetButtons(2);
    rightHeld_ = true;
  }

  Scene scene_ = -1;
  int sceneFrames_ = 0;
  int sinceClick_ = 0;
  int titleVisits_ = 0;
  bool saved_ = false;

 private:
  bool rightHeld_ = false;
};

class FirstPlayer : public ScriptedPlayer {
 public:
  int phase = 0;

  void Frame(kit::test::Frame& f) {
    CountFrame(f);
    ++phaseFrames_;
    f.SetMouse(kRestX, kRestY);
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
        switch (sceneFrames_) {
          case 4: Press(f, kTrackX, kTrackY); break;
          case 8: Press(f, kLoopX, kMusicButtonY); break;
          case 12: Press(f, kPlayX, kMusicButtonY); break;
          case 20: currentScene = kSceneTitle; break;
          default: break;
        }
        if (sceneFrames_ >= 16) f.SetMouse(kStopX, kMusicButtonY);   // pointed at, not pressed
        return;
      case kSceneConfig:   // each press acts once: a held one would undo a mute
        switch (sceneFrames_) {
          case 6: Press(f, kMuteX, kSeMuteY); break;
          case 10: Press(f, kMuteX, kBgmMuteY); break;
          case 14: Press(f, kMuteX, kBgmMuteY); break;
          case 18: Press(f, kMuteX, kMasterMuteY); break;
          case 22: Press(f, kMuteX, kMasterMuteY); break;
          case 26: Press(f, kTextTabX, kTextTabY); break;
          case 30: Press(f, kFontFieldX, kFontFieldY); break;   // the font list, left open
          case 36: RightClick(f); break;
          default: break;
        }
        return;
      case kSceneSave:
      case kSceneLoad:
        if (phase == 2) {   // opened from the story again and left by Esc, held to the end
          if (sceneFrames_ == 6) f.SetKey(kit::kKeyEscape, true);
          return;
        }
        if (sceneFrames_ == 6) Press(f, kPlaceX, kPlaceY);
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
    if (phase == 4 && phaseFrames_ >= 58) f.SetMouse(kRestX, -10);   // above the window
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
      case 2:   // keys at that message and the save screen, then on
        switch (phaseFrames_) {
          case 5: f.SetKey(kKeyE, true); break;   // name colour, held to the end
          case 20:                                // the save screen
            f.SetMouse(kSaveButtonX, kSaveButtonY);
            f.Click(kSaveButtonX, kSaveButtonY, 1);
            break;
          case 60: f.Tap(kit::kKeyDown, 0); break;   // BGM level
          case 65:                                   // screenshot
            f.Tap(kit::kKeyLeftShift);
            f.Tap(kit::kKeyS);
            break;
          case 70: f.SetKey(kKeyA, true); break;   // auto mode, held to the end
          case 75: f.Tap(kKeyM, 0); break;         // the script's name printed
          case 90:
            f.Click(kRestX, kRestY, 1);
            sinceClick_ = 0;
            Next();
            break;
          default: break;
        }
        break;
      case 3:   // on to the last choice: a click on each wait, row 2 at the first choice
        if (choicePending == 1 && scriptState.currentLine == kFirstLastChoiceLine + 1) {
          Next();
        } else if (choicePending == 1 && scriptState.currentLine == kFirstChoiceLine + 1 &&
                   choiceDisplayArmed != 0 && sinceClick_ >= 22) {
          f.SetMouse(kRowX, kRow2Y);
          f.Click(kRowX, kRow2Y, 1);
          sinceClick_ = 0;
        } else if (waiting && sinceClick_ >= 22) {
          f.Click(kRestX, kRestY, 1);
          sinceClick_ = 0;
        }
        break;
      default:   // while the last choice waits
        switch (phaseFrames_) {
          case 1: f.SetKey(kit::kKeyLeftCtrl, true); break;   // skip, held to the end
          case 12: RightClick(f); break;                      // the window hidden
          case 25: f.AddWheel(1); break;                      // the backlog view
          case 35: RightClick(f); break;                      // closed
          case 50: f.AddWheel(1); break;                      // opened again
          case 55: f.AddWheel(1); break;                      // a page back
          default: break;
        }
        // Closed once the run lines show their second picture.
        if (phaseFrames_ >= 65 && runFrame == 1) f.CloseWindow();
        break;
    }
  }

 private:
  void Next() {
    ++phase;
    phaseFrames_ = 0;
  }
  // A press of one frame: one that is held acts again once a control has
  // taken it (a mute or a toggle would be undone).
  static void Press(kit::test::Frame& f, int x, int y) {
    f.SetMouse(x, y);
    f.Click(x, y, 0);
  }

  int phaseFrames_ = 0;
};

// ---- another run before it ---------------------------------------------

// What the run above cannot leave at its end, a choice waiting in the
// backlog view: a movie playing, the story left for the title, a hold that
// '@' cut short (an effect that holds the story would not let the choice come
// up; every frame of the cockpit's open windows ends a hold left over). Its
// settings row names 960 x 540. Start on the title; a click on to the time
// passing and the choice, a save there in place 1, its first row: shots, and
// '@' between two of them. Load on the title asks the choice again; its
// second row, pressed and held into the ending movie, on through a slide
// downwards and the music fading out.
const std::vector<std::string> kEndingScript = {
    "@@bgm,./bgm/格納庫の朝.mp3",
    "@@name,ミナ",
    "@@message,夕方まで待とうか。$emp$emp",
    "@@timePassed,./back/sunset.jpg",
    "@@select,見送る@@see,引き返す@@back",
    "@@label see",
    "@@shoot,2,300$,./se/impact.wav",
    "@@message,撃たれた……！$emp$emp",
    "@@label back",
    "@@attack,./back/sky.jpg,5,20",
    "@@bgm,NULL",
    "@@end,./09/Ending.mp4",
};

class EndingPlayer : public ScriptedPlayer {
 public:
  void Frame(kit::test::Frame& f) {
    CountFrame(f);
    if (rowHeld_) {   // the press that picked row 2, let go once the movie plays
      if (currentScene == kSceneEndingMovie) {
        f.SetButtons(0);
        rowHeld_ = false;
        letGo_ = true;
      }
      return;
    }
    if (letGo_) {
      f.CloseWindow();
      return;
    }
    f.SetMouse(kRestX, kRestY);
    switch (currentScene) {
      case kSceneTitle:
        if (sceneFrames_ != 3) return;
        if (titleVisits_ == 1) {
          f.SetMouse(kItemX, kStartItemY);
          f.Click(kItemX, kStartItemY);
        } else {
          f.SetMouse(kItemX, kLoadItemY);
          f.Click(kItemX, kLoadItemY);
        }
        return;
      case kSceneSave:
      case kSceneLoad:
        if (sceneFrames_ == 6) {
          f.SetMouse(kPlaceX, kPlaceY);
          f.Click(kPlaceX, kPlaceY, 0);
        }
        if (currentScene == kSceneSave && sceneFrames_ == 14) RightClick(f);
        return;
      case kSceneStory:
        break;
      default:
        return;
    }
    if (shotPaused && overlayEffect == kEffectShooting) {   // between two shots
      f.Tap(kit::kKeyAt, 0);
    } else if (choicePending == 1 && choiceDisplayArmed != 0 && sinceClick_ >= 22) {
      sinceClick_ = 0;
      if (!saved_) {
        f.SetMouse(kSaveButtonX, kSaveButtonY);
        f.Click(kSaveButtonX, kSaveButtonY, 1);
        saved_ = true;
      } else if (titleVisits_ == 1) {
        f.SetMouse(kRowX, kRow1Y);
        f.Click(kRowX, kRow1Y, 1);
      } else {
        f.SetMouse(kRowX, kRow2Y);
        f.SetButtons(1);
        rowHeld_ = true;
      }
    } else if (waitForClick == 1 && textComplete && sinceClick_ >= 22) {
      f.Click(kRestX, kRestY, 1);
      sinceClick_ = 0;
    }
  }

 private:
  bool rowHeld_ = false;
  bool letGo_ = false;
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

// What GameState() compares, noted while noteCompared is set: each global
// its PUT lines name, and "Type.member" for each member of a game record
// that the record's Put prints. The check below holds these against what the
// game's headers declare.
bool noteCompared = false;
std::set<std::string> comparedNames;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifiers of a PUT's expression that are not member names.
void NoteCompared(std::string_view expression) {
  if (!noteCompared) return;
  for (std::size_t i = 0; i < expression.size();) {
    if (!IsWordChar(expression[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < expression.size() && IsWordChar(expression[end])) ++end;
    const bool member = (i >= 1 && expression[i - 1] == '.') || (i >= 2 && expression.substr(i - 2, 2) == "->");
    if (!member && !std::isdigit(static_cast<unsigned char>(expression[i])))
      comparedNames.insert(std::string(expression.substr(i, end - i)));
    i = end;
  }
}
void NoteMember(const char* typeAndMember) {
  if (noteCompared) comparedNames.insert(typeAndMember);
}

template <typename T>
  requires std::is_arithmetic_v<T>
void Put(std::ostream& out, T value) {
  out << +value << ' ';
}

// Text up to its NUL or `size` bytes, quoted, with bytes outside printable
// ASCII as escapes.
void PutText(std::ostream& out, const char* text, std::size_t size) {
  out << '"';
  for (std::size_t i = 0; i < size && text[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out << c;
    } else {
      out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << +c << std::dec;
    }
  }
  out << "\" ";
}
template <std::size_t N>
void Put(std::ostream& out, const char (&text)[N]) {
  PutText(out, text, N);
}

// Text a pointer leads to (null as null).
struct Text {
  const char* text;
};
void Put(std::ostream& out, Text t) {
  if (t.text == nullptr) {
    out << "null ";
  } else {
    PutText(out, t.text, kTokenSize);
  }
}
// The texts of an array of pointers (the token arrays).
template <std::size_t N>
std::vector<Text> Texts(char* const (&pointers)[N]) {
  return std::vector<Text>(pointers, pointers + N);
}
void Put(std::ostream& out, const std::vector<Text>& texts) {
  out << "[ ";
  for (Text t : texts) Put(out, t);
  out << "] ";
}

// The scan codes held down in a 256-key buffer.
struct KeysDown {
  const char* keys;
};
void Put(std::ostream& out, KeysDown k) {
  out << "down";
  for (int key = 0; key < 256; ++key) {
    if (k.keys[key] != 0) out << ' ' << key << '=' << +k.keys[key];
  }
  out << ' ';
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
// Arrays of handles of any rank, as handles.
template <typename A>
void AppendHandles(std::vector<Handle>& handles, const A& values) {
  if constexpr (std::is_array_v<A>) {
    for (const auto& value : values) AppendHandles(handles, value);
  } else {
    handles.push_back({values});
  }
}
template <typename A>
std::vector<Handle> Handles(const A& values) {
  std::vector<Handle> handles;
  AppendHandles(handles, values);
  return handles;
}
void Put(std::ostream& out, const std::vector<Handle>& handles) {
  out << "[ ";
  for (Handle h : handles) Put(out, h);
  out << "] ";
}

// A place in the backlog ring ("@" and its index), or null.
void Put(std::ostream& out, const BacklogEntry* entry) {
  if (entry == nullptr) {
    out << "null ";
  } else if (entry >= backlogRing && entry < backlogRing + kBacklogSize) {
    out << '@' << entry - backlogRing << ' ';
  } else {
    out << "outside ";
  }
}

template <typename T, std::size_t N>
void Put(std::ostream& out, const T (&values)[N]);

// The members of a game record, each as "name value"; every member a Put
// prints is noted as compared.
#define MEMBER(Type, record, member) \
  (NoteMember(#Type "." #member), out << #member << ' ', Put(out, record.member))
#define MEMBER_HANDLE(Type, record, member) \
  (NoteMember(#Type "." #member), out << #member << ' ', Put(out, Handle{record.member}))
#define MEMBER_HANDLES(Type, record, member) \
  (NoteMember(#Type "." #member), out << #member << ' ', Put(out, Handles(record.member)))

void Put(std::ostream& out, const BacklogEntry& e) {
  out << "{ ";
  MEMBER(BacklogEntry, e, older); MEMBER(BacklogEntry, e, newer); MEMBER(BacklogEntry, e, name);
  MEMBER(BacklogEntry, e, lines); MEMBER(BacklogEntry, e, lastLineLength); MEMBER(BacklogEntry, e, lineCount);
  out << "} ";
}
void Put(std::ostream& out, const SliderState& s) {
  MEMBER(SliderState, s, x); MEMBER(SliderState, s, top); MEMBER(SliderState, s, bottom);
  MEMBER(SliderState, s, width); MEMBER(SliderState, s, thumbY); MEMBER(SliderState, s, thumbHeight);
  MEMBER(SliderState, s, divisions); MEMBER(SliderState, s, position); MEMBER(SliderState, s, dragging);
}
void Put(std::ostream& out, const ChoiceRecord& c) {
  MEMBER(ChoiceRecord, c, text); MEMBER(ChoiceRecord, c, label);
}
void Put(std::ostream& out, const TakenChoice& t) {
  MEMBER(TakenChoice, t, line); MEMBER(TakenChoice, t, row);
}
// The rows up to the count, and the whole record's hash, which takes in
// every row (past the count too) member by member.
static_assert(std::has_unique_object_representations_v<TakenChoices>, "the hash reads no padding");
void Put(std::ostream& out, const TakenChoices& t) {
  MEMBER(TakenChoices, t, count);
  NoteMember("TakenChoices.rows");
  NoteMember("TakenChoice.line");
  NoteMember("TakenChoice.row");
  out << "rows";
  for (int i = 0; i < t.count && i < kTakenChoiceLimit; ++i) {
    out << ' ';
    Put(out, t.rows[i]);
  }
  out << "all " << std::hex << Hash(&t, sizeof t) << std::dec << ' ';
}
void Put(std::ostream& out, const BattleState& b) {
  MEMBER(BattleState, b, cutHoleX); MEMBER(BattleState, b, cutHoleY); MEMBER(BattleState, b, cutAlpha);
  MEMBER(BattleState, b, panelReveal); MEMBER(BattleState, b, batteryReveal);
  MEMBER(BattleState, b, cartridgeReveal); MEMBER(BattleState, b, radarReveal);
  MEMBER(BattleState, b, modeReveal); MEMBER(BattleState, b, alertAlpha); MEMBER(BattleState, b, commOpen);
  MEMBER(BattleState, b, zoomOpen); MEMBER(BattleState, b, frameReveal); MEMBER(BattleState, b, enmRot);
  MEMBER(BattleState, b, tag1); MEMBER(BattleState, b, tag2); MEMBER(BattleState, b, tag3);
  MEMBER(BattleState, b, tag4); MEMBER(BattleState, b, tag5); MEMBER(BattleState, b, enmNum);
  MEMBER(BattleState, b, zoomRect); MEMBER(BattleState, b, centerReveal); MEMBER(BattleState, b, bootTurns);
  out << "\n  ";
  MEMBER_HANDLE(BattleState, b, blendImage); MEMBER_HANDLE(BattleState, b, cockpitTarget);
  MEMBER_HANDLE(BattleState, b, cutInImage); MEMBER_HANDLE(BattleState, b, battleFrameImage);
  MEMBER_HANDLE(BattleState, b, messagePanelImage); MEMBER_HANDLE(BattleState, b, armourBatteryImage);
  MEMBER_HANDLE(BattleState, b, cartridgeBatteryImage); MEMBER_HANDLE(BattleState, b, standbyShown);
  MEMBER_HANDLE(BattleState, b, suppressionShown); MEMBER_HANDLE(BattleState, b, highFShown);
  MEMBER_HANDLE(BattleState, b, radarShown); MEMBER_HANDLE(BattleState, b, ecmShown);
  MEMBER_HANDLE(BattleState, b, commFrameImage); MEMBER_HANDLE(BattleState, b, commImage);
  MEMBER_HANDLE(BattleState, b, zoomFrameImage); MEMBER_HANDLE(BattleState, b, zoomImage);
  MEMBER_HANDLE(BattleState, b, alertImage); MEMBER_HANDLE(BattleState, b, enemyRadarImage);
  MEMBER_HANDLE(BattleState, b, bootCircleImage); MEMBER_HANDLE(BattleState, b, centerMessageImage);
  MEMBER_HANDLE(BattleState, b, additiveImage); MEMBER_HANDLE(BattleState, b, standbyOffImage);
  MEMBER_HANDLE(BattleState, b, standbyOnImage); MEMBER_HANDLE(BattleState, b, suppressionOffImage);
  MEMBER_HANDLE(BattleState, b, suppressionOnImage); MEMBER_HANDLE(BattleState, b, highFOffImage);
  MEMBER_HANDLE(BattleState, b, highFOnImage); MEMBER_HANDLE(BattleState, b, radarOffImage);
  MEMBER_HANDLE(BattleState, b, radarOnImage); MEMBER_HANDLE(BattleState, b, ecmOffImage);
  MEMBER_HANDLE(BattleState, b, ecmOnImage);
  out << "\n  ";
  MEMBER(BattleState, b, zoomName); MEMBER(BattleState, b, commName);
  out << "\n  ";
  MEMBER(BattleState, b, bootDone); MEMBER(BattleState, b, panelShown); MEMBER(BattleState, b, mainMonitorReady);
  MEMBER(BattleState, b, batteryDone); MEMBER(BattleState, b, cartridgeDone); MEMBER(BattleState, b, radarDone);
  MEMBER(BattleState, b, modesDone); MEMBER(BattleState, b, standbyDone); MEMBER(BattleState, b, ecmOn);
  MEMBER(BattleState, b, suppressionOn); MEMBER(BattleState, b, highFOn); MEMBER(BattleState, b, comWinOn);
  MEMBER(BattleState, b, zoomWinOn); MEMBER(BattleState, b, alertOn); MEMBER(BattleState, b, radarEnemyOn);
  MEMBER(BattleState, b, bootAngle);
}
void Put(std::ostream& out, const CockpitSteps& c) {
  out << "{ ";
  MEMBER(CockpitSteps, c, width); MEMBER(CockpitSteps, c, height); MEMBER(CockpitSteps, c, holeX);
  MEMBER(CockpitSteps, c, holeY); MEMBER(CockpitSteps, c, frame); MEMBER(CockpitSteps, c, panel);
  MEMBER(CockpitSteps, c, mode);
  out << "} ";
}
void Put(std::ostream& out, const TriStateImages& t) {
  out << "{ ";
  MEMBER_HANDLE(TriStateImages, t, off); MEMBER_HANDLE(TriStateImages, t, on); MEMBER_HANDLE(TriStateImages, t, over);
  out << "} ";
}
void Put(std::ostream& out, const CgLayer& layer) {
  out << "{ ";
  MEMBER(CgLayer, layer, alpha); MEMBER(CgLayer, layer, mode); MEMBER_HANDLE(CgLayer, layer, picture);
  MEMBER(CgLayer, layer, name);
  out << "} ";
}
void Put(std::ostream& out, const MusicRoomImages& m) {
  MEMBER_HANDLE(MusicRoomImages, m, play); MEMBER_HANDLE(MusicRoomImages, m, stop);
  MEMBER_HANDLE(MusicRoomImages, m, loop); MEMBER_HANDLE(MusicRoomImages, m, exit);
  MEMBER_HANDLE(MusicRoomImages, m, bonus1); MEMBER_HANDLE(MusicRoomImages, m, bonus2);
  MEMBER_HANDLES(MusicRoomImages, m, bars);
}
void Put(std::ostream& out, const RouteEntry& r) {
  out << "{ ";
  MEMBER(RouteEntry, r, answer); MEMBER(RouteEntry, r, scriptPath); MEMBER(RouteEntry, r, number);
  out << "} ";
}
void Put(std::ostream& out, const SaveRecord& r) {
  out << "{ ";
  MEMBER(SaveRecord, r, line); MEMBER(SaveRecord, r, scriptName); MEMBER(SaveRecord, r, name);
  MEMBER(SaveRecord, r, message); MEMBER(SaveRecord, r, Screen); MEMBER(SaveRecord, r, month);
  MEMBER(SaveRecord, r, day); MEMBER(SaveRecord, r, savedYmd); MEMBER(SaveRecord, r, numberText);
  out << "} ";
}
// The lines below the line count by their hash: the rest of the 60 MB table
// is what static storage or the last load's clearing left, read by nothing.
void Put(std::ostream& out, const ScriptState& s) {
  MEMBER(ScriptState, s, lineCount); MEMBER(ScriptState, s, currentLine); MEMBER(ScriptState, s, name);
  MEMBER(ScriptState, s, fileName);
  NoteMember("ScriptState.lines");
  const int used = std::clamp(s.lineCount, 0, kScriptMaxLines);
  out << "lines below " << used << ' ' << std::hex
      << Hash(s.lines, static_cast<std::size_t>(used) * kScriptLineSize) << std::dec << ' ';
}
void Put(std::ostream& out, const CharaImageEntry& e) {
  out << "{ ";
  MEMBER(CharaImageEntry, e, id); MEMBER_HANDLE(CharaImageEntry, e, image); MEMBER(CharaImageEntry, e, file);
  out << "} ";
}
void Put(std::ostream& out, const SpriteSlot& s) {
  out << "{ ";
  MEMBER(SpriteSlot, s, imageId); MEMBER(SpriteSlot, s, slot); MEMBER_HANDLE(SpriteSlot, s, image);
  MEMBER(SpriteSlot, s, x); MEMBER(SpriteSlot, s, y); MEMBER(SpriteSlot, s, width); MEMBER(SpriteSlot, s, height);
  MEMBER(SpriteSlot, s, alpha); MEMBER(SpriteSlot, s, state);
  out << "} ";
}

#undef MEMBER
#undef MEMBER_HANDLE
#undef MEMBER_HANDLES

template <typename T, std::size_t N>
void Put(std::ostream& out, const T (&values)[N]) {
  out << "[ ";
  for (const T& value : values) Put(out, value);
  out << "] ";
}

// One global a line: its name and value. Adding a global to the comparison
// is one such line in its area's group below.
#define PUT(value) (NoteCompared(#value), out << #value << ' ', Put(out, value), out << '\n')
#define PUT_HANDLE(value) (NoteCompared(#value), out << #value << ' ', Put(out, Handle{value}), out << '\n')
#define PUT_HANDLES(value) (NoteCompared(#value), out << #value << ' ', Put(out, Handles(value)), out << '\n')

// Every area's globals, kit handles included (a run that loads its pictures
// in another order holds other numbers). The check that follows the run
// makes sure no global the game's headers declare is left out.
std::string GameState() {
  std::ostringstream out;
  // Start-up and the scene loop.
  PUT(launchMode); PUT(desktopWidth); PUT(desktopHeight); PUT(singleInstanceMutex != nullptr);
  PUT_HANDLE(chimeSound); PUT(Text{iniFileName}); PUT_HANDLE(cursorImage); PUT_HANDLE(settingsClickSound);
  PUT(gameImagesLoaded); PUT(whiteColour); PUT(musicWhiteColour); PUT(musicBlackColour); PUT(routeWhiteColour);
  PUT(currentScene); PUT(returnScene); PUT_HANDLE(movieHandle); PUT(storyStopped); PUT(scriptWait);
  PUT(movieInputArmed); PUT(escapeHeldOver); PUT(storyHolds); PUT(endedByScriptError);
  PUT(scriptLineExecutor == ExecuteScriptLine); PUT(saveStepHook == nullptr); PUT(databaseLockWaitMs);
  out << "message boxes " << kit::test::MessageBoxCalls().size() << '\n';
  // Settings and sound.
  PUT(masterLevel); PUT(bgmLevel); PUT(bgmVolume); PUT(seLevel); PUT(seVolume);
  PUT(windowSizeSetting); PUT(fullScreen); PUT(screenWidth); PUT(screenHeight); PUT(scaleX); PUT(scaleY);
  PUT(windowOpacityLevel); PUT(windowAlpha); PUT(customCursorOn); PUT(cursorAutoHide);
  PUT(messageSpeed); PUT(frameSleepMs); PUT(bgmFadeStep); PUT(fontName); PUT_HANDLE(messageFont);
  PUT_HANDLE(messageEdgeFont); PUT(skipReadOnly);
  PUT_HANDLE(bgmHandle); PUT(bgmName); PUT_HANDLES(seHandles); PUT(seNextIndex); PUT(bgmFading);
  PUT(fadeVolume); PUT(fadeStartTime);
  // The script and the interpreter.
  PUT(scriptState); PUT(readProgressLine); PUT(Texts(fieldTokens)); PUT(Texts(partTokens));
  PUT(Texts(rubyTokens)); PUT(Texts(choiceTokens)); PUT(Texts(labelTokens));
  PUT(speakerName); PUT(savedBackgroundName); PUT(centreMode); PUT(centreWhite);
  // The message window, its buttons and the story input.
  PUT(windowName); PUT(windowLines); PUT(rubyLines); PUT(rubyFlag); PUT(rubyShown);
  PUT(lastLineIndex); PUT(lastLineLength); PUT(typeLineIndex); PUT(typeCharIndex);
  PUT(textComplete); PUT(completeTime); PUT(viewpoint); PUT(windowHidden); PUT(nameColourToggle);
  PUT(backlogOpen); PUT(backlogReturned); PUT(readTextColour); PUT(textEdgeColour); PUT(backlogTextColour);
  PUT(unreadTextColour); PUT(messageTextColour); PUT_HANDLES(windowImages); PUT_HANDLE(windowImage);
  PUT_HANDLE(clickWaitImage); PUT_HANDLE(logBackImage); PUT_HANDLE(sliderOffImage); PUT_HANDLE(sliderOnImage);
  PUT_HANDLE(sliderShownImage); PUT_HANDLE(bottomOffImage); PUT_HANDLE(bottomOnImage);
  PUT_HANDLE(bottomShownImage); PUT_HANDLE(upperOffImage); PUT_HANDLE(upperOnImage);
  PUT_HANDLE(logCloseOffImage); PUT_HANDLE(logCloseOnImage); PUT_HANDLE(logCloseShownImage);
  PUT(messageImagesLoaded);
  PUT_HANDLES(windowButtonImages); PUT_HANDLES(shownButtonImage); PUT(hoveredButton); PUT(buttonHovered);
  PUT(windowButtonImagesLoaded); PUT(buttonPressTakenElsewhere);
  PUT(KeysDown{keyStates}); PUT(inputLock); PUT(lastInputTime); PUT(skipping); PUT(skipLatch); PUT(autoMode);
  PUT(waitForClick); PUT(nameKeyActed); PUT(autoKeyActed); PUT(mouseX); PUT(mouseY); PUT(cursorVisible);
  PUT(systemCursorShown); PUT(lastMouseX); PUT(lastMouseY); PUT(lastMouseMoveTime); PUT(nameKeyTime);
  PUT(volumeKeyTime);
  // The stage and the effects.
  PUT(charaImages); PUT(spriteSlots); PUT(spriteOrgX); PUT(spriteOrgY); PUT(spriteCount);
  PUT(allLeave); PUT(quakeSwings); PUT(quakeStep); PUT(quakeCount); PUT(fallFrame); PUT(fallSpeed);
  PUT(blinkCount); PUT(blinkStep); PUT(blinkOffset); PUT(zoomFactor); PUT(bobStep);
  PUT(stageImagesPending); PUT_HANDLE(shownBackgroundImage); PUT(shownBackgroundFile);
  PUT(overlayEffect); PUT(pastFlag); PUT(blueFlag); PUT(runFlag); PUT(transitionMode);
  PUT_HANDLE(transitionPicture); PUT_HANDLE(transitionCover); PUT(transitionName); PUT(transitionFrames);
  PUT(transitionFrame); PUT(transitionOffsetX); PUT(transitionOffsetY); PUT(transitionStartTime);
  PUT(transitionDone); PUT(timePassedOn); PUT(timePassedName); PUT(timePassedPhase); PUT(timePassedSweep);
  PUT(timePassedStart); PUT_HANDLE(timePassedCircle); PUT(flashAlpha); PUT(flashStep); PUT(bloodImageAlpha);
  PUT(bloodColour); PUT(runFrame); PUT(runSwitchTime); PUT_HANDLE(pastFilterImage); PUT_HANDLES(runLinesImages);
  PUT_HANDLE(bloodImage); PUT_HANDLE(blueFilterImage); PUT(cgLayers); PUT(cgCurrentLayer); PUT(cgOverlayOn);
  // The cockpit.
  PUT(battleState); PUT(cockpitSteps); PUT(armourHudOn); PUT(alertStep); PUT(hudImagesPending); PUT_HANDLE(blackFilterImage);
  PUT_HANDLE(cutInAltImage); PUT(shotsLeft); PUT(shotPaused); PUT(shotPauseStart); PUT(shotWaits);
  PUT_HANDLE(shotSound); PUT(flashColour); PUT(zoomPicturePending);
  // The backlog.
  PUT(backlogRing); PUT(backlogHead); PUT(backlogWriteIndex); PUT(backlogPage); PUT(backlogAtOldest);
  PUT(backlogPageLines); PUT_HANDLE(closeButtonOff); PUT_HANDLE(closeButtonOn); PUT_HANDLE(closeButtonShown);
  PUT(savedCentreMode); PUT(savedCentreWhite); PUT(slider); PUT(backlogLeftWasDown);
  // Choices, loading and saving, screenshots.
  PUT(choices); PUT(choicePending); PUT(choiceCount); PUT_HANDLES(choiceImages); PUT(choiceDisplayArmed);
  PUT(choiceRowCount); PUT(choiceButtonUpSeen); PUT(choiceImagesLoaded); PUT_HANDLES(choiceRowImages);
  PUT(choiceRowTexts); PUT(choiceTextColour); PUT(takenChoices);
  PUT(replaying); PUT(resumeUnwritten); PUT(unwrittenResume); PUT(unwrittenResumeChoices);
  PUT(slotPage); PUT(resumeRecord); PUT(slotPageNumber); PUT(slotHasData); PUT_HANDLES(slotThumbnail);
  PUT_HANDLE(saveLoadBackground); PUT_HANDLES(slotBarImages); PUT_HANDLES(slotBarShown);
  PUT_HANDLES(pageButtonImages); PUT_HANDLES(pageButtonShown); PUT_HANDLES(exitButtonImages);
  PUT_HANDLE(exitButtonShown); PUT_HANDLE(noDataImage); PUT(loadChosen); PUT(loadTarget);
  PUT(hoveredControl); PUT(hoverResetPending); PUT(screenMouseX); PUT(screenMouseY); PUT(KeysDown{screenKeys});
  PUT(screenshotIdle); PUT(screenshotKeyTime);
  // The title and the route selection.
  PUT_HANDLES(titleItemImages); PUT_HANDLE(titleBgm); PUT_HANDLE(clickSound); PUT_HANDLE(titleBackground);
  PUT(routeTable);
  // The settings screen.
  PUT(configTab); PUT(configLeave); PUT(fontList); PUT(fontListPositions); PUT(fontListCount);
  PUT(fontListOpen); PUT(mutedBgmLevel); PUT(mutedSeLevel); PUT(mutedMasterLevel);
  PUT(windowSizeImages); PUT(onButtonImages); PUT(offButtonImages); PUT(levelCellImages);
  PUT(graphicsTabImages); PUT(textTabImages); PUT(initImages); PUT(muteImages); PUT(speedImages);
  PUT(returnToTitleImages); PUT(gameEndImages); PUT(fontFieldImages); PUT_HANDLES(configBackgrounds);
  PUT_HANDLE(windowCheckerImage); PUT_HANDLE(previewWindowImage); PUT_HANDLE(sampleFunctionsImage);
  PUT_HANDLES(configControlShown); PUT_HANDLES(configLevelCellShown);
  // The music room and the gallery.
  PUT(musicNames); PUT(musicLastIndex); PUT(musicTrackPath); PUT_HANDLE(musicRoomSound); PUT(musicPlaying);
  PUT(musicLoop); PUT(selectedTrack); PUT(musicHoverId); PUT(musicHoverPending); PUT(musicRoomShown);
  PUT_HANDLES(musicRoomImages); PUT_HANDLE(musicRoomBackground);
  PUT_HANDLES(galleryThumbnails); PUT_HANDLE(galleryBackground);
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
    // A long line from a little before where it differs.
    std::size_t from = 0;
    while (from < w.size() && from < g.size() && w[from] == g[from]) ++from;
    from = from > 300 ? from - 100 : 0;
    const std::string cut = from > 0 ? "..." : "";
    to += "  fresh:  " + cut + w.substr(std::min(from, w.size()), 300) + "\n  second: " + cut +
          g.substr(std::min(from, g.size()), 300) + '\n';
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

  // The first run: the resume file leads to its first message along a row
  // taken at a choice, and its temporary file is a folder, so that the quick
  // return cannot write it.
  game_fixture::GameDir dir("e2e_fresh_first", DemoKeys());
  ASSERT_TRUE(e2e::CopyContentInto(content, dir));
  ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", kFirstScript)) << dir.error();
  ASSERT_TRUE(dir.Exec("UPDATE t_parameter SET window_size = 2, mouse_design = 1;"));
  std::string resume(kResumeRecordBytes + 4 + kResumeTakenRowBytes, '\0');
  std::memcpy(&resume[0], &kFirstResumeLine, 4);
  resume.replace(kResumeScriptOffset, 17, "./script/maf.rvk5");
  const int rows[3] = {1, kFirstResumeChoiceLine, kFirstResumeChoiceRow};
  std::memcpy(&resume[kResumeRecordBytes], rows, sizeof rows);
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
      {"the backlog view open again after it was closed, a page back",
       currentScene == kSceneBacklog && backlogOpen && backlogHead != nullptr && backlogReturned &&
           typeLineIndex == 3 && backlogPage == 1},
      {"a choice pending, a row taken at one before", choicePending == 1 && choiceDisplayArmed != 0 &&
                                                          takenChoices.count == 1 && labelTokens[0][0] != '\0'},
      {"the window hidden, its name colour switched", windowHidden && nameColourToggle},
      {"a centred message of three lines", centreMode && centreWhite && savedBackgroundName[0] != '\0' &&
                                               lastLineIndex == 2 && savedCentreMode && savedCentreWhite},
      {"auto mode on, the skip key held", autoMode && skipLatch && keyStates[kit::kKeyLeftCtrl] == 1},
      {"the name colour and auto mode keys held since they acted", nameKeyActed && autoKeyActed},
      {"the save screen left for the story by an Esc still held",
       escapeHeldOver && returnScene == kSceneStory && screenKeys[kit::kKeyEscape] == 1},
      {"the script's name printed, the pointer above the window", nameKeyTime > 0 && systemCursorShown},
      {"a screenshot taken, a volume changed, the sound effects muted",
       screenshotKeyTime > 0 && volumeKeyTime > 0 && bgmLevel == 4 && seLevel == 0 && mutedSeLevel == 5},
      {"the music and master volume muted and put back, the font list left open",
       mutedBgmLevel == 5 && mutedMasterLevel == 10 && fontListOpen && configLeave},
      {"the settings screen's font list and the music room's track names",
       fontListCount > 0 && musicLastIndex > 0},
      {"the music room's first track looped and played, its Stop pointed at",
       selectedTrack == 0 && musicLoop && musicPlaying && musicHoverId == 1},
      {"a save in place 1, loaded", slotHasData[0] && loadTarget == 0},
      {"a quick return's record kept in memory with its row",
       resumeUnwritten && unwrittenResume.line == kFirstResumeLine && unwrittenResumeChoices.count == 1},
      {"a background and three pictures, one still moving", shown == 4 && moving >= 1},
      {"blood over", bloodImageAlpha <= 0 && flashStep < 0},
      {"a fall, then a quake cut short by a blink that goes on",
       fallSpeed > 0 && quakeStep != 50 && quakeCount > 0 && blinkCount > 0 && blinkOffset != 0},
      {"a slide over, the filters and run lines", transitionMode == 3 && transitionDone && pastFlag && blueFlag &&
                                                      runFlag && runFrame == 1},
      {"a second CG shown", cgOverlayOn && cgCurrentLayer == 1 && cgLayers[cgCurrentLayer].mode == 1},
      {"the cockpit up with its windows and alert", armourHudOn && viewpoint == 3 && battleState.comWinOn &&
                                                        battleState.zoomWinOn && battleState.alertOn},
      {"sounds in the ring, rubies appended and music", seNextIndex > 0 && rubyTokens[0][0] != '\0' &&
                                                           bgmName[0] != '\0'},
      {"a smaller window and a shorter frame", screenWidth == 960 && frameSleepMs != 30},
  };
  for (const auto& item : leftBehind) EXPECT_TRUE(item.left) << item.what;

  // The run after it and the same run in a program of its own.
  const Record second = PlayComparedRun(content);

  // Another run before it, ending in the ending movie.
  game_fixture::GameDir endingDir("e2e_fresh_ending", DemoKeys());
  ASSERT_TRUE(e2e::CopyContentInto(content, endingDir));
  ASSERT_TRUE(endingDir.WriteScriptUtf8("script/maf.rvk5", kEndingScript)) << endingDir.error();
  ASSERT_TRUE(endingDir.Exec("UPDATE t_parameter SET window_size = 2;"));
  EndingPlayer ending;
  run.hook = [&ending](kit::test::Frame& f) { ending.Frame(f); };
  game_fixture::RunGame(endingDir, run);
  const struct {
    const char* what;
    bool left;
  } endingLeft[] = {
      {"the ending movie playing, the press that led into it let go",
       currentScene == kSceneEndingMovie && movieInputArmed && storyStopped},
      {"that press taken by the row it picked", buttonPressTakenElsewhere},
      {"the shots cut short by '@', their hold left", storyHolds == kHoldShooting && !scriptWait &&
                                                          shotsLeft == 1 && shotPaused && shotWaits[1] == 300},
      {"the time passing over", !timePassedOn && timePassedPhase == 1},
      {"a slide downwards and the music fading", transitionOffsetY > 0 && bgmFading},
  };
  for (const auto& item : endingLeft) EXPECT_TRUE(item.left) << item.what;
  const Record third = PlayComparedRun(content);

  const Record fresh = reference.Finish();
  ASSERT_GE(fresh.size(), 3u) << reference.error();
  for (const auto& [after, record] : {std::pair{"the first run", &second}, std::pair{"the ending run", &third}}) {
    for (std::size_t i = 0; i < std::min(fresh.size(), record->size()); ++i) {
      if (fresh[i] == (*record)[i]) continue;
      ADD_FAILURE() << "after " << after << ", entry " << i << " of " << fresh.size()
                    << " differs from a fresh program's:\n"
                    << Difference(fresh[i], (*record)[i]);
      break;
    }
    EXPECT_EQ(record->size(), fresh.size()) << "after " << after;
  }
  // The run reached its last message and the backlog view.
  EXPECT_NE(fresh[fresh.size() - 2].find("\ncurrentScene 2 \n"), std::string::npos);
}

// ---- what the comparison must cover ----------------------------------------

// What the game's headers declare and GameState() leaves out, each with the
// reason: a global by its name, a member of a game record as "Type.member".
// Everything else the headers declare is compared.
const std::map<std::string, std::string> kNotCompared = {
    {"kScriptCommands", "a constant table: the command names and their functions"},
    {"kWindowButtonRects", "a constant table: the window buttons' rectangles"},
};

// The game's headers as the check reads them: each global declared `extern`
// with the last word of its type, and the data members of each record with
// theirs.
struct Declaration {
  std::string type;
  std::string header;
};
struct GameDeclarations {
  std::map<std::string, Declaration> globals;
  std::map<std::string, std::vector<std::pair<std::string, Declaration>>> records;
};

// The text without its comments (string and character literals kept whole).
std::string WithoutComments(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
      result += ' ';
    } else if (text[i] == '"' || text[i] == '\'') {
      const char quote = text[i];
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != quote) end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      result.append(text, i, end - i);
      i = end;
    } else {
      result += text[i++];
    }
  }
  return result;
}

std::vector<std::string> Identifiers(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    if (!IsWordChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// Where the word `word` stands in text from `from` on (npos when nowhere).
std::size_t FindWord(const std::string& text, const std::string& word, std::size_t from) {
  for (std::size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at > 0 && IsWordChar(text[at - 1]);
    const bool after = at + word.size() < text.size() && IsWordChar(text[at + word.size()]);
    if (!before && !after) return at;
  }
  return std::string::npos;
}

// The names one declaration statement declares, with the last word of their
// type: "GraphHandle a, b[3]", "const char* p", "int (*f)(int)". A function
// and a statement that is no data ("using", "static", ...) declare none.
std::vector<std::pair<std::string, std::string>> DeclaredNames(std::string statement) {
  static const std::set<std::string> notData = {"using", "static", "friend", "enum", "typedef", "template"};
  static const std::set<std::string> notTypes = {"const", "constexpr", "inline", "volatile", "struct",
                                                 "unsigned", "signed", "long", "short"};
  std::vector<std::string> words = Identifiers(statement);
  if (words.empty() || notData.count(words.front())) return {};
  const std::size_t open = statement.find('(');
  if (open != std::string::npos) {   // a function pointer "(*name)", or a function
    const std::size_t star = statement.find_first_not_of(" \t\n", open + 1);
    if (star == std::string::npos || statement[star] != '*') return {};
    const std::vector<std::string> name = Identifiers(statement.substr(star, statement.find(')', star) - star));
    return name.empty() ? std::vector<std::pair<std::string, std::string>>{}
                        : std::vector<std::pair<std::string, std::string>>{{name.front(), "function pointer"}};
  }
  for (std::size_t at = statement.find('['); at != std::string::npos; at = statement.find('[', at))
    statement.erase(at, statement.find(']', at) - at + 1);
  statement = statement.substr(0, statement.find('='));
  std::vector<std::pair<std::string, std::string>> names;
  std::string type;
  std::istringstream parts(statement);
  for (std::string part; std::getline(parts, part, ',');) {
    words = Identifiers(part);
    if (words.empty()) continue;
    if (names.empty()) {   // the first declarator carries the type
      for (std::size_t w = 0; w + 1 < words.size(); ++w)
        if (!notTypes.count(words[w])) type = words[w];
      if (type.empty() && words.size() > 1) type = words[words.size() - 2];
      names.emplace_back(words.back(), type);
    } else {
      names.emplace_back(words.front(), type);
    }
  }
  return names;
}

GameDeclarations ReadGameHeaders(const fs::path& folder) {
  GameDeclarations declared;
  std::vector<fs::path> headers;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".h") headers.push_back(entry.path());
  std::sort(headers.begin(), headers.end());
  for (const fs::path& path : headers) {
    std::ifstream in(path, std::ios::binary);
    const std::string text =
        WithoutComments(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    const std::string header = "game/" + path.filename().string();
    // "extern ...;" at namespace level.
    for (std::size_t at = FindWord(text, "extern", 0); at != std::string::npos;
         at = FindWord(text, "extern", at + 1)) {
      const std::size_t end = text.find(';', at);
      for (const auto& [name, type] : DeclaredNames(text.substr(at + 6, end - at - 6)))
        declared.globals[name] = {type, header};
    }
    // "struct Name [: bases] { members };" (not a declaration "struct Name;").
    for (std::size_t at = FindWord(text, "struct", 0); at != std::string::npos;
         at = FindWord(text, "struct", at + 1)) {
      const std::vector<std::string> name = Identifiers(text.substr(at + 6, 80));
      const std::size_t open = text.find_first_of("{;", at);
      if (name.empty() || open == std::string::npos || text[open] != '{') continue;
      // The body, without what braces inside it hold (initialisers, records
      // defined within it).
      std::string body;
      std::size_t close = open + 1;
      for (int depth = 0; close < text.size() && (depth > 0 || text[close] != '}'); ++close) {
        depth += text[close] == '{';
        if (depth == 0) body += text[close];
        depth -= text[close] == '}';
      }
      const std::size_t after = text.find_first_not_of(" \t\r\n", close + 1);
      if (close >= text.size() || after == std::string::npos || text[after] != ';') continue;
      auto& members = declared.records[name.front()];
      std::istringstream statements(body);
      for (std::string statement; std::getline(statements, statement, ';');) {
        for (const auto& [member, type] : DeclaredNames(statement)) members.push_back({member, {type, header}});
      }
    }
  }
  return declared;
}

// Every global the game's headers declare, and every member of the records
// they hold (records within records too), is compared by GameState() or
// named in kNotCompared. A global added later without either fails here by
// its name; comparing it is one PUT line in GameState() (one MEMBER line in
// its record's Put for a record member).
TEST(FreshRun, TheComparisonHoldsEveryGlobalTheGameDeclares) {
  const fs::path folder = NOVEL_GAME_HEADERS;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  const GameDeclarations declared = ReadGameHeaders(folder);
  // The reading itself: a global, a record and a member it must find.
  ASSERT_TRUE(declared.globals.count("scriptState")) << "no extern globals read from " << folder;
  EXPECT_EQ(declared.globals.at("scriptState").type, "ScriptState");
  ASSERT_TRUE(declared.records.count("BattleState")) << "no records read from " << folder;
  ASSERT_TRUE(declared.records.count("ScriptState"));
  EXPECT_EQ(declared.records.at("ScriptState").back().first, "lines");

  comparedNames.clear();
  noteCompared = true;
  GameState();
  noteCompared = false;

  std::vector<std::string> missing, stale;
  std::vector<std::string> recordsHeld;
  for (const auto& [name, declaration] : declared.globals) {
    if (kNotCompared.count(name)) continue;
    if (!comparedNames.count(name)) missing.push_back(name + " (" + declaration.header + ")");
    recordsHeld.push_back(declaration.type);
  }
  std::set<std::string> walked;
  while (!recordsHeld.empty()) {
    const std::string type = recordsHeld.back();
    recordsHeld.pop_back();
    if (!declared.records.count(type) || !walked.insert(type).second) continue;
    for (const auto& [member, declaration] : declared.records.at(type)) {
      const std::string name = type + "." + member;
      if (kNotCompared.count(name)) continue;
      if (!comparedNames.count(name)) missing.push_back(name + " (" + declaration.header + ")");
      recordsHeld.push_back(declaration.type);
    }
  }
  for (const auto& [name, reason] : kNotCompared) {
    const std::size_t dot = name.find('.');
    bool known = declared.globals.count(name) != 0;
    if (dot != std::string::npos && declared.records.count(name.substr(0, dot))) {
      for (const auto& member : declared.records.at(name.substr(0, dot)))
        known |= member.first == name.substr(dot + 1);
    }
    if (!known || comparedNames.count(name)) stale.push_back(name);
  }
  std::string list;
  for (const std::string& name : missing) list += "\n  " + name;
  EXPECT_TRUE(missing.empty()) << "not compared by the fresh-run test:" << list
                               << "\nAdd each to GameState() in tests/e2e/fresh_run_test.cpp (one PUT line; a "
                                  "record member: one MEMBER line in its record's Put), or to kNotCompared "
                                  "with the reason it need not be compared.";
  list.clear();
  for (const std::string& name : stale) list += "\n  " + name;
  EXPECT_TRUE(stale.empty()) << "kNotCompared names what the headers no longer declare, or what is compared:"
                             << list;
}

}  // namespace
