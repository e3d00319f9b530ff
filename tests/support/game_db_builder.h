// Builds the game's two databases, "Description" and "vector", with every
// table and column the game reads or writes and the rows it expects to find.
// Used by the game tests and by the demo content builder.
//
// All texts given here are UTF-8; they are stored as UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace game_db {

// One row of t_parameter (the settings).
struct ParameterRow {
  int bgmLevel = 5;        // dgm_vol
  int seLevel = 5;         // se_vol
  int masterLevel = 5;     // main_vol
  int windowSize = 1;      // window_size: 1 window 1280x720, 2 window 960x540, 3 full screen
  int windowPct = 5;       // window_pct
  int mouseDesign = 0;     // mouse_design
  int mouseAuto = 0;       // mouse_auto
  int speed = 1;           // speed 1..4
  std::string font = "IPAGothic";   // font
  int skip = 0;            // skip
  int checkFlg = 0;        // check_flg
  std::string rightFlg;    // right_flg
};

// Read progress of one route script (t_scenario).
struct ScenarioRow {
  std::string scriptName;   // the path as the game opens it, e.g. "./script/maf.rvk5"
  int currentLine = 0;
};

struct DescriptionContent {
  std::vector<ParameterRow> parameters{ParameterRow{}};   // normally exactly one row
  std::string archiveKey = "archive-key";                 // m_pass.arcive
  std::vector<ScenarioRow> scenarios;
  // t_music ids 1..40; an empty list gives "Track 1" .. "Track 40".
  std::vector<std::string> musicNames;
  // T_CG rows cg_id 0..n-1 with these names; an empty list gives "cg00" .. "cg12".
  std::vector<std::string> cgNames;
  int saveSlots = 100;   // rows of t_save, t_save_detail, t_usa, t_effect (ids 1..n)
  int nodeRows = 2000;   // rows of t_gnode and t_gvnode (ids 1..n, saveNo = (id + 19) / 20)
};

// Creates (or replaces) the "Description" database at `file`. On failure
// returns false and, when `error` is given, the SQLite message.
bool BuildDescription(const std::filesystem::path& file, const DescriptionContent& content,
                      std::string* error = nullptr);
// Creates (or replaces) the "vector" database at `file`: m_pass(elem, key), one row.
bool BuildVector(const std::filesystem::path& file, int elem, int key,
                 std::string* error = nullptr);

// Runs statements on a database file (tests: damage or adjust a fixture).
bool ExecSql(const std::filesystem::path& file, const std::string& sql,
             std::string* error = nullptr);
// The first column of the first row of a query, as an integer (0 without a
// row) or as UTF-8 text ("" without a row or for NULL).
long long QueryInt(const std::filesystem::path& file, const std::string& sql);
std::string QueryText(const std::filesystem::path& file, const std::string& sql);
// Every row of a query, each column as text (NULL as "").
std::vector<std::vector<std::string>> QueryRows(const std::filesystem::path& file,
                                                const std::string& sql);

}  // namespace game_db
