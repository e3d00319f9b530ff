// The music room.
#include "music_room.h"

#include <cstdio>
#include <cstring>

#include "database.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "main_loop.h"
#include "save_load_screen.h"
#include "settings.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"

char musicNames[40][100] = {};
int musicLastIndex = 0;
char musicTrackPath[300] = "";
SoundHandle musicRoomSound = 0;
bool musicPlaying = false, musicLoop = false;
int selectedTrack = 21;
int musicHoverId = 30;
bool musicHoverPending = false;
MusicRoomImages musicRoomShown = {};
GraphHandle musicRoomImages[7][3] = {};
GraphHandle musicRoomBackground = 0;

// The values of the definitions above.
void ResetMusicRoomState() {
  // Handles are only set back to 0 here, never deleted; deleting them is left to
  // ReleaseMusicRoomImages and the end of RunMusicRoomScene.
  std::memset(musicNames, 0, sizeof musicNames);
  musicLastIndex = 0;
  std::memset(musicTrackPath, 0, sizeof musicTrackPath);
  musicRoomSound = 0;
  musicPlaying = musicLoop = false;
  selectedTrack = 21;
  musicHoverId = 30;
  musicHoverPending = false;
  musicRoomShown = {};
  std::memset(musicRoomImages, 0, sizeof musicRoomImages);
  musicRoomBackground = 0;
}

namespace {

// Indices into musicRoomImages: the first set names the button kind (5 and 6, the two bonus
// images, are used by number), the second the image state.
constexpr int kPlay = 0, kStop = 1, kLoop = 2, kBar = 3, kExit = 4;
constexpr int kOff = 0, kOn = 1, kOver = 2;
// Equal to the initial musicHoverId; UpdateMusicRoomHover has no case for it, so a pending hover
// with this id only clears the pending flag.
constexpr int kNoHover = 30;

// The two placeholders are bound to 1 and 40, matching the 40 rows of musicNames; ApplyMusicRow
// uses only the id and name columns.
constexpr char kMusicQuery[] =
    "SELECT id, name, loopMs, loopSp, opened FROM t_music WHERE id BETWEEN ? AND ? ORDER BY id ;";

// Bit 0 of the button mask is the left button.
bool LeftDown() { return (GetMouseButtons() & 1) != 0; }

// Coordinates are in the base layout and scaled to the screen by ScaleToX and ScaleToY.
void DrawBase(int x1, int y1, int x2, int y2, GraphHandle graph) {
  DrawGraphStretched(ScaleToX(x1), ScaleToY(y1), ScaleToX(x2), ScaleToY(y2), graph, 1);
}

// UpdateMusicRoomHover runs after the frame is flipped and puts this control back to its off
// image, so a hover image lasts one drawn frame unless the pointer sets it again on the next.
void Hover(int id) {
  musicHoverId = id;
  musicHoverPending = true;
}

// Track row 0..19 under the pointer, -1 for none (the gaps belong to no row).
int TrackRowAt(int x, int y) {
  // Row k spans y 188+72k to 248+72k: 60 high with 12-pixel gaps. For k = 2 that is 332..392. The
  // left column gives rows 0..9, the right column (x 1249..1824) rows 10..19.
  for (int k = 0; k < 10; ++k) {
    const int y1 = 188 + 72 * k, y2 = 248 + 72 * k;
    if (PointerInBaseRect(x, y, 96, y1, 671, y2)) return k;
    if (PointerInBaseRect(x, y, 1249, y1, 1824, y2)) return 10 + k;
  }
  return -1;
}

// Reads the track names (ids 1..40) through the row callback.
int ReadMusicNames() {
  sqlite3* db = nullptr;
  OpenGameDatabase(kDescriptionDatabase, &db);
  int result = 0;
  // The prepare status goes into result, which is what the function returns unless stepping then
  // stops with a code other than done.
  sqlite3_stmt* st = PrepareStatement(db, kMusicQuery, &result);
  BindInt(st, 1, 1);
  BindInt(st, 2, 40);
  int step = kStepMisuse;
  while ((step = StepStatement(st)) == kStepRow) {
    // Each row is handed over in the (values, names) form of a sqlite3_exec callback, so
    // ApplyMusicRow takes it either way.
    constexpr int kColumns = 5;
    char* values[kColumns];
    char* names[kColumns];
    for (int c = 0; c < kColumns; ++c) {
      // sqlite3_column_text gives NULL for an SQL NULL, and its pointer lasts only until the next
      // step, so ApplyMusicRow copies what it keeps.
      values[c] = const_cast<char*>(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
      names[c] = const_cast<char*>(sqlite3_column_name(st, c));
    }
    ApplyMusicRow(nullptr, kColumns, values, names);
  }
  // A prepare error wins over a step error; after a good prepare, a step ending with anything but
  // done becomes the result.
  if (result == SQLITE_OK && step != kStepDone) result = step;
  FinalizeStatement(st);
  CloseGameDatabase(db);
  return result;
}

}  // namespace

Scene RunMusicRoomScene() {
  // Taken on entry: the scene returned is the one set before the room opened, even though Exit
  // leaves currentScene at kSceneTitle.
  const Scene exitScene = returnScene;
  musicRoomBackground = LoadGraphFile("./05/MusicBack.jpg", 0);
  musicHoverId = kNoHover;
  musicPlaying = false;
  musicLoop = false;
  // The room opens with this track loaded but not playing. Choosing a row changes only
  // musicTrackPath; musicRoomSound is reloaded from it in the Stop branch.
  CopyBounded(musicTrackPath, "./bgm/Menu.mp3");
  musicRoomSound = LoadSoundFile(musicTrackPath, 3, -1);
  LoadMusicRoomImages();
  GamePrint("一応結果を伝えておくよ %d……これで満足かい？\n", ReadMusicNames());

  // A press still down from the screen before waits for its release.
  inputLock = true;
  int mouseX = 0, mouseY = 0;
  char keys[256] = {};
  bool systemShown = false;
  while (currentScene == kSceneMusicRoom) {
    // keys is filled later in the loop, so Escape read on one frame ends the loop on the next.
    // Breaking leaves currentScene unchanged.
    if (PumpWindowMessages() != 0 || keys[kit::kKeyEscape] == 1) break;
    ClearDrawTarget(0);
    GetMousePosition(&mouseX, &mouseY);
    GetAllKeyStates(keys);
    UpdateScreenSystemCursor(mouseY, &systemShown);
    DrawGraphStretched(0, 0, screenWidth, screenHeight, musicRoomBackground, 1);
    // While locked nothing reacts; the lock lifts only on a frame with neither Enter nor the left
    // button down.
    if (inputLock) {
      if (keys[kit::kKeyEnter] == 0 && !LeftDown()) {
        inputLock = false;
        GamePrint("ロックを解除したよ\n");
      }
    } else {
      HandleMusicRoomInput(mouseX, mouseY);
    }
    // Each frame the selected bar is forced back to its on image before drawing, whatever the
    // hover handling left in it.
    if (selectedTrack >= 0 && selectedTrack < 20)
      musicRoomShown.bars[selectedTrack] = musicRoomImages[kBar][kOn];
    DrawMusicRoom();
    if (!systemShown) DrawScreenCursor(mouseX, mouseY);
    Sleep(40);
    CallFlipScreen();
    if (musicHoverPending) UpdateMusicRoomHover();
  }
  // The sound is stopped before its handle is deleted, and each handle is zeroed so that a later
  // entry or reset finds none.
  StopSoundHandle(musicRoomSound);
  DeleteKitHandle(musicRoomSound, 0);
  musicRoomSound = 0;
  ReleaseMusicRoomImages();
  DeleteKitHandle(musicRoomBackground, 0);
  musicRoomBackground = 0;
  return exitScene;
}

int ApplyMusicRow(void* context, int columnCount, char** values, char** names) {
  (void)context;
  (void)names;
  // Every row returns 0, skipped ones included, so an exec-style caller never stops early. Null
  // values, fewer than two columns, or an id outside 1..40 leave musicNames untouched.
  if (values == nullptr || columnCount < 2) return 0;
  const int id = TextToInt(values[0]);
  if (id < 1 || id > 40) return 0;
  const int index = id - 1;
  // The name is converted from UTF-8 to Shift-JIS and cut to fit the 100-byte row.
  Utf8ToSjisBounded(musicNames[index], sizeof musicNames[index], values[1]);
  GamePrint("id: %d  name: %s\n", index, SjisForPrint(musicNames[index]));
  // musicLastIndex is the largest index seen, not a count: ids 1..12 leave it at 11, and
  // DrawMusicRoom then draws names 0..10.
  if (index > musicLastIndex) musicLastIndex = index;
  return 0;
}

void LoadMusicRoomImages() {
  // Each path is a stem plus a state suffix, such as "./05/MusicPlay" with "_on.png", well inside
  // the 64-byte buffer.
  static const char* const kStems[7] = {"./05/MusicPlay", "./05/MusicStop", "./05/MusicReplay",
                                        "./05/MusicBar",  "./05/GiftExit",  "./05/Gift1",
                                        "./05/Gift2"};
  static const char* const kStates[3] = {"_off.png", "_on.png", "_over.png"};
  for (int i = 0; i < 7; ++i) {
    for (int s = 0; s < 3; ++s) {
      char path[64];
      std::snprintf(path, sizeof path, "%s%s", kStems[i], kStates[s]);
      musicRoomImages[i][s] = LoadGraphFile(path, 0);
    }
  }
  // Every shown control starts with its off image.
  musicRoomShown.play = musicRoomImages[kPlay][kOff];
  musicRoomShown.stop = musicRoomImages[kStop][kOff];
  musicRoomShown.loop = musicRoomImages[kLoop][kOff];
  musicRoomShown.exit = musicRoomImages[kExit][kOff];
  musicRoomShown.bonus1 = musicRoomImages[5][kOff];
  musicRoomShown.bonus2 = musicRoomImages[6][kOff];
  for (GraphHandle& bar : musicRoomShown.bars) bar = musicRoomImages[kBar][kOff];
}

void ReleaseMusicRoomImages() {
  // Only musicRoomImages owns the handles; musicRoomShown holds copies, so it is cleared rather
  // than deleted, and each handle is deleted once.
  for (auto& images : musicRoomImages)
    for (GraphHandle& h : images) {
      if (h != 0) DeleteKitHandle(h, 0);
      h = 0;
    }
  musicRoomShown = MusicRoomImages{};
}

void DrawMusicRoom() {
  DrawBase(830, 473, 918, 567, musicRoomShown.play);
  DrawBase(918, 473, 1000, 567, musicRoomShown.stop);
  DrawBase(1000, 473, 1098, 567, musicRoomShown.loop);
  DrawBase(852, 1043, 1067, 1080, musicRoomShown.exit);
  for (int k = 0; k < 10; ++k) {
    const int y = 188 + 72 * k;
    // A bar is 60 high; its name is drawn 30 to the right of its left edge and 10 below its top.
    DrawBase(96, y, 671, y + 60, musicRoomShown.bars[k]);
    if (k < musicLastIndex)
      DrawScaledStringWithFont(ScaleToX(126), ScaleToY(y + 10), TextScaleX(), TextScaleY(),
                               musicNames[k], musicWhiteColour, messageFont, musicBlackColour, 0);
    DrawBase(1249, y, 1824, y + 60, musicRoomShown.bars[10 + k]);
    if (10 + k < musicLastIndex)
      DrawScaledStringWithFont(ScaleToX(1279), ScaleToY(y + 10), TextScaleX(), TextScaleY(),
                               musicNames[10 + k], musicWhiteColour, messageFont, musicBlackColour, 0);
  }
}

namespace {

void HandleMusicRoomPress(int x, int y) {
  const bool click = LeftDown();
  if (PointerInBaseRect(x, y, 830, 473, 1098, 567)) {
    // The Play, Stop and Loop block is split by x: up to 918 is Play, from 1000 is Loop, and what
    // lies between is Stop.
    if (x <= ScaleToX(918)) {
      // While a track plays, Play takes neither hover nor press.
      if (musicPlaying) return;
      if (!click) {
        musicRoomShown.play = musicRoomImages[kPlay][kOver];
        Hover(0);
        return;
      }
      musicRoomShown.play = musicRoomImages[kPlay][kOn];
      musicRoomShown.stop = musicRoomImages[kStop][kOff];
      inputLock = true;
      musicPlaying = true;
      GamePrint("%s\n", SjisForPrint(musicTrackPath));
      // The loop setting chooses the play mode passed to PlaySoundHandle.
      if (musicLoop) {
        PlaySoundHandle(musicRoomSound, 3, 1);
        GamePrint("僕もこの曲は気に入っているんだ\n");
      } else {
        PlaySoundHandle(musicRoomSound, 1, 1);
      }
    } else if (x >= ScaleToX(1000)) {
      // The Loop hover image is shown only while looping is off.
      if (!click) {
        if (!musicLoop) {
          musicRoomShown.loop = musicRoomImages[kLoop][kOver];
          Hover(2);
        }
        return;
      }
      musicLoop = !musicLoop;
      inputLock = true;
      musicRoomShown.loop = musicRoomImages[kLoop][kOn];
      if (fullScreen)
        GamePrint(musicLoop ? "ループさせるんだね？任せてよ\n" : "ループやめてしまうんだね。わかったよ\n");
      // A playing track is restarted so that the new loop setting takes effect at once.
      if (musicPlaying) {
        StopSoundHandle(musicRoomSound);
        PlaySoundHandle(musicRoomSound, musicLoop ? 3 : 1, 0);
      }
    } else {
      if (!click) {
        musicRoomShown.stop = musicRoomImages[kStop][kOver];
        Hover(1);
        return;
      }
      // Stop shows its hover image even when nothing plays, but a press then does nothing.
      if (!musicPlaying) return;
      musicRoomShown.stop = musicRoomImages[kStop][kOn];
      musicRoomShown.play = musicRoomImages[kPlay][kOff];
      GamePrint("この曲好きなんだけどな...\n");
      inputLock = true;
      musicPlaying = false;
      StopSoundHandle(musicRoomSound);
      // The stopped track's handle is released before the chosen one is loaded.
      DeleteKitHandle(musicRoomSound, 0);
      // The reload takes musicTrackPath as it stands, so a track chosen since the last Stop
      // becomes the one Play starts.
      musicRoomSound = LoadSoundFile(musicTrackPath, 3, -1);
    }
    return;
  }
  if (PointerInBaseRect(x, y, 852, 1043, 1067, 1080)) {
    if (!click) {
      musicRoomShown.exit = musicRoomImages[kExit][kOver];
      Hover(3);
      return;
    }
    musicRoomShown.exit = musicRoomImages[kExit][kOn];
    // This ends the frame loop; RunMusicRoomScene still returns the scene it saved on entry.
    currentScene = kSceneTitle;
    inputLock = true;
    return;
  }
  // Hover ids 6..25 stand for rows 0..19; the selected row takes neither hover nor press.
  if (const int r = TrackRowAt(x, y); r >= 0) {
    if (r == selectedTrack) return;
    if (!click) {
      musicRoomShown.bars[r] = musicRoomImages[kBar][kOver];
      Hover(6 + r);
      return;
    }
    // A press on a row outside these bounds or without a name returns without locking, and
    // HandleMusicRoomInput then sets the lock.
    if (r > 10 || r > musicLastIndex || musicNames[r][0] == '\0') return;
    char name[100];
    CopyBounded(name, musicNames[r]);
    if (r >= 1 && r <= 8) name[std::strlen(name) - 1] = '\0';
    // The path becomes "./bgm/" + name + ".mp3", bounded to the 300 bytes of musicTrackPath.
    CopyBounded(musicTrackPath, "./bgm/");
    AppendBounded(musicTrackPath, name);
    AppendBounded(musicTrackPath, ".mp3");
    GamePrint("%s\n", SjisForPrint(musicTrackPath));
    musicRoomShown.bars[r] = musicRoomImages[kBar][kOn];
    // The old selection goes back to its off image before selectedTrack moves.
    if (selectedTrack >= 0 && selectedTrack < 20)
      musicRoomShown.bars[selectedTrack] = musicRoomImages[kBar][kOff];
    selectedTrack = r;
    inputLock = true;
    return;
  }
}

}  // namespace

void HandleMusicRoomInput(int x, int y) {
  HandleMusicRoomPress(x, y);
  // A control acts only on a press that begins on it: a press that nothing
  // took (a button or row that takes none as things stand, or no control)
  // holds the input until it is let go.
  if (LeftDown()) inputLock = true;
}

// Play, Stop and Loop keep their id here and only the pending flag clears; Exit and the rows also
// reset the id to kNoHover.
void UpdateMusicRoomHover() {
  switch (musicHoverId) {
    case 0: musicRoomShown.play = musicRoomImages[kPlay][kOff]; break;
    case 1: musicRoomShown.stop = musicRoomImages[kStop][kOff]; break;
    case 2: musicRoomShown.loop = musicRoomImages[kLoop][kOff]; break;
    case 3:
      musicRoomShown.exit = musicRoomImages[kExit][kOff];
      musicHoverId = kNoHover;
      break;
    default:
      if (musicHoverId >= 6 && musicHoverId <= 25) {
        const int r = musicHoverId - 6;
        // The selected row keeps its on image.
        if (r != selectedTrack) musicRoomShown.bars[r] = musicRoomImages[kBar][kOff];
        musicHoverId = kNoHover;
      }
      break;
  }
  musicHoverPending = false;
}
