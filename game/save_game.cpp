// Saving the game.
#include "save_game.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "cockpit.h"
#include "database.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "message_window.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "sound.h"
#include "stage.h"
#include "text.h"

namespace {

constexpr char kDetailUpdate[] =
    "update t_save_detail set message = ?, message2 = ?, message3 = ?, ruby = ?, ruby2 = ?, "
    "ruby3 = ?, rubyFlg = ?,  EffectImage = ?, Effect = ?, BGM = ?, attack = ?, zoom = ?,  "
    "centerFlg = ?, centerWhiteFlg = ?,cvd = ?, cg = ? where id = ?";
constexpr char kUsaUpdate[] =
    "update t_usa set  sp_flg = ?, sb_flg = ?, hf_flg = ?, ecm_flg = ?, arm_flg = ?, zw_flg = ?, "
    "cw_flg = ?, rad_flg = ?,eum_flg = ?,alartFlg = ?, enm_rot = ?, tag1 = ?, tag2 = ?,tag3 = ?, "
    "tag4 = ?, tag5 = ?,com_char = ?, zoomTag = ?, enmNum = ?, zx = ?, zy = ?, zw = ?, zh = ? "
    "where sv_id = ?;";
constexpr char kNodeUpdate[] =
    "update t_gnode set  graphName = ?, nodeId = ? where id = ? and saveNo = ?";
constexpr char kVisibleNodeUpdate[] =
    "update t_gvnode set graphId = ?, nodeId = ?, bright = ?, x = ?, y = ?,orgx = ?, orgy = ?, "
    "mode = ? where id = ? and saveNo = ?";
constexpr char kSaveUpdate[] =
    "UPDATE t_save SET name = ?, message = ?, month = ?, day = ?, line = ?, scriptName = ?, "
    "Screen = ?, savedYmd = ? WHERE id = ?";
constexpr char kProgressUpdate[] = "UPDATE t_scenario SET currentLine = ? where scriptName = ?;";
constexpr char kEffectUpdate[] = "UPDATE t_effect SET (dash, past, blue) =  ( ?, ?, ?) WHERE svId = ? ;";

bool StepDone(int result) { return result == kStepDone || result == SQLITE_OK; }

// The game never inserts a row, so an UPDATE of the slot's rows that changes
// none has not saved the slot.
bool ChangedRows(sqlite3* db) { return ChangedRowCount(db) > 0; }

void BeforeDatabaseCall() {
  if (saveDatabaseCallHook != nullptr) saveDatabaseCallHook();
}
sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  BeforeDatabaseCall();
  return PrepareStatement(db, sql);
}
int Step(sqlite3_stmt* statement) {
  BeforeDatabaseCall();
  return StepStatement(statement);
}
int Exec(sqlite3* db, const char* sql) {
  BeforeDatabaseCall();
  return ExecStatement(db, sql);
}

// Today's date text from the local clock.
void TodayText(char* out, std::size_t outSize) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  FormatSaveDate(out, outSize, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday);
}

void FillResumeRecord() {
  resumeRecord.line = scriptState.currentLine - 1;
  CopyBounded(resumeRecord.scriptName, scriptState.name);
  CopyBounded(resumeRecord.name, windowName);
  resumeRecord.message[0] = '\0';
  CopyBounded(resumeRecord.Screen, "   ");
  resumeRecord.month = 0;
  resumeRecord.day = 0;
  GamePrint("%s %d %d\n%s %s\n", SjisForPrint(resumeRecord.scriptName), resumeRecord.month,
            resumeRecord.day, SjisForPrint(resumeRecord.name), SjisForPrint(resumeRecord.message));
}

// The t_save_detail step of the transaction.
bool SaveDetail(sqlite3* db, int slot) {
  sqlite3_stmt* st = Prepare(db, kDetailUpdate);
  for (int i = 0; i < 3; ++i) BindSjisText(st, 1 + i, windowLines[i]);
  for (int i = 0; i < 3; ++i) BindSjisText(st, 4 + i, rubyShown ? rubyLines[i] : "null");
  BindInt(st, 7, rubyShown ? 1 : 0);
  char effectImage[52];
  CopyPrefix(effectImage, sizeof effectImage, transitionName, 51);
  BindSjisText(st, 8, effectImage);
  BindInt(st, 9, overlayEffect);
  char bgm[53];
  CopyPrefix(bgm, sizeof bgm, bgmName, 52);
  BindSjisText(st, 10, bgm);
  BindInt(st, 11, transitionMode);
  BindInt(st, 12, zoomFactor);
  BindInt(st, 13, centreMode ? 1 : 0);
  if (centreMode) BindInt(st, 14, centreWhite ? 1 : 0);
  BindInt(st, 15, viewpoint);
  const CgLayer& layer = cgLayers[cgCurrentLayer];
  BindSjisText(st, 16, cgOverlayOn && layer.mode == 1 ? layer.name : "null");
  BindInt(st, 17, slot);
  for (int i = 0; i < 3; ++i) GamePrint("%s\n", SjisForPrint(windowLines[i]));
  if (rubyShown)
    for (int i = 0; i < 3; ++i) GamePrint("%s\n", SjisForPrint(rubyLines[i]));
  else
    GamePrint("notRuby\n");
  GamePrint("detail の保存は");
  const bool ok = StepDone(Step(st)) && ChangedRows(db);
  GamePrint(ok ? "成功かな\n" : "失敗したみたいだ\n");
  FinalizeStatement(st);
  return ok;
}

// The t_usa step of the transaction.
bool SaveCockpit(sqlite3* db, int slot) {
  int flags[10];
  SnapshotBattleFlags(flags);
  const BattleState& b = battleState;
  sqlite3_stmt* st = Prepare(db, kUsaUpdate);
  for (int i = 0; i < 10; ++i) {
    BindInt(st, i + 1, flags[i]);
    GamePrint("usTest %d : %d\n", i + 1, flags[i]);
  }
  BindInt(st, 11, b.enmRot);
  BindInt(st, 12, b.tag1);
  BindInt(st, 13, b.tag2);
  BindInt(st, 14, b.tag3);
  BindInt(st, 15, b.tag4);
  BindInt(st, 16, b.tag5);
  BindSjisText(st, 17, b.commName);
  BindSjisText(st, 18, b.zoomName);
  BindInt(st, 19, b.enmNum);
  for (int i = 0; i < 4; ++i) BindInt(st, 20 + i, b.zoomRect[i]);
  BindInt(st, 24, slot);
  GamePrint("usaArmer の保存は");
  const bool ok = StepDone(Step(st)) && ChangedRows(db);
  GamePrint(ok ? "成功かな\n" : "失敗したみたいだ\n");
  FinalizeStatement(st);
  return ok;
}

// Whether the background on screen is image 1 shown from a registration
// that a later one of image 1, whose picture could not be loaded, has
// dropped: the entry is free while the slot still shows the picture.
bool BackgroundLostItsEntry() {
  const SpriteSlot& background = spriteSlots[0];
  return charaImages[0].id == 0 && background.slot == 1 && background.imageId == 1 &&
         background.image > 0 && background.image == shownBackgroundImage &&
         background.state != kSpriteLeave && shownBackgroundFile[0] != '\0';
}

// The 20 t_gnode and t_gvnode steps of the transaction.
bool SaveNodes(sqlite3* db, int slot) {
  sqlite3_stmt* node = Prepare(db, kNodeUpdate);
  sqlite3_stmt* visible = Prepare(db, kVisibleNodeUpdate);
  bool ok = true;
  for (int i = 0; i < kStageSlots && ok; ++i) {
    const int n = 20 * slot - 19 + i;
    const CharaImageEntry& e = charaImages[i];
    const SpriteSlot& p = spriteSlots[i];
    ResetStatement(node);
    if (i == 0 && BackgroundLostItsEntry()) {
      BindSjisText(node, 1, shownBackgroundFile);
      BindInt(node, 2, 1);
    } else {
      BindSjisText(node, 1, e.id != 0 ? e.file : "");
      BindInt(node, 2, e.id);
    }
    BindInt(node, 3, n);
    BindInt(node, 4, slot);
    if (!StepDone(Step(node)) || !ChangedRows(db)) {
      GamePrint("Graphicの保存に失敗したみたいだ\n");
      ok = false;
      break;
    }
    ResetStatement(visible);
    BindInt(visible, 1, p.slot);
    BindInt(visible, 2, p.imageId);
    BindInt(visible, 3, p.alpha);
    BindInt(visible, 4, p.x);
    BindInt(visible, 5, p.y);
    BindInt(visible, 6, spriteOrgX[i]);
    BindInt(visible, 7, spriteOrgY[i]);
    BindInt(visible, 8, p.state);
    BindInt(visible, 9, n);
    BindInt(visible, 10, slot);
    if (!StepDone(Step(visible)) || !ChangedRows(db)) {
      GamePrint("Visibleの保存に失敗したみたいだ\n");
      ok = false;
    }
  }
  if (ok) GamePrint("成功したよ\n");
  FinalizeStatement(node);
  FinalizeStatement(visible);
  return ok;
}

// The read progress, raised while the line is above the value read when the
// script was loaded. A script without a t_scenario row keeps none.
bool SaveReadProgress(sqlite3* db) {
  if (scriptState.currentLine <= readProgressLine) return true;
  sqlite3_stmt* st = Prepare(db, kProgressUpdate);
  BindInt(st, 1, scriptState.currentLine);
  BindSjisText(st, 2, scriptState.name);
  const bool ok = Step(st) == kStepDone;
  if (ok)
    GamePrint("%sに%dを保存......なんだかうまくいったみたいだね……別の所を調べようか\n",
              SjisForPrint(scriptState.name), scriptState.currentLine);
  else
    GamePrint("そもそもの原因はここだったんだね\n");
  FinalizeStatement(st);
  return ok;
}

bool SaveEffectFlags(sqlite3* db, int slot) {
  sqlite3_stmt* st = Prepare(db, kEffectUpdate);
  BindInt(st, 1, runFlag ? 1 : 0);
  BindInt(st, 2, pastFlag ? 1 : 0);
  BindInt(st, 3, blueFlag ? 1 : 0);
  BindInt(st, 4, slot);
  const bool ok = Step(st) == kStepDone && ChangedRows(db);
  GamePrint(ok ? "エフェクトのフラグ関連を保存......なんだかうまくいったみたいだね\n"
               : "急ぎで作るからこんなことになるんだ\n");
  FinalizeStatement(st);
  return ok;
}

// The slot's t_save row.
bool SaveSlotRow(sqlite3* db, int slot, int line, const char* thumbnail, const char* date) {
  sqlite3_stmt* save = Prepare(db, kSaveUpdate);
  BindSjisText(save, 1, windowName);
  BindSjisText(save, 2, windowLines[0]);
  BindInt(save, 3, 0);
  BindInt(save, 4, 0);
  BindInt(save, 5, line);
  BindSjisText(save, 6, scriptState.name);
  BindSjisText(save, 7, thumbnail);
  BindSjisText(save, 8, date);
  BindInt(save, 9, slot);
  const int result = Step(save);
  const bool ok = StepDone(result) && ChangedRows(db);
  FinalizeStatement(save);
  if (!ok) GamePrint("セーブ失敗したみたいだ    %d\n", result);
  return ok;
}

// Every row of one save in one transaction: all of them or, after any
// failed step or a refused commit, none.
bool WriteSlotRows(sqlite3* db, int slot, int line, const char* thumbnail, const char* date) {
  const int begin = Exec(db, "BEGIN IMMEDIATE");
  if (begin != SQLITE_OK) {
    GamePrint("セーブ失敗したみたいだ    %d\n", begin);
    return false;
  }
  if (SaveSlotRow(db, slot, line, thumbnail, date) && SaveDetail(db, slot) &&
      SaveCockpit(db, slot) && SaveNodes(db, slot) && SaveReadProgress(db) &&
      SaveEffectFlags(db, slot)) {
    const int commit = Exec(db, "COMMIT");
    if (commit == SQLITE_OK) return true;
    GamePrint("セーブ失敗したみたいだ    %d\n", commit);
  }
  Exec(db, "ROLLBACK");
  return false;
}

}  // namespace

void (*saveDatabaseCallHook)() = nullptr;

bool SaveGameToSlot(int slot) {
  if (slot < 0 || slot > 100) return false;   // no such slot: nothing to write
  char date[40];
  TodayText(date, sizeof date);
  GamePrint("日付の感覚もなくなったのかい……？\n");
  GamePrint("まぁ、いいや。今日の日付は%sだよ……記憶した？\n", date);

  sqlite3* db = nullptr;
  BeforeDatabaseCall();
  OpenGameDatabase(kDescriptionDatabase, &db);
  if (slot == 0) {
    FillResumeRecord();
    BeforeDatabaseCall();
    CloseGameDatabase(db);
    return true;
  }

  char thumbnail[64];
  MakeThumbnailPath(thumbnail, sizeof thumbnail, slot);
  // The screen picture is copied beside the slot's thumbnail and takes its
  // place only once the rows are committed. A missing "./save/kari.png"
  // leaves the old thumbnail.
  char newThumbnail[80];
  std::snprintf(newThumbnail, sizeof newThumbnail, "%s.tmp", thumbnail);
  const bool pictureCopied = CopyFileA(kSaveThumbnailPath, newThumbnail, 0) != 0;

  const int line = scriptState.currentLine - 1;
  const bool saved = WriteSlotRows(db, slot, line, thumbnail, date);
  if (!saved || (pictureCopied && std::rename(newThumbnail, thumbnail) != 0))
    std::remove(newThumbnail);
  BeforeDatabaseCall();
  CloseGameDatabase(db);
  if (!saved) return false;

  // The shown page takes the save at once.
  const int r = (slot - 1) % 10;
  SaveRecord& record = slotPage[r];
  record.line = line;
  CopyBounded(record.scriptName, scriptState.name);
  CopyBounded(record.name, windowName);
  CopyPrefix(record.message, sizeof record.message, windowLines[0], 29);
  CopyBounded(record.Screen, thumbnail);
  record.month = 0;
  record.day = 0;
  CopyBounded(record.savedYmd, date);
  // The replaced thumbnail is released at once.
  if (slotThumbnail[r] != 0) DeleteKitHandle(slotThumbnail[r], 0);
  slotThumbnail[r] = LoadGraphFile(thumbnail, 0);
  return true;
}

void SnapshotBattleFlags(int flags[10]) {
  for (int i = 0; i < 10; ++i) flags[i] = 0;
  if (!armourHudOn) return;
  const BattleState& b = battleState;
  flags[0] = b.suppressionOn ? 1 : 0;
  flags[1] = b.standbyDone ? 1 : 0;
  flags[2] = b.highFOn ? 1 : 0;
  flags[3] = b.ecmOn ? 1 : 0;
  flags[4] = 1;
  flags[5] = b.zoomWinOn ? 1 : 0;
  flags[6] = b.comWinOn ? 1 : 0;
  flags[7] = b.radarDone ? 1 : 0;
  flags[8] = b.radarEnemyOn ? 1 : 0;
  flags[9] = b.alertOn ? 1 : 0;
}

void FormatSaveDate(char* out, std::size_t outSize, int year, int month, int day, int weekday) {
  static const char* const kWeekdays[7] = {"(SUN)", "(MON)", "(TUE)", "(WED)",
                                           "(THU)", "(FRI)", "(SAT)"};
  const char* word = weekday >= 0 && weekday < 7 ? kWeekdays[weekday] : "";
  if (outSize > 0) std::snprintf(out, outSize, "%d/%d/%d  %s", year, month, day, word);
}

void MakeThumbnailPath(char* out, std::size_t outSize, int slot) {
  if (outSize > 0) std::snprintf(out, outSize, "./save/save%d.png", slot);
}
