// Loading a saved game and resuming.
#include "load_game.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "core/file_write.h"
#include "database.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "save_load_screen.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"

bool replaying = false;
bool resumeUnwritten = false;
SaveRecord unwrittenResume = {};
TakenChoices unwrittenResumeChoices = {};

// The values of the definitions above.
void ResetLoadGameState() {
  replaying = false;
  resumeUnwritten = false;
  unwrittenResume = {};
  unwrittenResumeChoices = {};
}

namespace {

constexpr char kSlotQuery[] =
    "select sv.name, sv.line, sv.scriptName, sd.message, sd.message2, sd.message3, sd.rubyFlg, "
    "sd.ruby, sd.ruby2, sd.ruby3, sv.month, sv.day, sd.BGM, sd.Effect, sd.EffectImage, sd.attack, "
    "sd.zoom, sd.centerFlg, sv.id,  sp_flg, sb_flg, hf_flg, ecm_flg, arm_flg, zw_flg, cw_flg, "
    "rad_flg, eum_flg, enm_rot, tag1, tag2,tag3, tag4, tag5, com_char, zoomTag ,enmNum, zx, zy, "
    "zw, zh, centerWhiteFlg, cvd, alartFlg, cg from t_save as sv inner join t_save_detail as sd "
    "on sv.id = sd.id INNER JOIN t_usa as usa ON usa.sv_id = sv.id where sv.id = ?";
constexpr char kNodeQuery[] = "select nodeId, graphName, id from t_gnode  where id = ? ";
constexpr char kVisibleNodeQuery[] =
    "select nodeId,  graphId, bright, x,  y,orgx, orgy,  mode, id from t_gvnode where id = ?";
constexpr char kEffectQuery[] = "SELECT dash, past, blue FROM t_effect WHERE svId = ? ;";
// The start of the zoom window's name for a captured region.
constexpr char kZoomRegionPrefix[] = "pointed,";

// Column indexes of kSlotQuery.
enum SlotColumn : int {
  kColName = 0, kColLine = 1, kColScript = 2, kColMessage = 3, kColRubyFlag = 6, kColRuby = 7,
  kColBgm = 12, kColEffect = 13, kColEffectImage = 14, kColAttack = 15, kColZoom = 16, kColCenter = 17,
  kColSuppression = 19, kColStandby = 20, kColHighF = 21, kColEcm = 22, kColArmour = 23,
  kColZoomWin = 24, kColCommWin = 25, kColEnemy = 27, kColEnemyRot = 28, kColTag1 = 29,
  kColCommChar = 34, kColZoomTag = 35, kColEnemyNum = 36, kColZoomX = 37, kColCenterWhite = 41,
  kColViewpoint = 42, kColAlert = 43, kColCg = 44,
};

// What the replay does with a line, by its command word.
enum class ReplayStep { kRun, kChoice, kPassOver, kStop };

ReplayStep ReplayStepFor(const char* line) {
  SplitLine(line, fieldTokens, ",", 1);
  // The route's end and a switch to another script are left to the story:
  // running forward from either cannot reach the record's line.
  if (ScriptFieldIs(0, "@@end") || ScriptFieldIs(0, "@@nescript")) return ReplayStep::kStop;
  // The opening movie was seen when its line first ran.
  if (ScriptFieldIs(0, "@@op")) return ReplayStep::kPassOver;
  if (ScriptFieldIs(0, "@@select")) return ReplayStep::kChoice;
  return ReplayStep::kRun;
}

// The rows a "@@select" line shows, read as the command reads them: how
// many (at most three), with the label of row `row` (1..3) in label, empty
// when there is no such row. Uses fieldTokens.
int ChoiceRowsOf(const char* line, int row, char* label, std::size_t labelSize) {
  SplitLine(line, fieldTokens, ",", kTokenCount);
  label[0] = '\0';
  int count = 0;
  for (int i = 1; i < kTokenCount && count < 3; ++i) {
    if (!HasScriptField(i)) continue;
    if (++count == row) {
      char text[sizeof ChoiceRecord::text];
      SplitChoiceField(ScriptField(i), text, sizeof text, label, labelSize);
    }
  }
  return count;
}

// Whether the line `text` asks a choice when it runs: a "@@select" with rows.
bool AsksChoice(const char* text) {
  char label[sizeof ChoiceRecord::label];
  return ReplayStepFor(text) == ReplayStep::kChoice && ChoiceRowsOf(text, 0, label, sizeof label) > 0;
}

// The line the story runs after line `line` (text `text`, no choice), read
// without running it: below the label of a "@@goto", or, as the command goes
// on when its label is missing, below the "@@goto"; else the next line.
int LineAfterRead(const char* text, int line) {
  SplitLine(text, fieldTokens, ",", kTokenCount);
  if (!ScriptFieldIs(0, "@@goto")) return line + 1;
  const int target = FindLabel(ScriptField(1), &scriptState);
  return target != -1 ? target + 1 : line + 1;
}

// Where running the script forward from line `from` next asks a choice,
// read from the lines without running them (each "@@goto" followed as it
// runs). -1 when the lines end the route or switch the script first, or
// ask none within one pass over the script (a loop without a choice).
int NextChoice(int from) {
  int line = from;
  for (int steps = 0; steps <= scriptState.lineCount; ++steps) {
    if (!IsScriptLine(scriptState, line)) return -1;
    const char* text = scriptState.lines[line];
    if (ReplayStepFor(text) == ReplayStep::kStop) return -1;
    if (AsksChoice(text)) return line;
    line = LineAfterRead(text, line);
  }
  return -1;
}

// The replay's way through the script up to the record's line `last`, which
// the look-ahead walks first without running the lines: the rows of the
// record it takes again, in the order the player took them, and the lines
// it has passed. A walk that comes to a line it has passed with the same
// rows taken, as much on the player's own path as then, goes round the same
// lines for ever (where the lines lead depends on nothing else): it ends
// there, so a walk passes each line at most once between two rows taken
// (twice where it leaves the player's path).
class ReplayPath {
 public:
  // `follow`: the rows are taken again; otherwise none is.
  ReplayPath(const TakenChoices& taken, int last, bool follow)
      : taken_(taken), last_(last), next_(follow ? 0 : taken.count), along_(follow),
        passed_(static_cast<std::size_t>(std::max(scriptState.lineCount, 0)), -1) {}

  bool RowsLeft() const { return next_ < taken_.count; }

  // The row the player took at the choice asked at line `at`: the next
  // recorded row when its choice is that line (the row is then taken), else
  // 0: the choice has no known row (one made before a load from a slot, or
  // the record holds none), and the walk leaves the player's own path. The
  // first recorded row brings the walk back onto it, wherever the choices
  // before it led: the rows begin where the player's script was loaded (by
  // a load from a slot, past choices whose rows are not kept), and each
  // choice the player passed after that holds its row.
  int RowAt(int at) {
    if (RowsLeft() && taken_.rows[next_].line == at) {
      if (next_ == 0) along_ = true;
      ++round_;
      return taken_.rows[next_++].row;
    }
    LeavePath();
    return 0;
  }

  // A choice passed took no recorded row.
  void LeavePath() {
    if (!along_) return;
    along_ = false;
    ++round_;
  }

  // The line `at` has been walked; `rowTaken`: it was a choice whose
  // recorded row moved the walk to its label.
  void Walked(int at, bool rowTaken) { rowAtRecord_ = rowTaken && at == last_; }

  // Marks line `line` (a line of the script) as passed; true when it was
  // passed before in this round: the walk goes round without end.
  bool PassedBefore(int line) {
    int& passed = passed_[static_cast<std::size_t>(line)];
    if (passed == round_) return true;
    passed = round_;
    return false;
  }

  // Whether the walk, about to go on at line `line`, has come to where the
  // story was left: past the record's line with every row taken again, and,
  // on the player's own path, at the line after it (a chosen branch may lie
  // beyond that line and the route come back to it, or pass it more than
  // once). Rows still to take lie further on (the look-ahead found them
  // there), past the record's line too.
  // The last line walked was the record's own "@@select", which took its
  // recorded row to a label right below it (rowAtRecord_): the story then
  // either was left before it ran that label's line, or went on round to
  // the same choice and was left while it was asked again; the record
  // cannot tell the two apart. Since a picked row's label line runs in the
  // frame the row is picked, the walk takes the latter wherever the lines
  // come back to that choice before any other.
  bool Reached(int line) const {
    if (line <= last_) return false;
    if (last_ < 0) return true;
    if (RowsLeft()) return false;
    if (!along_) return true;
    if (line != last_ + 1) return false;
    return !rowAtRecord_ || NextChoice(line) != last_;
  }

 private:
  const TakenChoices& taken_;
  const int last_;
  int next_;             // the first row not taken again yet
  bool along_;           // every choice passed took its recorded row (from the first row on, once taken)
  bool rowAtRecord_ = false;
  int round_ = 0;        // counts the rows taken and the leaving of the player's path
  std::vector<int> passed_;   // per line, the round it was last passed in (-1: never)
};

// The line after a choice that the replay has just asked at line `at`. The
// row the player took there, when it is the next recorded row, is taken
// again as a click takes it: the story goes on at the row's label, and the
// row is kept in takenChoices for the next quick return. A choice without a
// known row (taken before a load from a slot, or the record holds no rows)
// goes on with the line below it, the first branch; only a choice at the
// record's own line, where the player left the story, stays asked.
int LineAfterReplayedChoice(int at, int last, ReplayPath& path, bool& known) {
  known = false;
  const int row = path.RowAt(at);
  if (row != 0) {
    const int label =
        row >= 1 && row <= choiceRowCount ? FindLabel(choices[row - 1].label, &scriptState) : -1;
    if (label != -1) {
      CancelChoice();
      RecordTakenChoice(at, row);
      known = true;
      return label;
    }
    GamePrint("覚えていた選択肢%dはもう選べないみたいだ(%d行目)\n", row, at);
    path.LeavePath();
  }
  if (at != last) CancelChoice();
  return at + 1;
}

// Whether the rows lead the script as it now is to the record's line `last`.
// The look-ahead walks the lines from the replay's first one as the replay
// goes (each "@@goto" followed, below it when its label is missing; a
// choice whose line is the next row's takes that row's label, any other
// goes on below its line), without running them. The rows lead there when
// each is taken on the way, at a choice that has that row with a label, and
// the walk comes to where the story was left, or, once every row is taken,
// passes a choice (the record's own, asked again; or one whose row the story
// could no longer keep). They do not when the walk ends the route, switches
// the script, runs past the script's last line or goes round without end
// first: rows of a script changed since may name lines that hold no choice
// any more, or lead elsewhere, and running along them could pass the
// record's place and run on to the route's end.
bool RowsLeadToRecord(const TakenChoices& taken, int last) {
  ReplayPath path(taken, last, true);
  bool choiceAfterRows = false;   // a choice passed with every row taken
  int line = scriptState.currentLine;
  while (!path.Reached(line)) {
    const bool ends = !IsScriptLine(scriptState, line) || path.PassedBefore(line) ||
                      ReplayStepFor(scriptState.lines[line]) == ReplayStep::kStop;
    if (ends) return !path.RowsLeft() && choiceAfterRows;
    const char* text = scriptState.lines[line];
    const int at = line;
    if (!AsksChoice(text)) {
      line = LineAfterRead(text, at);
      path.Walked(at, false);
      continue;
    }
    choiceAfterRows = choiceAfterRows || !path.RowsLeft();
    const int row = path.RowAt(at);
    line = at + 1;
    if (row != 0) {
      char label[sizeof ChoiceRecord::label];
      ChoiceRowsOf(text, row, label, sizeof label);
      line = label[0] != '\0' ? FindLabel(label, &scriptState) : -1;
      if (line == -1) {
        GamePrint("覚えていた選択肢%dはもう選べないみたいだ(%d行目)\n", row, at);
        return false;
      }
    }
    path.Walked(at, row != 0);
  }
  return !path.RowsLeft();
}

// Runs the loaded script from its current line up to where the record left
// it, taking the recorded rows at its choices, stopping before a line that
// ends the route or switches the script, after a line that changes the
// scene, and where it comes round to a line it has passed with the same
// rows taken (a jump back inside the replayed lines would otherwise repeat
// without end; the player's path from one row to the next, and from the
// last one to the record, passes no line twice). Rows that do not lead the
// script as it now is to the record are not taken: the replay goes as for a
// record without rows. The labels of the script are read once for the
// look-ahead and the replay's jumps and choices alike.
void ReplayScriptTo(int last, const TakenChoices& taken) {
  const Scene scene = currentScene;
  const LabelTableInUse labels(&scriptState);
  const bool follow = taken.count > 0 && RowsLeadToRecord(taken, last);
  if (taken.count > 0 && !follow)
    GamePrint("覚えていた選択肢の道筋が今のスクリプトと合わないみたいだ... 分岐は最初のものを通るね\n");
  ReplayPath path(taken, last, follow);
  while (!path.Reached(scriptState.currentLine) &&
         IsScriptLine(scriptState, scriptState.currentLine)) {
    const int at = scriptState.currentLine;
    const char* line = scriptState.lines[at];
    const ReplayStep step = ReplayStepFor(line);
    if (step == ReplayStep::kStop || path.PassedBefore(at)) {
      GamePrint("再現はここまでにしておくね(%d行目)\n", at);
      return;
    }
    if (step != ReplayStep::kPassOver) ExecuteScriptLine(line, &scriptState);
    bool known = false;
    if (step == ReplayStep::kChoice && choicePending == 1) {
      scriptState.currentLine = LineAfterReplayedChoice(at, last, path, known);
    } else {
      scriptState.currentLine += 1;
    }
    path.Walked(at, known);
    if (currentScene != scene) return;
  }
}

// The stored line of a slot, as the line the story runs next: the one
// after it, kept within the script's line limit when the value is damaged.
int LineAfter(int saved) {
  if (saved < 0) return 0;
  if (saved >= kScriptMaxLines - 1) return kScriptMaxLines;
  return saved + 1;
}

// A save made while a choice was shown holds its "@@select" line: the story
// had run it and was waiting on its rows. The choice is asked again over the
// restored message, as the save found it (no click wait), and the story goes
// on at the row the player picks. Any other line is left as it is.
void AskSavedChoiceAgain(ScriptState* state, int saved) {
  if (!IsScriptLine(*state, saved)) return;
  SplitLine(state->lines[saved], fieldTokens, ",", 1);
  if (!ScriptFieldIs(0, "@@select")) return;
  state->currentLine = saved;
  ExecuteScriptLine(state->lines[saved], state);
  state->currentLine = saved + 1;
  if (choicePending == 1) waitForClick = 0;
}

void PutLittleEndian(unsigned char* out, int value) {
  const auto bits = static_cast<unsigned>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

int GetLittleEndian(const unsigned char* in) {
  return static_cast<int>(static_cast<unsigned>(in[0]) | static_cast<unsigned>(in[1]) << 8 |
                          static_cast<unsigned>(in[2]) << 16 | static_cast<unsigned>(in[3]) << 24);
}

void ReloadGraph(GraphHandle& handle, const char* file) {
  if (handle > 0) DeleteKitHandle(handle, 0);
  handle = LoadGraphFile(file, 0);
}

void RestoreCockpit(sqlite3_stmt* st) {
  BattleState& b = battleState;
  GamePrint("USAちゃんを起動するんだね\n");
  armourHudOn = true;
  InitHudLayout();
  if (ColumnInt(st, kColSuppression) == 1) {
    b.suppressionOn = true;
    b.suppressionShown = b.suppressionOnImage;
    GamePrint("サプレッションモードを起動\n");
  } else {
    b.suppressionOn = false;
    b.suppressionShown = b.suppressionOffImage;
    GamePrint("サプレッションモードを終了するよ\n");
  }
  b.standbyShown = ColumnInt(st, kColStandby) == 1 ? b.standbyOnImage : b.standbyOffImage;
  if (ColumnInt(st, kColHighF) == 1) {
    b.highFOn = true;
    b.highFShown = b.highFOnImage;
    GamePrint("ハイフレーションモードを起動\n限界時間に注意してね\n");
  } else {
    b.highFOn = false;
    b.highFShown = b.highFOffImage;
    GamePrint("ハイフレーションモードを終了するよ\nあとでちゃんと整備しなきゃね\n");
  }
  if (ColumnInt(st, kColEcm) == 1) {
    b.ecmOn = true;
    b.ecmShown = b.ecmOnImage;
    b.radarShown = b.radarOnImage;
    GamePrint("us1.ecmを起動\n専用回線を開くよ\n");
  } else {
    b.ecmOn = false;
    b.ecmShown = b.ecmOffImage;
    b.radarShown = b.radarOffImage;
    GamePrint("ECMを解除したよ\n");
  }
  if (ColumnInt(st, kColZoomWin) == 1) {
    // The name tells a captured region ("pointed,x,y,w,h") from a picture
    // file, whose name holds no comma (script fields are split at commas).
    // A picture shown after a region kept that region in slots saved before
    // it was cleared: the name decides, not the region.
    char tag[sizeof b.zoomName];
    ColumnTextUtf8ToSjis(st, kColZoomTag, tag, sizeof tag);
    if (std::strncmp(tag, kZoomRegionPrefix, sizeof kZoomRegionPrefix - 1) == 0) {
      // Its picture is taken once the slot's stage is back on screen.
      ReopenZoomWindow(ColumnInt(st, kColZoomX), ColumnInt(st, kColZoomX + 1),
                       ColumnInt(st, kColZoomX + 2), ColumnInt(st, kColZoomX + 3));
    } else {
      ShowZoomPicture(tag);
    }
  }
  if (ColumnInt(st, kColCommWin) == 1) {
    char comm[300];
    ColumnTextUtf8ToSjis(st, kColCommChar, comm, sizeof comm);
    OpenCommWindow(comm);
  }
  if (ColumnInt(st, kColEnemy) == 1) {
    b.enmNum = ColumnInt(st, kColEnemyNum);
    b.enmRot = ColumnInt(st, kColEnemyRot);
  } else {
    b.enmNum = 0;
    b.enmRot = 0;
  }
  b.radarEnemyOn = true;
  ReloadGraph(b.enemyRadarImage, "./06/rader1enemy.png");
  b.tag1 = ColumnInt(st, kColTag1);
  b.tag2 = ColumnInt(st, kColTag1 + 1);
  b.tag3 = ColumnInt(st, kColTag1 + 2);
  b.tag4 = ColumnInt(st, kColTag1 + 3);
  b.tag5 = ColumnInt(st, kColTag1 + 4);
  if (ColumnInt(st, kColAlert) == 1) {
    b.alertOn = true;
    GamePrint("損傷甚大……これ以上はまずいね\n");
  }
}

// A sprite saved in the middle of an effect is loaded as that effect ends.
// The slot stores the sprite's state (slots saved by every build alike), and
// the three functions below map each value to what is shown.

// Whether the effect ends with the sprite gone: a leave, a fall, the old
// face of a face change.
bool EndsGone(int saved) {
  return saved == kSpriteLeave || saved == kSpriteFall || saved == kSpriteFaceChangeOut;
}

// The state a sprite that stays is loaded in. An appearing sprite appears
// (at once when it was partly shown); a focus-out blurs its picture and
// appears; the bob and the background zoom last until a command ends them.
// A quake, a move and a blink end shown, as do values no effect uses.
int StateAtLoad(int saved) {
  switch (saved) {
    case kSpriteAppear:
    case kSpriteFaceAppear:
    case kSpriteFocusOut:
    case kSpriteBob:
    case kSpriteZoom:
      return saved;
    default:
      return kSpriteShown;
  }
}

// Where a sprite that stays is loaded: a quake ends at the home position, a
// move once the sprite stands in 140..500 (steps of 20).
int EndX(int saved, int x, int orgX) {
  if (saved == kSpriteQuake) return orgX;
  if (saved != kSpriteMove) return x;
  x = ClampStagePosition(x);
  if (x > 500) return x - 20 * ((x - 500 + 19) / 20);
  if (x < 140) return x + 20 * ((140 - x + 19) / 20);
  return x;
}

// The image registry and the sprite slots of the slot's 20 nodes.
void RestoreNodes(sqlite3* db, int slot) {
  sqlite3_stmt* node = PrepareStatement(db, kNodeQuery);
  sqlite3_stmt* visible = PrepareStatement(db, kVisibleNodeQuery);
  GamePrint("reset Counter is %d now Exists is %d\n", spriteCount, 0);
  spriteCount = 0;
  int goneIds[kStageSlots];
  int gone = 0;
  for (int i = 0; i < kStageSlots; ++i) {
    const int n = 20 * slot - 19 + i;
    BindInt64(node, 1, n);
    const int step = StepStatement(node);
    if (step != kStepRow) {
      GamePrint("グラフィックが読み込めないなんて致命的だね！ %d\n", step);
    } else {
      const int id = ColumnInt(node, 0);
      if (id != 0) {
        char file[200];
        ColumnTextUtf16ToSjis(node, 1, file, sizeof file);
        RegisterCharaImage(id, file);
      }
      GamePrint("ID = %d\n", n);
    }
    ResetStatement(node);
  }
  for (int i = 0; i < kStageSlots; ++i) {
    const int n = 20 * slot - 19 + i;
    ResetStatement(visible);
    BindInt64(visible, 1, n);
    const int step = StepStatement(visible);
    if (step != kStepRow) {
      GamePrint("グラフィックが致命的だね！ %d\n", step);
      continue;
    }
    const int id = ColumnInt(visible, 0);
    if (id == 0) continue;
    const int target = ColumnInt(visible, 1);
    const int saved = ColumnInt(visible, 7);
    const int orgX = ColumnInt(visible, 5);
    const bool stays = !EndsGone(saved);
    const int x = EndX(saved, ColumnInt(visible, 3), orgX);
    if (stays && ShowCharaImage(id, target, x, ColumnInt(visible, 4), 0) == 0) {
      SpriteSlot& s = spriteSlots[target - 1];
      s.state = StateAtLoad(saved);
      if (ColumnInt(visible, 2) != 0) s.alpha = 255;
    }
    if (target >= 1 && target <= kStageSlots) {
      spriteOrgX[target - 1] = orgX;
      spriteOrgY[target - 1] = ColumnInt(visible, 6);
    }
    if (!stays) {
      if (saved != kSpriteLeave) goneIds[gone++] = id;
    } else if (id != 1) {
      spriteCount += 1;
    }
  }
  // A face changed out and a fallen sprite take their image out of the
  // registry as they go, unless a sprite that stays shows it.
  for (int k = 0; k < gone; ++k) {
    bool shown = false;
    for (const SpriteSlot& s : spriteSlots) shown = shown || (s.slot != 0 && s.imageId == goneIds[k]);
    if (!shown && FindCharaImage(goneIds[k]) != nullptr) UnregisterCharaImage(goneIds[k]);
  }
  GamePrint("Load ended  now Exists is %d\n", spriteCount);
  FinalizeStatement(node);
  FinalizeStatement(visible);
}

void RestoreEffectFlags(sqlite3* db, int slot) {
  sqlite3_stmt* st = PrepareStatement(db, kEffectQuery);
  BindInt64(st, 1, slot);
  StepStatement(st);
  if (ColumnInt(st, 0) == 1) {
    overlayEffect = kEffectRunLines;
    runSwitchTime = GetMillisecondCounter();
    runFrame = 0;
    runFlag = true;
  } else {
    runFlag = false;
  }
  if (ColumnInt(st, 1) == 1) {
    pastFlag = true;
    overlayEffect = kEffectPast;
  } else {
    pastFlag = false;
  }
  if (ColumnInt(st, 2) == 1) {
    blueFlag = true;
    overlayEffect = kEffectBlue;
  } else {
    blueFlag = false;
  }
  if (!IsScreenFilterActive()) overlayEffect = kEffectNone;
  FinalizeStatement(st);
}

// The replay of the record in resumeRecord, with replaying set: its script up
// to its line along the rows `taken` (takenChoices ends up holding the rows
// the replay took), the last message shown whole, then the record emptied.
void ReplayResumeRecord(const TakenChoices& taken) {
  replaying = true;
  SetViewpoint(0);
  GamePrint("セーブデータを読み込んでみようか\n");
  GamePrint("行数は%d ファイルパスは%s\n", resumeRecord.line, SjisForPrint(resumeRecord.scriptName));
  GamePrint("キャラ名：%s %s\n", SjisForPrint(resumeRecord.name), SjisForPrint(resumeRecord.message));

  LoadScript(resumeRecord.scriptName, &scriptState);
  // Most pictures the replayed lines load are replaced before the story
  // shows them: their decoding is put off until a frame draws them.
  SetGraphDecodeDeferred(1);
  ReplayScriptTo(resumeRecord.line, taken);
  SetGraphDecodeDeferred(0);
  typeCharIndex = lastLineLength;
  typeLineIndex = lastLineIndex;
  GamePrint("loadingnow...今のファイルパスは%s\n", SjisForPrint(scriptState.name));

  replaying = false;
  EmptyResumeRecord();
}

}  // namespace

void LoadGameFromSlot(ScriptState* state, int slot) {
  LoadMessageWindowImages();
  LoadStageImages();
  ClearSpriteSlots();
  ResetStageEffects();
  overlayEffect = kEffectNone;
  pastFlag = blueFlag = runFlag = false;
  timePassedOn = false;
  spriteCount = 0;
  // The slot goes on from its own line: a choice shown before the load is
  // not asked any more (the story shows it again when it reaches it), unless
  // the slot was saved at that choice (asked again at the end).
  CancelChoice();

  sqlite3* db = nullptr;
  if (OpenGameDatabase(kDescriptionDatabase, &db) != 0) GamePrint("error\n\n");
  int prepared = 0;
  sqlite3_stmt* st = PrepareStatement(db, kSlotQuery, &prepared);
  GamePrint("%d\n", prepared);
  BindInt64(st, 1, slot);
  const int step = StepStatement(st);
  if (step != kStepRow) {
    GamePrint("セーブテーブルの取得に失敗したね %d\n", step);
    FinalizeStatement(st);
    CloseGameDatabase(db);
    return;
  }

  ResetHudState();
  LoadHudImages();
  if (ColumnInt(st, kColArmour) == 1) {
    RestoreCockpit(st);
  } else {
    armourHudOn = false;
    GamePrint("USAちゃんは起動しないのかい？\n");
  }

  SetViewpoint(ColumnInt(st, kColViewpoint));
  scriptWait = false;

  char cg[300];
  ColumnTextUtf8ToSjis(st, kColCg, cg, sizeof cg);
  if (std::strcmp(cg, "null") != 0) {
    ControlCgOverlay(cg);
    cgOverlayOn = true;
  } else {
    cgOverlayOn = false;
  }

  char scriptPath[kScriptLineSize];
  ColumnTextUtf16ToSjis(st, kColScript, scriptPath, sizeof scriptPath);
  LoadScript(scriptPath, state);
  const int savedLine = ColumnInt(st, kColLine);
  state->currentLine = LineAfter(savedLine);
  char name[21];
  ColumnTextUtf16ToSjis(st, kColName, name, sizeof name);
  char lines[3][kMessageLineSize];
  for (int i = 0; i < 3; ++i) ColumnTextUtf16ToSjis(st, kColMessage + i, lines[i], sizeof lines[i]);
  if (ColumnInt(st, kColRubyFlag) == 1) {
    for (int i = 0; i < 3; ++i) ColumnTextUtf16ToSjis(st, kColRuby + i, rubyLines[i], sizeof rubyLines[i]);
    rubyFlag = true;
  } else {
    rubyFlag = false;
  }
  int last = 0;
  for (int i = 0; i < 3; ++i)
    if (lines[i][0] != '\0') last = i;
  const int len = static_cast<int>(std::strlen(lines[last]));
  for (int i = 0; i < 3; ++i) GamePrint("%d行目！:%s\n", i, SjisForPrint(lines[i]));

  // The background zoom draws with the factor it had.
  zoomFactor = ColumnInt(st, kColZoom) < 1 ? 1 : ColumnInt(st, kColZoom);

  char effectImage[200];
  ColumnTextUtf8ToSjis(st, kColEffectImage, effectImage, sizeof effectImage);
  StartAttackEffect(effectImage, ColumnInt(st, kColAttack), 2);
  overlayEffect = ColumnInt(st, kColEffect);
  char bgm[125];
  ColumnTextUtf8ToSjis(st, kColBgm, bgm, sizeof bgm);
  GamePrint("読み込んだBGM名は%sだね　あってるかな？\n", SjisForPrint(bgm));
  if (ColumnInt(st, kColCenter) == 1) {
    centreMode = true;
    centreWhite = ColumnInt(st, kColCenterWhite) == 1;
  } else {
    centreMode = false;
    centreWhite = false;
  }
  FinalizeStatement(st);
  CloseGameDatabase(db);

  db = nullptr;
  OpenGameDatabase(kDescriptionDatabase, &db);
  RestoreNodes(db, slot);

  for (int i = 0; i < 3; ++i) CopyBounded(windowLines[i], lines[i]);
  CopyBounded(windowName, name);
  CopyBounded(speakerName, name);
  rubyShown = rubyFlag;
  lastLineIndex = typeLineIndex = last;
  lastLineLength = typeCharIndex = len;
  AddBacklogEntry(name, lines, len, last + 1);
  GamePrint("line is %d len is %d\n", last, len);

  StopSoundHandle(bgmHandle);
  DeleteKitHandle(bgmHandle, 0);
  // A fade of the music just released would go on with the slot's own.
  EndBgmFade();
  if (bgm[0] != '\0') {
    bgmHandle = LoadSoundFile(bgm, 3, -1);
    SetSoundHandleVolume(PlayedVolume(bgmVolume), bgmHandle);
    PlaySoundHandle(bgmHandle, 3, 1);
    CopyBounded(bgmName, bgm);
  }

  RestoreEffectFlags(db, slot);
  waitForClick = 1;
  CloseGameDatabase(db);
  AskSavedChoiceAgain(state, savedLine);
}

bool ResumeFromSaveFile() {
  std::FILE* file = OpenFileWithoutWaiting(kResumeFilePath);
  if (file == nullptr) {
    GamePrint("セーブファイルを開けなかったみたいだ...\n");
    return false;
  }

  // One byte more than the longest file: a longer one is damaged.
  unsigned char bytes[kResumeFileMaxBytes + 1];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  ReadResumeRecord(bytes, got, resumeRecord);
  TakenChoices rows;
  ReadResumeRows(bytes, got, rows);
  ReplayResumeRecord(rows);
  return true;
}

bool ResumeStory() {
  if (!resumeUnwritten) return ResumeFromSaveFile();
  resumeRecord.line = unwrittenResume.line;
  CopyBounded(resumeRecord.scriptName, unwrittenResume.scriptName);
  CopyBounded(resumeRecord.name, unwrittenResume.name);
  CopyBounded(resumeRecord.message, unwrittenResume.message);
  ReplayResumeRecord(unwrittenResumeChoices);
  return true;
}

void KeepUnwrittenResume(const SaveRecord& record, const TakenChoices& rows) {
  if (record.scriptName[0] == '\0') return;   // no story to go back to
  resumeUnwritten = true;
  unwrittenResume = record;
  unwrittenResumeChoices = rows;
}

void ForgetUnwrittenResume() {
  resumeUnwritten = false;
  unwrittenResume = SaveRecord{};
  unwrittenResumeChoices = TakenChoices{};
}

void ReadResumeRecord(const unsigned char* bytes, std::size_t size, SaveRecord& record) {
  if (size >= 4) record.line = GetLittleEndian(bytes);
  if (size > kResumeScriptOffset) {
    const std::size_t end = size < kResumeRecordReadBytes ? size : kResumeRecordReadBytes;
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + kResumeScriptOffset,
                bytes + kResumeScriptOffset, end - kResumeScriptOffset);
  }
  // Texts of a damaged file may lack their NUL: each ends within its field.
  record.scriptName[sizeof record.scriptName - 1] = '\0';
  record.name[sizeof record.name - 1] = '\0';
  record.message[sizeof record.message - 1] = '\0';
}

void ReadResumeRows(const unsigned char* bytes, std::size_t size, TakenChoices& rows) {
  rows.count = 0;
  if (size <= static_cast<std::size_t>(kResumeRecordBytes)) return;
  const unsigned char* tail = bytes + kResumeRecordBytes;
  const std::size_t tailSize = size - kResumeRecordBytes;
  const int count = tailSize >= 4 ? GetLittleEndian(tail) : -1;
  bool readable = count >= 0 && count <= kTakenChoiceLimit &&
                  tailSize == 4 + static_cast<std::size_t>(count) * kResumeTakenRowBytes;
  for (int i = 0; readable && i < count; ++i) {
    const unsigned char* at = tail + 4 + static_cast<std::size_t>(i) * kResumeTakenRowBytes;
    const TakenChoice row = {GetLittleEndian(at), GetLittleEndian(at + 4)};
    readable = row.line >= 0 && row.line < kScriptMaxLines && row.row >= 1 && row.row <= 3;
    rows.rows[i] = row;
  }
  if (readable) {
    rows.count = count;
  } else {
    GamePrint("再開用のファイルの選択肢が読めないみたいだ... 分岐は最初のものを通るね\n");
  }
}

bool WriteResumeFile(const SaveRecord& record, const TakenChoices& rows) {
  // A record naming no script has no story to go back to (SaveGameToSlot
  // has said why): the file keeps the one it holds.
  if (record.scriptName[0] == '\0') return false;
  unsigned char bytes[kResumeFileMaxBytes] = {};
  PutLittleEndian(bytes, record.line);
  auto* text = reinterpret_cast<char*>(bytes);
  CopyBounded(text + kResumeScriptOffset, sizeof record.scriptName, record.scriptName);
  CopyBounded(text + kResumeNameOffset, sizeof record.name, record.name);
  CopyBounded(text + kResumeMessageOffset, sizeof record.message, record.message);
  std::size_t size = kResumeRecordBytes;
  const int count = rows.count > kTakenChoiceLimit ? kTakenChoiceLimit : rows.count;
  if (count > 0) {
    PutLittleEndian(bytes + size, count);
    size += 4;
    for (int i = 0; i < count; ++i, size += kResumeTakenRowBytes) {
      PutLittleEndian(bytes + size, rows.rows[i].line);
      PutLittleEndian(bytes + size + 4, rows.rows[i].row);
    }
  }

  // Anything but a regular file at either path (a pipe, which would hold the
  // game until some program read it) fails the write and is left there.
  std::FILE* file = core::OpenFileStreamForWriting(kResumeTempPath, false);
  bool written = file != nullptr && std::fwrite(bytes, 1, size, file) == size &&
                 std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written && !core::ReplaceFile(kResumeTempPath, kResumeFilePath)) written = false;
  if (!written) {
    core::RemoveFile(kResumeTempPath);
    GamePrint("再開用のファイルを書けなかったみたいだ... %s\n", kResumeFilePath);
  }
  return written;
}

bool ResumeFileExists() {
  std::FILE* file = OpenFileWithoutWaiting(kResumeFilePath);
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}
