// The demo content as the game finds it: database rows, route scripts that
// read back through the game's loader and use every command word, and every
// picture, sound and movie the game names, opened through the kit from the
// archives (with the database's key) and from the plain folders.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "content/archive.h"
#include "content/file_access.h"
#include "content_builder.h"
#include "core/codepage.h"
#include "demo_content.h"
#include "game_db_builder.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "script.h"

namespace {

namespace fs = std::filesystem;

// Any build error is reported as a non-fatal failure, so callers still check for an empty path
// before going on; the reference is to the cached build slot.
const fs::path& Content(bool plain) {
  std::string error;
  const fs::path& path = e2e::DemoContent(plain, &error);
  EXPECT_FALSE(path.empty()) << error;
  return path;
}

// Pictures the game loads by fixed names, with the names it builds.
std::vector<std::string> NamedPictures() {
  std::vector<std::string> paths = {
      "./01/01_bg.jpg", "./01/01_logo.png", "./01/Window_Message.png", "./01/Window_Message2.png",
      "06/messageWindow3.png", "./01/Click_Wait.png", "./01/Mouse_cursor.png", "./01/Log_Back.png",
      "./01/Slider_Off.png", "./01/Slider_On.png", "./01/Bottom_Off.png", "./01/Bottom_On.png",
      "./01/Upper_Off.png", "./01/Upper_On.png", "./01/Close_Off.png", "./01/Close_On.png",
      "./01/rootSelect.png", "./02/bg_g.jpg", "./02/bg_t.jpg", "./03/bg.jpg", "./04/bg.jpg",
      "./04/sampleFunctions.png", "./04/windowChecker.jpg", "./05/CGBack.jpg", "./05/CG_Gray.png",
      "./05/MusicBack.jpg", "./06/battleUI_normalMode.png", "./06/armorBattery_100per.png",
      "./06/CartridgeBattery_100per.png", "./06/zoomWindow.png", "./06/comWin.png",
      "./06/alert_danger.png", "./06/circleGraph.png", "./06/centerMess.png",
      "./06/cutIn_boot.png", "./06/cutIn_boot_alt.png", "./06/rader1enemy.png",
      "./back/NoData.jpg", "./back/black.jpg", "./back/white.jpg", "./back/blasckFilter.png",
      "./back/blood.png", "./back/blue.png", "./back/past.jpg", "./back/lines_center.png",
      "./back/lines_center2.png", "./back/whiteCircle2.png"};
  // The title items: 9 names in 3 states make 27 files, such as "./01/01_start_off.png".
  for (const char* item : {"start", "load", "opt", "exit", "cg", "sceens", "musics", "tips", "return"})
    for (const char* s : {"_off", "_on", "_over"}) paths.push_back(std::string("./01/01_") + item + s + ".png");
  paths.push_back("./01/01_gift_off.png");
  paths.push_back("./01/01_gift_on.png");
  // There are 7 window buttons in 4 states; Skip, Load, Save and Auto also have a "2" form, such
  // as "./01/Skip_Off2.png", which makes 28 + 16 = 44 names.
  for (const char* b : {"Skip", "Load", "Save", "Auto", "Config", "Log", "Return"})
    for (const char* s : {"_Off", "_On", "_Over", "_Out"}) {
      paths.push_back(std::string("./01/") + b + s + ".png");
      if (std::strcmp(b, "Config") && std::strcmp(b, "Log") && std::strcmp(b, "Return"))
        paths.push_back(std::string("./01/") + b + s + "2.png");
    }
  for (const char* s : {"Off", "On", "Over"}) {
    paths.push_back(std::string("./01/Choice_") + s + ".png");
    paths.push_back(std::string("./01/Choice_") + s + "2.png");
    for (const char* b : {"ReturnToTitile", "GameEnd", "fontField"}) paths.push_back(std::string("./02/") + b + s + ".png");
  }
  // Each of the three states adds the settings buttons, the bar, the ten numbered buttons of
  // folders 03 and 04, and the folder 05 controls.
  for (const char* s : {"_off", "_on", "_over"}) {
    for (const char* b : {"exit", "Size1", "Size2", "Size3", "gS_ON", "gS_OFF", "voL", "pG", "pT", "init",
                          "vol_off", "T_Speed0", "T_Speed1", "T_Speed2", "T_Speed3"})
      paths.push_back(std::string("./02/") + b + s + ".png");
    paths.push_back(std::string("./04/bar") + s + ".png");
    for (int n = 1; n <= 10; ++n) {
      paths.push_back("./03/p" + std::to_string(n) + s + ".png");
      paths.push_back("./04/p" + std::to_string(n) + s + ".png");
    }
    for (const char* b : {"GiftExit", "MusicBar", "MusicPlay", "MusicStop", "MusicReplay", "Gift1", "Gift2"})
      paths.push_back(std::string("./05/") + b + s + ".png");
  }
  for (const char* b : {"stndbyMode", "suppressionMode", "highFmode", "ECM"})
    for (const char* s : {"_on", "_off"}) paths.push_back(std::string("./06/") + b + s + ".png");
  paths.push_back("./06/raderEon.png");
  paths.push_back("./06/raderEoff.png");
  // One picture for each CG name the content builder knows, with "1" appended.
  for (const std::string& name : make_content::CgNames()) paths.push_back("./08/" + name + "1.png");
  return paths;
}

// Sounds are named in UTF-8 here and converted before loading, so the Japanese names exercise the
// conversion.
const std::vector<std::string> kSounds = {
    "./bgm/Menu.mp3", "./se/decided01.ogg", "./decided01.ogg", "./se/Rabit.mp3",
    "./se/ねちょ.mp3", "./se/サプレッション.mp3", "./se/尊厳維持装置.mp3", "./bgm/battle.ogg"};

// Every file the game names, and every file a route script names, opens
// through the kit from this content folder.
void ExpectEveryFileOpens(const fs::path& content) {
  // Every path is relative, so the content folder becomes the working directory; the previous one
  // is restored once the library has ended.
  const fs::path before = fs::current_path();
  fs::current_path(content);
  kit::test::EnableTestMode();
  SetScreenMode(1280, 720, 32, 60);
  ASSERT_EQ(InitLibrary(), 0);
  SetUseArchive(1);
  SetArchiveExtension("rvk5");
  // This is the builder's key, the same one the database holds.
  SetArchiveKeyString(make_content::kArchiveKey);

  std::vector<std::string> pictures = NamedPictures();
  std::vector<std::string> sounds = kSounds;
  for (const std::string& route : make_content::RouteNames()) {
    for (const std::string& line : make_content::RouteScript(route)) {
      std::size_t at = 0;
      // Each "./" path in a script line runs up to the next ',' or '$', so
      // "@@back,./back/hangar.jpg,blue" yields "./back/hangar.jpg"; the search then resumes two
      // bytes further on.
      while ((at = line.find("./", at)) != std::string::npos) {
        std::size_t end = line.find_first_of(",$", at);
        const std::string path = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at += 2;
        // Script files and movies are skipped here; movies are opened below under their fixed
        // names.
        if (path.rfind("./script/", 0) == 0 || path.find(".mp4") != std::string::npos) continue;
        // A path is a picture if it names .png or .jpg; anything else is taken as a sound.
        const bool picture = path.find(".png") != std::string::npos || path.find(".jpg") != std::string::npos;
        (picture ? pictures : sounds).push_back(path);
      }
    }
  }
  for (const std::string& path : pictures) {
    // Paths reach the kit in Shift-JIS, so a non-ASCII name only matches after conversion.
    const int graph = LoadGraphFile(core::Utf8ToSjis(path).c_str(), 0);
    EXPECT_GT(graph, 0) << path;
    int w = 0, h = 0;
    GetGraphDimensions(graph, &w, &h);
    // A nonzero area rules out a handle that opened but holds an empty picture.
    EXPECT_GT(w * h, 0) << path;
    DeleteKitHandle(graph, 0);
  }
  for (const std::string& path : sounds) {
    const int sound = LoadSoundFile(core::Utf8ToSjis(path).c_str(), 3, -1);
    EXPECT_GT(sound, 0) << path;
    DeleteKitHandle(sound, 0);
  }
  // Movies open through LoadGraphFile like pictures.
  for (const char* movie : {"./09/Opening.mp4", "./09/Ending.mp4"}) {
    const int graph = LoadGraphFile(movie, 0);
    EXPECT_GT(graph, 0) << movie;
    DeleteKitHandle(graph, 0);
  }
  EndLibrary();
  kit::test::DisableTestMode();
  fs::current_path(before);
}

TEST(DemoContent, ArchiveFormHoldsEveryNamedFileReadableWithTheDatabaseKey) {
  const fs::path& content = Content(false);
  ASSERT_FALSE(content.empty());
  // In archive form, every folder exists only as its .rvk5 file, so each open in
  // ExpectEveryFileOpens has to go through an archive.
  for (const char* folder : {"01", "02", "03", "04", "05", "06", "08", "09", "back", "se", "bgm"}) {
    EXPECT_TRUE(fs::exists(content / (std::string(folder) + ".rvk5"))) << folder;
    EXPECT_FALSE(fs::exists(content / folder)) << folder;
  }
  // The key stored in the database must equal the one the archives were built with.
  EXPECT_EQ(game_db::QueryText(content / "Description", "SELECT arcive FROM m_pass"),
            make_content::kArchiveKey);
  ExpectEveryFileOpens(content);
}

TEST(DemoContent, PlainFormHoldsEveryNamedFile) {
  const fs::path& content = Content(true);
  ASSERT_FALSE(content.empty());
  // Without 01.rvk5, each open must use the plain folders.
  EXPECT_FALSE(fs::exists(content / "01.rvk5"));
  ExpectEveryFileOpens(content);
}

TEST(DemoContent, DatabasesHoldEveryRequiredRow) {
  const fs::path& content = Content(false);
  ASSERT_FALSE(content.empty());
  const fs::path db = content / "Description";
  struct Count {
    const char* sql;
    long long expected;
  };
  // Each query is paired with the row count it must return.
  const Count counts[] = {
      {"SELECT COUNT(*) FROM t_parameter", 1},
      {"SELECT COUNT(*) FROM t_music WHERE id BETWEEN 1 AND 40", 40},
      {"SELECT COUNT(*) FROM T_CG WHERE cg_id BETWEEN 0 AND 12", 13},
      {"SELECT COUNT(*) FROM t_save WHERE line = 0", 100},
      {"SELECT COUNT(*) FROM t_save_detail", 100},
      {"SELECT COUNT(*) FROM t_usa", 100},
      {"SELECT COUNT(*) FROM t_effect", 100},
      {"SELECT COUNT(*) FROM t_gnode WHERE saveNo = (id + 19) / 20", 2000},
      {"SELECT COUNT(*) FROM t_gvnode WHERE saveNo = (id + 19) / 20", 2000},
      {"SELECT COUNT(*) FROM t_scenario", 7},
      {"SELECT COUNT(*) FROM t_scenario WHERE scriptName = './script/maf.rvk5'", 1},
  };
  for (const Count& c : counts) EXPECT_EQ(game_db::QueryInt(db, c.sql), c.expected) << c.sql;
  // Only the low byte of each value is checked to be nonzero.
  EXPECT_NE(game_db::QueryInt(content / "vector", "SELECT elem FROM m_pass") & 255, 0);
  EXPECT_NE(game_db::QueryInt(content / "vector", "SELECT key FROM m_pass") & 255, 0);
}

TEST(DemoContent, RouteScriptsReadBackThroughTheGameAndUseEveryCommandWord) {
  const fs::path& content = Content(false);
  ASSERT_FALSE(content.empty());
  const fs::path before = fs::current_path();
  fs::current_path(content);
  std::set<std::string> used;
  for (const std::string& route : make_content::RouteNames()) {
    const std::string path = "./script/" + route + ".rvk5";
    // Loads through the game's own loader into the global scriptState, whose lines stay in
    // Shift-JIS.
    ASSERT_EQ(LoadScript(path.c_str(), &scriptState), 0) << route;
    const std::vector<std::string> lines = make_content::RouteScript(route);
    ASSERT_EQ(scriptState.lineCount, static_cast<int>(lines.size())) << route;
    for (int i = 0; i < scriptState.lineCount; ++i) {
      // Each line converted back to UTF-8 must equal the builder's line at the same index.
      EXPECT_EQ(core::SjisToUtf8(scriptState.lines[i]), lines[i]) << route << " line " << i;
      const std::string line = scriptState.lines[i];
      // The command word is the text before the first ',' or space, so "@@label detour" gives
      // "@@label".
      used.insert(line.substr(0, line.find_first_of(", ")));
    }
    EXPECT_EQ(lines.back().rfind("@@end", 0), 0u) << route;
  }
  fs::current_path(before);
  // Every command in the game's table must appear in some route script.
  for (const ScriptCommand& command : kScriptCommands) EXPECT_TRUE(used.count(command.word)) << command.word;
}

}  // namespace
