// Saving the game.
#include "save_game.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cockpit.h"
#include "core/file_write.h"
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

void BeforeSaveStep() {
  if (saveStepHook != nullptr) saveStepHook();
}
sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  BeforeSaveStep();
  return PrepareStatement(db, sql);
}
int Step(sqlite3_stmt* statement) {
  BeforeSaveStep();
  return StepStatement(statement);
}
int Exec(sqlite3* db, const char* sql) {
  BeforeSaveStep();
  return ExecStatement(db, sql);
}

// Every row one save of a slot writes, in a fixed order.
constexpr const char* kSlotRowQueries[] = {
    "SELECT * FROM t_save WHERE id = ?",
    "SELECT * FROM t_save_detail WHERE id = ?",
    "SELECT * FROM t_usa WHERE sv_id = ?",
    "SELECT * FROM t_effect WHERE svId = ?",
    "SELECT * FROM t_gnode WHERE saveNo = ? ORDER BY id",
    "SELECT * FROM t_gvnode WHERE saveNo = ? ORDER BY id",
};

// A 64-bit FNV-1a digest of the slot's rows as `db` sees them (inside a
// transaction: as it leaves them), each value with its type and length.
// False when they cannot be read.
bool SlotRowsDigest(sqlite3* db, int slot, std::uint64_t* digest) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
  };
  for (const char* sql : kSlotRowQueries) {
    sqlite3_stmt* st = PrepareStatement(db, sql);
    BindInt64(st, 1, slot);
    int step = kStepMisuse;
    while ((step = StepStatement(st)) == kStepRow) {
      const int columns = sqlite3_column_count(st);
      mix(&columns, sizeof columns);
      for (int c = 0; c < columns; ++c) {
        const int type = sqlite3_column_type(st, c);
        const unsigned char* text = sqlite3_column_text(st, c);
        const int size = sqlite3_column_bytes(st, c);
        mix(&type, sizeof type);
        mix(&size, sizeof size);
        if (text != nullptr) mix(text, static_cast<std::size_t>(size));
      }
    }
    FinalizeStatement(st);
    if (step != kStepDone) return false;
    mix(sql, std::strlen(sql));   // ends the table's rows
  }
  *digest = h;
  return true;
}

// The pending picture of rows with this digest: the thumbnail path, a dot
// and the digest in 16 hex digits.
void PendingPicturePath(char* out, std::size_t outSize, const char* thumbnail, std::uint64_t digest) {
  std::snprintf(out, outSize, "%s.%016llx", thumbnail, static_cast<unsigned long long>(digest));
}

// Puts a pending file in place of the thumbnail: a picture replaces it; an
// empty file (rows without a picture) removes it and then itself. Either
// can be done again after an interruption. False when it fails, as it does
// while something other than a regular file (a pipe, a folder) holds the
// thumbnail's name, which is left there; the pending file then stays.
bool PutPictureInPlace(const char* pending, const char* thumbnail, bool noPicture) {
  if (!noPicture) return core::ReplaceFile(pending, thumbnail);
  if (!core::RemoveFile(thumbnail) && errno != ENOENT) return false;
  core::RemoveFile(pending);
  return true;
}

void PrintPictureNotWritten(const char* thumbnail) {
  GamePrint("サムネイルを書けなかったみたいだ... %s\n", thumbnail);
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

// The read progress: the stored row is raised to the line and never lowered.
// It is read inside the save's transaction, not taken from readProgressLine
// (the value read when the script was loaded, which stays as it is for the
// run): after a jump back in the script a save keeps the furthest line that
// an earlier save stored. A script without a t_scenario row keeps none.
bool SaveReadProgress(sqlite3* db) {
  sqlite3_stmt* query = Prepare(db, kReadProgressQuery);
  BindSjisText(query, 1, scriptState.name);
  const int read = Step(query);
  const int stored = ColumnInt(query, 0);
  FinalizeStatement(query);
  if (read != kStepRow && read != kStepDone) {
    GamePrint("そもそもの原因はここだったんだね\n");
    return false;
  }
  if (scriptState.currentLine <= stored) return true;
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

// The save's picture, before the commit: the screen picture is copied to
// the pending file named after the rows' digest, or, when it cannot be, an
// empty file there says these rows have no picture. `pending` receives the
// path of what was made, *picture whether it is the picture. When nothing
// can be written there (no save folder) the save goes on without a picture
// while the slot has none from an older save; an older one that would stay
// beside the new rows fails the save, as do rows that cannot be read back.
bool StagePicture(sqlite3* db, int slot, const char* thumbnail, char* pending,
                  std::size_t pendingSize, bool* picture) {
  std::uint64_t digest = 0;
  if (!SlotRowsDigest(db, slot, &digest)) {
    GamePrint("セーブ失敗したみたいだ    %d\n", sqlite3_errcode(db));
    return false;
  }
  PendingPicturePath(pending, pendingSize, thumbnail, digest);
  BeforeSaveStep();
  *picture = CopyFileA(kSaveThumbnailPath, pending, 0) != 0;
  if (*picture) return true;
  std::FILE* marker = core::OpenFileStreamForWriting(pending, false);
  if (marker != nullptr && std::fclose(marker) == 0) return true;
  const int writeError = errno;
  pending[0] = '\0';
  struct stat older {};
  if (stat(thumbnail, &older) != 0) return true;
  PrintPictureNotWritten(thumbnail);
  // Nothing is saved: the number is the file error of the write.
  GamePrint("セーブ失敗したみたいだ    %d\n", writeError);
  return false;
}

// Every row of one save in one transaction, with its picture staged before
// the commit: all of them or, after any failed step or a refused commit,
// none (and no pending file).
bool WriteSlotRows(sqlite3* db, int slot, int line, const char* thumbnail, const char* date,
                   char* pending, std::size_t pendingSize, bool* picture) {
  pending[0] = '\0';
  *picture = false;
  const int begin = Exec(db, "BEGIN IMMEDIATE");
  if (begin != SQLITE_OK) {
    GamePrint("セーブ失敗したみたいだ    %d\n", begin);
    return false;
  }
  if (SaveSlotRow(db, slot, line, thumbnail, date) && SaveDetail(db, slot) &&
      SaveCockpit(db, slot) && SaveNodes(db, slot) && SaveReadProgress(db) &&
      SaveEffectFlags(db, slot) &&
      StagePicture(db, slot, thumbnail, pending, pendingSize, picture)) {
    const int commit = Exec(db, "COMMIT");
    if (commit == SQLITE_OK) return true;
    GamePrint("セーブ失敗したみたいだ    %d\n", commit);
  }
  if (pending[0] != '\0') core::RemoveFile(pending);
  pending[0] = '\0';
  Exec(db, "ROLLBACK");
  return false;
}

// Whether a script with lines is loaded, so that the story can be taken up
// again from it: a load whose script file was missing leaves none, and a
// record without a script name cannot be continued. The reason is printed.
bool ScriptToGoOnWith() {
  if (scriptState.lineCount >= 1 && scriptState.name[0] != '\0') return true;
  GamePrint("続きのスクリプトが読み込まれていないから、セーブはできないよ\n");
  return false;
}

// Whether a slot can hold the story at `line` (the line whose message is on
// screen) so that a load goes on from it: a script with lines must be loaded
// (ScriptToGoOnWith), and the line must not be 0, which marks an empty slot
// on the save and load screens: a save at the script's first line could not
// be told from none, nor loaded. The reason is printed.
bool StoryCanGoOnFrom(int line) {
  if (!ScriptToGoOnWith()) return false;
  if (line == 0) {
    GamePrint("最初の行のままだと空きスロットになっちゃうから、セーブはできないよ\n");
    return false;
  }
  return true;
}

struct PendingFile {
  std::string path;
  bool empty;
};

// Whether a file name is the thumbnail's name stem (its name and a dot)
// followed by 16 hex digits as PendingPicturePath writes them: the name of a
// pending picture; or that name followed by ".tmp" and a number, the
// temporary file of CopyFileA's copy to it, left by a save cut short during
// the copy. Other files there are the player's.
bool IsPendingPictureName(const char* name, const std::string& stem) {
  if (std::strncmp(name, stem.c_str(), stem.size()) != 0) return false;
  const char* digits = name + stem.size();
  const std::size_t length = std::strlen(digits);
  if (length < 16) return false;
  for (int i = 0; i < 16; ++i)
    if (!((digits[i] >= '0' && digits[i] <= '9') || (digits[i] >= 'a' && digits[i] <= 'f'))) return false;
  if (length == 16) return true;
  const char* copy = digits + 16;
  if (std::strncmp(copy, ".tmp", 4) != 0 || copy[4] == '\0') return false;
  for (const char* c = copy + 4; *c != '\0'; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// The pending pictures beside the thumbnail.
std::vector<PendingFile> PendingFiles(const char* thumbnail) {
  std::vector<PendingFile> files;
  const char* slash = std::strrchr(thumbnail, '/');
  const std::string folder(thumbnail, slash != nullptr ? slash + 1 - thumbnail : 0);
  const std::string stem = std::string(slash != nullptr ? slash + 1 : thumbnail) + ".";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + stem + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    // The search ignores letter case and takes any name after the stem.
    if (!IsPendingPictureName(data.cFileName, stem)) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    files.push_back({folder + data.cFileName, data.nFileSizeHigh == 0 && data.nFileSizeLow == 0});
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return files;
}

}  // namespace

void (*saveStepHook)() = nullptr;

bool SettlePendingThumbnail(sqlite3* db, int slot) {
  char thumbnail[64];
  MakeThumbnailPath(thumbnail, sizeof thumbnail, slot);
  const std::vector<PendingFile> files = PendingFiles(thumbnail);
  if (files.empty()) return true;
  std::uint64_t digest = 0;
  if (!SlotRowsDigest(db, slot, &digest)) return true;   // nothing to tell them apart by
  char own[96];
  PendingPicturePath(own, sizeof own, thumbnail, digest);
  bool inPlace = true;
  for (const PendingFile& file : files) {
    if (file.path != own) {
      // From a save that did not commit, or a copy cut short.
      core::RemoveFile(file.path.c_str());
    } else if (!PutPictureInPlace(own, thumbnail, file.empty)) {
      PrintPictureNotWritten(thumbnail);
      inPlace = false;
    }
  }
  return inPlace;
}

bool SaveGameToSlot(int slot) {
  if (slot < 0 || slot > 100) return false;   // no such slot: nothing to write
  char date[40];
  TodayText(date, sizeof date);
  GamePrint("日付の感覚もなくなったのかい……？\n");
  GamePrint("まぁ、いいや。今日の日付は%sだよ……記憶した？\n", date);

  sqlite3* db = nullptr;
  BeforeSaveStep();
  OpenGameDatabase(kDescriptionDatabase, &db);
  if (slot == 0) {
    // A story with no script to go on with leaves no record: the one that
    // was there is emptied, as a resume empties it, so that nothing takes
    // an earlier story's record for this one's.
    const bool filled = ScriptToGoOnWith();
    if (filled) {
      FillResumeRecord();
    } else {
      EmptyResumeRecord();
    }
    BeforeSaveStep();
    CloseGameDatabase(db);
    return filled;
  }

  const int line = scriptState.currentLine - 1;
  if (!StoryCanGoOnFrom(line)) {
    // Refused before anything is written: the number is no database error.
    GamePrint("セーブ失敗したみたいだ    %d\n", SQLITE_OK);
    BeforeSaveStep();
    CloseGameDatabase(db);
    return false;
  }

  char thumbnail[64];
  MakeThumbnailPath(thumbnail, sizeof thumbnail, slot);
  // What an earlier save of the slot left pending goes first, so that only
  // this save's picture can be pending once its rows are committed.
  SettlePendingThumbnail(db, slot);

  char pending[96];
  bool picture = false;
  const bool saved = WriteSlotRows(db, slot, line, thumbnail, date, pending, sizeof pending, &picture);
  bool pictureInPlace = false;
  if (saved) {
    if (pending[0] != '\0') {
      BeforeSaveStep();
      pictureInPlace = PutPictureInPlace(pending, thumbnail, !picture) && picture;
    }
    if (!pictureInPlace) PrintPictureNotWritten(thumbnail);
  }
  BeforeSaveStep();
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
  // The replaced thumbnail is released at once; a save without its picture
  // in place shows none (the no-picture image).
  if (slotThumbnail[r] != 0) DeleteKitHandle(slotThumbnail[r], 0);
  slotThumbnail[r] = pictureInPlace ? LoadSlotThumbnail(thumbnail) : 0;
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
