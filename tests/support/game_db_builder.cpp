/*
 * Creates and reads the game's SQLite databases for tests. The file-local Db wraps one connection
 * and latches the first failure. After that, Exec, Prepare and Run do nothing, so the builders run
 * every step without checks and Finish reports the failure at the end. BuildDescription recreates
 * the file, creates every table from kDescriptionSchema and fills them inside one transaction.
 * BuildVector writes a one-row m_pass table, and ExecSql and the query functions open an existing
 * file without creating it.
 */
#include "game_db_builder.h"

#include <sqlite3.h>

#include <cstdio>

namespace game_db {
namespace {

// Run through one sqlite3_exec call, which executes the statements one after another.
constexpr const char* kDescriptionSchema = R"SQL(
CREATE TABLE t_parameter (
  dgm_vol INTEGER, se_vol INTEGER, main_vol INTEGER, window_size INTEGER,
  window_pct INTEGER, mouse_design INTEGER, mouse_auto INTEGER, speed INTEGER,
  font TEXT, skip INTEGER, check_flg INTEGER, right_flg TEXT);
CREATE TABLE m_pass (arcive TEXT);
CREATE TABLE t_scenario (scriptName TEXT PRIMARY KEY, currentLine INTEGER);
CREATE TABLE t_music (id INTEGER PRIMARY KEY, name TEXT, loopMs INTEGER,
  loopSp INTEGER, opened INTEGER);
CREATE TABLE T_CG (cg_id INTEGER PRIMARY KEY, flg1 INTEGER DEFAULT 0,
  flg2 INTEGER DEFAULT 0, flg3 INTEGER DEFAULT 0, flg4 INTEGER DEFAULT 0,
  flg5 INTEGER DEFAULT 0, flg6 INTEGER DEFAULT 0, flg7 INTEGER DEFAULT 0,
  flg8 INTEGER DEFAULT 0, flg9 INTEGER DEFAULT 0, flg10 INTEGER DEFAULT 0, name TEXT);
CREATE TABLE t_save (id INTEGER PRIMARY KEY, name TEXT DEFAULT '', message TEXT DEFAULT '',
  month INTEGER DEFAULT 0, day INTEGER DEFAULT 0, line INTEGER DEFAULT 0,
  scriptName TEXT DEFAULT '', Screen TEXT DEFAULT '', savedYmd TEXT DEFAULT '');
CREATE TABLE t_save_detail (id INTEGER PRIMARY KEY, message TEXT DEFAULT '',
  message2 TEXT DEFAULT '', message3 TEXT DEFAULT '', ruby TEXT DEFAULT 'null',
  ruby2 TEXT DEFAULT 'null', ruby3 TEXT DEFAULT 'null', rubyFlg INTEGER DEFAULT 0,
  EffectImage TEXT DEFAULT '', Effect INTEGER DEFAULT 0, BGM TEXT DEFAULT 'NULL',
  attack INTEGER DEFAULT 0, zoom INTEGER DEFAULT 0, centerFlg INTEGER DEFAULT 0,
  centerWhiteFlg INTEGER, cvd INTEGER DEFAULT 0, cg TEXT DEFAULT 'null');
CREATE TABLE t_usa (sv_id INTEGER PRIMARY KEY, sp_flg INTEGER DEFAULT 0,
  sb_flg INTEGER DEFAULT 0, hf_flg INTEGER DEFAULT 0, ecm_flg INTEGER DEFAULT 0,
  arm_flg INTEGER DEFAULT 0, zw_flg INTEGER DEFAULT 0, cw_flg INTEGER DEFAULT 0,
  rad_flg INTEGER DEFAULT 0, eum_flg INTEGER DEFAULT 0, alartFlg INTEGER DEFAULT 0,
  enm_rot INTEGER DEFAULT 0, tag1 INTEGER DEFAULT 0, tag2 INTEGER DEFAULT 0,
  tag3 INTEGER DEFAULT 0, tag4 INTEGER DEFAULT 0, tag5 INTEGER DEFAULT 0,
  com_char TEXT DEFAULT '', zoomTag TEXT DEFAULT '', enmNum INTEGER DEFAULT 0,
  zx INTEGER DEFAULT 0, zy INTEGER DEFAULT 0, zw INTEGER DEFAULT 0, zh INTEGER DEFAULT 0);
CREATE TABLE t_gnode (id INTEGER PRIMARY KEY, saveNo INTEGER, nodeId INTEGER DEFAULT 0,
  graphName TEXT DEFAULT '');
CREATE TABLE t_gvnode (id INTEGER PRIMARY KEY, saveNo INTEGER, graphId INTEGER DEFAULT 0,
  nodeId INTEGER DEFAULT 0, bright INTEGER DEFAULT 0, x INTEGER DEFAULT 0,
  y INTEGER DEFAULT 0, orgx INTEGER DEFAULT 0, orgy INTEGER DEFAULT 0, mode INTEGER DEFAULT 0);
CREATE TABLE t_effect (svId INTEGER PRIMARY KEY, dash INTEGER DEFAULT 0,
  past INTEGER DEFAULT 0, blue INTEGER DEFAULT 0);
)SQL";

// One connection; the file is replaced when `fresh` is set.
class Db {
 public:
  // When fresh, the old file is removed (errors ignored through ec) and creation is allowed.
  // Otherwise a missing file makes the open fail and latches the error.
  Db(const std::filesystem::path& file, bool fresh) {
    std::error_code ec;
    if (fresh) std::filesystem::remove(file, ec);
    int flags = SQLITE_OPEN_READWRITE | (fresh ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) Fail();
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  sqlite3* get() { return db_; }

  // Does nothing once failed. The SQLite message is copied into error_ before it is freed.
  void Exec(const char* sql) {
    if (!ok_) return;
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      ok_ = false;
      error_ = message != nullptr ? message : "exec failed";
    }
    sqlite3_free(message);
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    // After a failure this returns null without preparing, and callers stop their insert loops on
    // null.
    if (ok_ && sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) Fail();
    return st;
  }
  // Steps, checks for done and resets for the next binds.
  void Run(sqlite3_stmt* st) {
    if (!ok_ || st == nullptr) return;
    // Every insert must finish with SQLITE_DONE. Reset and clear_bindings let the next row bind
    // fresh values, with no values left over.
    if (sqlite3_step(st) != SQLITE_DONE) Fail();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }

 private:
  // Because later calls check ok_ first, only the first failure reaches this, and its message is
  // the one kept.
  void Fail() {
    ok_ = false;
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open";
  }
  sqlite3* db_ = nullptr;
  bool ok_ = true;
  std::string error_;
};

// SQLITE_TRANSIENT makes SQLite copy the text at bind time. A length of -1 reads up to the first
// NUL.
void BindText(sqlite3_stmt* st, int index, const std::string& text) {
  sqlite3_bind_text(st, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

bool Finish(Db& db, std::string* error) {
  if (db.ok()) return true;
  if (error != nullptr) *error = db.error();
  return false;
}

}  // namespace

bool BuildDescription(const std::filesystem::path& file, const DescriptionContent& content,
                      std::string* error) {
  Db db(file, true);
  // Skips the disk syncs while the fixture is being built.
  db.Exec("PRAGMA synchronous = OFF");
  db.Exec(kDescriptionSchema);
  // The inserts below commit together. After a failure the latched Exec skips COMMIT, but the
  // tables created above remain.
  db.Exec("BEGIN");

  sqlite3_stmt* st = db.Prepare(
      "INSERT INTO t_parameter (dgm_vol, se_vol, main_vol, window_size, window_pct, "
      "mouse_design, mouse_auto, speed, font, skip, check_flg, right_flg) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const ParameterRow& row : content.parameters) {
    if (st == nullptr) break;
    // The order matches placeholders 1 to 8 in the INSERT.
    const int ints[] = {row.bgmLevel, row.seLevel,     row.masterLevel, row.windowSize,
                        row.windowPct, row.mouseDesign, row.mouseAuto,  row.speed};
    for (int i = 0; i < 8; ++i) sqlite3_bind_int(st, i + 1, ints[i]);
    BindText(st, 9, row.font);
    sqlite3_bind_int(st, 10, row.skip);
    sqlite3_bind_int(st, 11, row.checkFlg);
    BindText(st, 12, row.rightFlg);
    db.Run(st);
  }
  sqlite3_finalize(st);

  st = db.Prepare("INSERT INTO m_pass (arcive) VALUES (?)");
  if (st != nullptr) {
    // m_pass always gets exactly one row.
    BindText(st, 1, content.archiveKey);
    db.Run(st);
  }
  sqlite3_finalize(st);

  st = db.Prepare("INSERT INTO t_scenario (scriptName, currentLine) VALUES (?, ?)");
  for (const ScenarioRow& row : content.scenarios) {
    if (st == nullptr) break;
    BindText(st, 1, row.scriptName);
    sqlite3_bind_int(st, 2, row.currentLine);
    db.Run(st);
  }
  sqlite3_finalize(st);

  st = db.Prepare("INSERT INTO t_music (id, name, loopMs, loopSp, opened) VALUES (?, ?, 0, 0, 1)");
  // A copy, so that defaults can be filled in without changing content.
  std::vector<std::string> musicNames = content.musicNames;
  if (musicNames.empty())
    for (int id = 1; id <= 40; ++id) musicNames.push_back("Track " + std::to_string(id));
  // At most 40 rows are written, with ids equal to the 1-based position, and any further names are
  // ignored.
  for (std::size_t i = 0; i < musicNames.size() && i < 40 && st != nullptr; ++i) {
    sqlite3_bind_int(st, 1, static_cast<int>(i) + 1);
    BindText(st, 2, musicNames[i]);
    db.Run(st);
  }
  sqlite3_finalize(st);

  st = db.Prepare("INSERT INTO T_CG (cg_id, name) VALUES (?, ?)");
  std::vector<std::string> cgNames = content.cgNames;
  if (cgNames.empty()) {
    // The loop runs from 0 to 12 inclusive, giving 13 default names.
    for (int i = 0; i <= 12; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "cg%02d", i);
      cgNames.push_back(name);
    }
  }
  for (std::size_t i = 0; i < cgNames.size() && st != nullptr; ++i) {
    // cg_id is the 0-based position, unlike t_music.
    sqlite3_bind_int(st, 1, static_cast<int>(i));
    BindText(st, 2, cgNames[i]);
    db.Run(st);
  }
  sqlite3_finalize(st);

  const char* slotInserts[] = {"INSERT INTO t_save (id) VALUES (?)",
                               "INSERT INTO t_save_detail (id) VALUES (?)",
                               "INSERT INTO t_usa (sv_id) VALUES (?)",
                               "INSERT INTO t_effect (svId) VALUES (?)"};
  // Each of the four tables gets ids 1..saveSlots, and the other columns take their schema
  // defaults. A saveSlots of 0 or less writes no rows.
  for (const char* sql : slotInserts) {
    st = db.Prepare(sql);
    for (int id = 1; id <= content.saveSlots && st != nullptr; ++id) {
      sqlite3_bind_int(st, 1, id);
      db.Run(st);
    }
    sqlite3_finalize(st);
  }

  const char* nodeInserts[] = {"INSERT INTO t_gnode (id, saveNo) VALUES (?, ?)",
                               "INSERT INTO t_gvnode (id, saveNo) VALUES (?, ?)"};
  for (const char* sql : nodeInserts) {
    st = db.Prepare(sql);
    for (int id = 1; id <= content.nodeRows && st != nullptr; ++id) {
      sqlite3_bind_int(st, 1, id);
      // Groups 20 nodes per save: ids 1..20 give 1, 21 gives 2, and 2000 gives 100.
      sqlite3_bind_int(st, 2, (id + 19) / 20);
      db.Run(st);
    }
    sqlite3_finalize(st);
  }

  db.Exec("COMMIT");
  return Finish(db, error);
}

// There is no transaction here because only one row is written.
bool BuildVector(const std::filesystem::path& file, int elem, int key, std::string* error) {
  Db db(file, true);
  db.Exec("CREATE TABLE m_pass (elem INTEGER, key INTEGER)");
  sqlite3_stmt* st = db.Prepare("INSERT INTO m_pass (elem, key) VALUES (?, ?)");
  if (st != nullptr) {
    sqlite3_bind_int(st, 1, elem);
    sqlite3_bind_int(st, 2, key);
    db.Run(st);
  }
  sqlite3_finalize(st);
  return Finish(db, error);
}

// Does not create the file, so a missing database reports the open error.
bool ExecSql(const std::filesystem::path& file, const std::string& sql, std::string* error) {
  Db db(file, false);
  db.Exec(sql.c_str());
  return Finish(db, error);
}

// Errors are not reported. Rows are collected until the first step that does not return
// SQLITE_ROW, and a failed prepare gives no rows.
std::vector<std::vector<std::string>> QueryRows(const std::filesystem::path& file,
                                                const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  Db db(file, false);
  sqlite3_stmt* st = db.Prepare(sql.c_str());
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      // SQLite converts numeric columns to text, and NULL comes back as a null pointer, which
      // becomes "".
      const unsigned char* text = sqlite3_column_text(st, c);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rows;
}

long long QueryInt(const std::filesystem::path& file, const std::string& sql) {
  auto rows = QueryRows(file, sql);
  if (rows.empty() || rows[0].empty()) return 0;
  // atoll gives 0 for text that does not start with a number.
  return std::atoll(rows[0][0].c_str());
}

std::string QueryText(const std::filesystem::path& file, const std::string& sql) {
  auto rows = QueryRows(file, sql);
  if (rows.empty() || rows[0].empty()) return {};
  return rows[0][0];
}

}  // namespace game_db
