// Saving a story into a slot, loading it back, the slot pages, and the resume replay.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "backlog.h"
#include "choices.h"
#include "cockpit.h"
#include "config_screen.h"
#include "core/log.h"
#include "database.h"
#include "effects.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "load_game.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "menu_env.h"
#include "message_window.h"
#include "save_game.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "story_input.h"
#include "text.h"

namespace menu_test {
namespace {

class SaveLoadTest : public MenuTest {
 protected:
  // A running story at line 5 of the fixture script (the main loop has moved
  // on to 6), with a message, ruby, two pictures, the cockpit, a CG and music.
  void BuildStory() {
    ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
    scriptState.currentLine = 6;
    CopyBounded(windowName, Sjis("明日香").c_str());
    CopyBounded(windowLines[0], Sjis("一行目のテキスト").c_str());
    CopyBounded(windowLines[1], "second");
    windowLines[2][0] = '\0';
    rubyShown = true;
    CopyBounded(rubyLines[0], "ruby0");
    ASSERT_EQ(RegisterCharaImage(1, "chara/a.png"), 0);
    ASSERT_EQ(RegisterCharaImage(3, "chara/b.png"), 0);
    ASSERT_EQ(ShowCharaImage(1, 1, 0, 0, 0), 0);
    ASSERT_EQ(ShowCharaImage(3, 5, 100, 200, 0), 0);
    spriteSlots[4].alpha = 255;
    spriteOrgY[4] = 7;
    pastFlag = true;
    overlayEffect = kEffectPast;
    armourHudOn = true;
    BattleState& b = battleState;
    b.suppressionOn = b.ecmOn = b.alertOn = b.standbyDone = b.radarEnemyOn = true;
    OpenCommWindow("06/comm.png");
    b.zoomWinOn = true;
    CopyBounded(b.zoomName, "06/zoom.png");
    b.enmNum = 3;
    b.enmRot = 90;
    b.tag2 = 4;
    centreMode = centreWhite = true;
    SetViewpoint(1);
    CopyBounded(bgmName, "bgm/a.wav");
    CopyBounded(transitionName, "back/room.png");
    transitionMode = 2;
    ControlCgOverlay("08/cg.png");
    cgOverlayOn = true;
    ASSERT_TRUE(Dir().WritePicture("save/kari.png", 16, 9, 0xFF00FF00));
  }

  // A second state of the same story that differs from BuildStory's in every
  // row a save writes (and in the thumbnail).
  static void ChangeStory() {
    scriptState.currentLine = 9;
    CopyBounded(windowLines[0], "changed");
    battleState.tag2 = 8;
    runFlag = true;
    pastFlag = false;
    ASSERT_EQ(RegisterCharaImage(5, "chara/a.png"), 0);
    spriteSlots[4].x = 300;
    ASSERT_TRUE(Dir().WritePicture("save/kari.png", 16, 9, 0xFFFF0000));
  }

  // Everything one save of `slot` writes: its rows, the read progress and the
  // thumbnail file.
  static std::string SlotState(int slot) {
    const std::string n = std::to_string(slot);
    std::string state;
    for (const std::string& sql :
         {"SELECT * FROM t_save WHERE id = " + n, "SELECT * FROM t_save_detail WHERE id = " + n,
          "SELECT * FROM t_usa WHERE sv_id = " + n, "SELECT * FROM t_effect WHERE svId = " + n,
          "SELECT * FROM t_gnode WHERE saveNo = " + n + " ORDER BY id",
          "SELECT * FROM t_gvnode WHERE saveNo = " + n + " ORDER BY id",
          std::string("SELECT * FROM t_scenario ORDER BY scriptName")}) {
      for (const auto& row : Dir().QueryRows(sql)) {
        for (const std::string& value : row) state += value + "|";
        state += "\n";
      }
    }
    return state + Dir().ReadFile("save/save" + n + ".png");
  }

  // The files in save/ other than the screen picture and the slot thumbnails.
  static std::vector<std::string> StrayFiles() {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(Dir().File("save"))) {
      const std::string name = entry.path().filename().string();
      if (name != "kari.png" && !std::regex_match(name, std::regex(R"(save\d+\.png)")))
        stray.push_back(name);
    }
    return stray;
  }

  // Puts an empty folder where a save of the story as it stands into `slot`
  // puts its picture before the commit, so that the file cannot be written
  // there, as in a save folder that takes no file. That name follows from the
  // rows the save writes: a child process makes the same save up to its
  // commit and ends, leaving its picture there (and its rows uncommitted).
  static std::filesystem::path PutAFolderWhereThePictureGoes(int slot);

  static std::string Text(const std::string& sql) { return Dir().QueryText(sql); }
  static long long Int(const std::string& sql) { return Dir().QueryInt(sql); }
};

std::string g_pictureStem;   // "save<n>.png." of the slot being saved

// The files in save/ whose names begin with g_pictureStem.
std::vector<std::filesystem::path> PicturesBesideTheThumbnail() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(Dir().File("save")))
    if (entry.path().filename().string().rfind(g_pictureStem, 0) == 0) found.push_back(entry.path());
  return found;
}

void EndOnceThePictureIsWritten() {
  if (!PicturesBesideTheThumbnail().empty()) _exit(0);
}

std::filesystem::path SaveLoadTest::PutAFolderWhereThePictureGoes(int slot) {
  g_pictureStem = "save" + std::to_string(slot) + ".png.";
  EXPECT_TRUE(PicturesBesideTheThumbnail().empty());
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    saveStepHook = EndOnceThePictureIsWritten;
    SaveGameToSlot(slot);
    _exit(1);   // the save ended before its picture was written
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::vector<std::filesystem::path> pictures = PicturesBesideTheThumbnail();
  if (pictures.size() != 1) {
    ADD_FAILURE() << pictures.size() << " pictures";
    return {};
  }
  std::filesystem::remove(pictures[0]);
  std::filesystem::create_directory(pictures[0]);
  return pictures[0];
}

bool SameRecord(const SaveRecord& a, const SaveRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the diagnostics, printed one after another, hold this text.
bool Printed(const PrintLog& log, const std::string& text) {
  std::string all;
  for (const std::string& line : log.lines()) all += line;
  return all.find(text) != std::string::npos;
}

TEST_F(SaveLoadTest, SaveWritesTheSlotRowsAndLoadRestoresTheStory) {
  BuildStory();
  SaveGameToSlot(13);

  // The slot's rows.
  EXPECT_EQ(Int("SELECT line FROM t_save WHERE id = 13"), 5);
  EXPECT_EQ(Text("SELECT name FROM t_save WHERE id = 13"), "明日香");
  EXPECT_EQ(Text("SELECT Screen FROM t_save WHERE id = 13"), "./save/save13.png");
  EXPECT_TRUE(std::regex_match(Text("SELECT savedYmd FROM t_save WHERE id = 13"),
                               std::regex(R"(\d{4}/\d{1,2}/\d{1,2}  \((SUN|MON|TUE|WED|THU|FRI|SAT)\))")));
  EXPECT_EQ(Dir().QueryRows("SELECT message, ruby, rubyFlg, EffectImage, attack, BGM, centerFlg, "
                            "centerWhiteFlg, cvd, cg FROM t_save_detail WHERE id = 13")[0],
            (std::vector<std::string>{"一行目のテキスト", "ruby0", "1", "back/room.png", "2", "bgm/a.wav",
                                      "1", "1", "1", "08/cg.png"}));
  EXPECT_EQ(Dir().QueryRows("SELECT sp_flg, sb_flg, ecm_flg, arm_flg, zw_flg, cw_flg, eum_flg, alartFlg, "
                            "enmNum, enm_rot, tag2, com_char, zoomTag FROM t_usa WHERE sv_id = 13")[0],
            (std::vector<std::string>{"1", "1", "1", "1", "1", "1", "1", "1", "3", "90", "4",
                                      "06/comm.png", "06/zoom.png"}));
  EXPECT_EQ(Dir().QueryRows("SELECT nodeId, graphName FROM t_gnode WHERE id = 243")[0],
            (std::vector<std::string>{"3", "chara/b.png"}));
  EXPECT_EQ(Dir().QueryRows("SELECT graphId, nodeId, bright, x, y, orgx, orgy FROM t_gvnode WHERE id = 245")[0],
            (std::vector<std::string>{"5", "3", "255", "100", "200", "100", "7"}));
  EXPECT_EQ(Int("SELECT past FROM t_effect WHERE svId = 13"), 1);
  // The shown page takes the save at once; slot 13 is place 3.
  EXPECT_EQ(slotPage[2].line, 5);
  EXPECT_STREQ(slotPage[2].Screen, "./save/save13.png");
  EXPECT_GT(slotThumbnail[2], 0);
  EXPECT_EQ(Dir().ReadFile("save/save13.png"), Dir().ReadFile("save/kari.png"));

  ResetGlobals();
  LoadGameFromSlot(&scriptState, 13);

  EXPECT_EQ(scriptState.lineCount, 11);
  EXPECT_EQ(scriptState.currentLine, 6);
  EXPECT_STREQ(windowName, Sjis("明日香").c_str());
  EXPECT_STREQ(windowLines[0], Sjis("一行目のテキスト").c_str());
  EXPECT_STREQ(windowLines[1], "second");
  EXPECT_EQ(lastLineIndex, 1);
  EXPECT_EQ(lastLineLength, 6);
  EXPECT_EQ(typeCharIndex, 6);
  EXPECT_TRUE(rubyFlag);
  EXPECT_STREQ(rubyLines[0], "ruby0");
  ASSERT_NE(backlogHead, nullptr);
  EXPECT_EQ(backlogHead->lineCount, 2);
  EXPECT_EQ(waitForClick, 1);
  // Stage.
  EXPECT_EQ(charaImages[2].id, 3);
  EXPECT_STREQ(charaImages[2].file, "chara/b.png");
  EXPECT_EQ(spriteSlots[4].imageId, 3);
  EXPECT_EQ(spriteSlots[4].alpha, 255);
  EXPECT_EQ(spriteSlots[4].x, 100);
  EXPECT_EQ(spriteOrgY[4], 7);
  EXPECT_EQ(spriteSlots[0].alpha, 0);
  EXPECT_EQ(spriteCount, 1);   // image id 1 is the background and not counted
  // Effects, cockpit, CG, music.
  EXPECT_TRUE(pastFlag);
  EXPECT_EQ(overlayEffect, kEffectPast);
  EXPECT_EQ(transitionMode, 2);
  EXPECT_STREQ(transitionName, "back/room.png");
  EXPECT_TRUE(armourHudOn);
  const BattleState& b = battleState;
  EXPECT_TRUE(b.suppressionOn && b.ecmOn && b.alertOn && b.comWinOn && b.zoomWinOn && b.radarEnemyOn);
  EXPECT_EQ(b.suppressionShown, b.suppressionOnImage);
  EXPECT_STREQ(b.commName, "06/comm.png");
  EXPECT_STREQ(b.zoomName, "06/zoom.png");
  EXPECT_GT(b.zoomImage, 0);
  EXPECT_EQ(b.enmNum, 3);
  EXPECT_EQ(b.tag2, 4);
  EXPECT_TRUE(centreMode && centreWhite);
  EXPECT_EQ(viewpoint, 1);
  EXPECT_FALSE(scriptWait);
  EXPECT_TRUE(cgOverlayOn);
  EXPECT_STREQ(cgLayers[cgCurrentLayer].name, "08/cg.png");
  EXPECT_STREQ(bgmName, "bgm/a.wav");
  EXPECT_EQ(GetSoundHandlePlayState(bgmHandle), 1);
}

TEST_F(SaveLoadTest, SavedLinesAndCentreModeOffStoreWhatLoadingReadsBack) {
  ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
  scriptState.currentLine = 121;   // past the script's end: used unchanged
  CopyBounded(windowLines[0], "only");
  // Every node row of slot 10 holds something else before the save; the
  // stage has a picture in its first and its last entry.
  ASSERT_TRUE(Dir().Exec("UPDATE t_gnode SET nodeId = 99, graphName = 'stale' WHERE saveNo = 10;"
                         "UPDATE t_gvnode SET graphId = 99, nodeId = 99, bright = 99, x = 99, y = 99, "
                         "orgx = 99, orgy = 99, mode = 99 WHERE saveNo = 10;"));
  charaImages[0] = {4, 0, "chara/a.png"};
  charaImages[19] = {7, 0, "chara/b.png"};
  spriteSlots[0] = {4, 1, 0, 10, 20, 0, 0, 128, 0};
  spriteSlots[19] = {7, 20, 0, -5, 40, 0, 0, 255, 2};
  spriteOrgX[19] = 33;
  SaveGameToSlot(10);
  EXPECT_EQ(Text("SELECT ruby || ruby2 || ruby3 FROM t_save_detail WHERE id = 10"), "nullnullnull");
  EXPECT_EQ(Int("SELECT centerWhiteFlg IS NULL FROM t_save_detail WHERE id = 10"), 1);
  EXPECT_EQ(Int("SELECT arm_flg FROM t_usa WHERE sv_id = 10"), 0);
  // Node i of slot 10 is row 181 + i of both tables, written from entry i.
  std::vector<std::vector<std::string>> nodes, visible;
  for (int i = 0; i < kStageSlots; ++i) {
    const CharaImageEntry& e = charaImages[i];
    const SpriteSlot& p = spriteSlots[i];
    nodes.push_back({std::to_string(181 + i), std::to_string(e.id), e.id != 0 ? e.file : ""});
    visible.push_back({std::to_string(181 + i), std::to_string(p.slot), std::to_string(p.imageId),
                       std::to_string(p.alpha), std::to_string(p.x), std::to_string(p.y),
                       std::to_string(spriteOrgX[i]), std::to_string(spriteOrgY[i]),
                       std::to_string(p.state)});
  }
  EXPECT_EQ(Dir().QueryRows("SELECT id, nodeId, graphName FROM t_gnode WHERE saveNo = 10 ORDER BY id"), nodes);
  EXPECT_EQ(Dir().QueryRows("SELECT id, graphId, nodeId, bright, x, y, orgx, orgy, mode FROM t_gvnode "
                            "WHERE saveNo = 10 ORDER BY id"),
            visible);
  EXPECT_EQ(nodes[19][2], "chara/b.png");
  EXPECT_EQ(visible[19][4], "-5");
  EXPECT_EQ(slotPage[9].line, 120);

  ResetGlobals();
  LoadGameFromSlot(&scriptState, 10);
  EXPECT_EQ(scriptState.currentLine, 121);
  EXPECT_EQ(lastLineIndex, 0);
  EXPECT_EQ(backlogHead->lineCount, 1);
  EXPECT_FALSE(centreWhite);
  EXPECT_FALSE(armourHudOn);
  EXPECT_FALSE(rubyFlag);
}

// A save that fails at any step, including its commit, or that is refused
// (a story no load could continue, a picture that could not be written while
// an older one would stay beside the new rows), writes nothing: the slot's
// rows, its thumbnail file, the page record and the shown picture are those
// of the save before it, and the failure is printed.
TEST_F(SaveLoadTest, AFailedSaveLeavesTheSlotAsItWas) {
  auto failOn = [](const char* table) {
    return std::string("CREATE TRIGGER fail BEFORE UPDATE ON ") + table +
           " BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
  };
  std::filesystem::path inTheWay;   // a folder a case puts where a file must be written
  struct Case {
    std::string name;
    std::string damage;        // run on the database after the first save
    bool holdReader = false;   // another connection reads while the save commits
    const char* message;
    std::function<void()> then = nullptr;   // after the story changed, before the save
  } cases[] = {
      {"t_save fails", failOn("t_save"), false, "セーブ失敗したみたいだ    19\n"},
      {"t_save row missing", "DELETE FROM t_save WHERE id = 4", false, "セーブ失敗したみたいだ    101\n"},
      {"t_save_detail fails", failOn("t_save_detail"), false, "detail の保存は失敗したみたいだ\n"},
      {"t_usa row missing", "DELETE FROM t_usa WHERE sv_id = 4", false, "usaArmer の保存は失敗したみたいだ\n"},
      {"t_gnode row missing", "DELETE FROM t_gnode WHERE id = 75", false, "Graphicの保存に失敗したみたいだ"},
      {"t_gvnode fails", failOn("t_gvnode"), false, "Visibleの保存に失敗したみたいだ"},
      {"t_scenario fails", failOn("t_scenario"), false, "そもそもの原因はここだったんだね"},
      {"t_effect row missing", "DELETE FROM t_effect WHERE svId = 4", false, "急ぎで作るからこんなことになるんだ"},
      {"commit refused", "", true, "セーブ失敗したみたいだ    5\n"},
      // The first line's message: line 0 would mark the slot empty.
      {"at the script's first line", "", false, "セーブ失敗したみたいだ    0\n",
       [] {
         scriptState.currentLine = 0;
         ASSERT_TRUE(RunScriptStep());
         ASSERT_STREQ(windowLines[0], "text 0");
       }},
      // Slot 9 names a script that is gone: its load leaves no lines.
      {"no script loaded", "UPDATE t_save SET line = 3, scriptName = './script/gone.rvk5' WHERE id = 9",
       false, "セーブ失敗したみたいだ    0\n",
       [] {
         LoadGameFromSlot(&scriptState, 9);
         ASSERT_EQ(scriptState.lineCount, 0);
       }},
      // The save folder takes no file while the older picture is there.
      {"picture not written beside the older one", "", false,
       "サムネイルを書けなかったみたいだ... ./save/save4.png\nセーブ失敗したみたいだ    21\n",
       [&inTheWay] { inTheWay = PutAFolderWhereThePictureGoes(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    ASSERT_TRUE(Dir().Exec("INSERT INTO t_scenario VALUES ('./script/maf.rvk5', 1)"));
    BuildStory();
    ASSERT_TRUE(SaveGameToSlot(4));
    if (!c.damage.empty()) {
      ASSERT_TRUE(Dir().Exec(c.damage));
    }
    const std::string before = SlotState(4);
    const SaveRecord record = slotPage[3];
    const GraphHandle picture = slotThumbnail[3];
    ChangeStory();
    if (c.then) c.then();

    sqlite3* reader = nullptr;
    if (c.holdReader) {
      ASSERT_EQ(sqlite3_open(Dir().Description().string().c_str(), &reader), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t_save;", nullptr, nullptr, nullptr), SQLITE_OK);
      databaseLockWaitMs = 50;   // the reader holds on past any wait: the commit need not wait long
    }
    PrintLog log;
    EXPECT_FALSE(SaveGameToSlot(4));
    databaseLockWaitMs = kDatabaseLockWaitMs;
    sqlite3_close(reader);
    if (!inTheWay.empty()) {
      std::filesystem::remove(inTheWay);
      inTheWay.clear();
    }

    EXPECT_TRUE(SlotState(4) == before);
    EXPECT_TRUE(SameRecord(slotPage[3], record));
    EXPECT_EQ(slotThumbnail[3], picture);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
    EXPECT_TRUE(Printed(log, c.message)) << c.message;
  }
}

namespace {

int g_saveSteps = 0;
int g_killAtStep = 0;

void CountSaveStep() { ++g_saveSteps; }
void KillAtChosenStep() {
  if (++g_saveSteps == g_killAtStep) raise(SIGKILL);
}

}  // namespace

// A save killed at any moment: before each of its steps in turn (its SQLite
// calls and the file steps of its thumbnail), and at random moments. Once the
// slot is read again, as the save and load screens read their page, the
// database is whole, the slot holds the save before it or the new one, rows
// and thumbnail together, and nothing is left beside the thumbnails.
TEST_F(SaveLoadTest, AKilledSaveLeavesTheOldSlotOrTheNewOne) {
  ASSERT_TRUE(Dir().Exec("INSERT INTO t_scenario VALUES ('./script/maf.rvk5', 1)"));
  BuildStory();
  SaveGameToSlot(7);
  const std::string oldState = SlotState(7);
  const std::string oldDatabase = Dir().ReadFile("Description");
  const std::string oldPicture = Dir().ReadFile("save/save7.png");
  ASSERT_FALSE(oldPicture.empty());
  ChangeStory();
  const std::string newPicture = Dir().ReadFile("save/kari.png");

  auto restoreOldSlot = [&] {
    std::filesystem::remove(Dir().File("Description-journal"));
    ASSERT_TRUE(Dir().WriteFile("Description", oldDatabase));
    std::filesystem::remove_all(Dir().File("save"));
    ASSERT_TRUE(Dir().WriteFile("save/save7.png", oldPicture));
    ASSERT_TRUE(Dir().WriteFile("save/kari.png", newPicture));
  };

  // The whole save once, counting its steps.
  g_saveSteps = 0;
  saveStepHook = CountSaveStep;
  SaveGameToSlot(7);
  saveStepHook = nullptr;
  const int steps = g_saveSteps;
  const std::string newState = SlotState(7);
  ASSERT_NE(newState, oldState);
  ASSERT_GT(steps, 45);

  // Runs one save in a child, killed before its step `killAt` (0: none) or
  // by `stop`, then reads the slot's page. True when the slot then holds the
  // new save.
  std::chrono::steady_clock::duration childLife{};
  auto saveInChild = [&](int killAt, const std::function<void(pid_t)>& stop, const std::string& what) {
    restoreOldSlot();
    std::fflush(nullptr);
    const auto forked = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stdout);
      g_saveSteps = 0;
      g_killAtStep = killAt;
      saveStepHook = KillAtChosenStep;
      SaveGameToSlot(7);
      _exit(0);
    }
    stop(child);
    int status = 0;
    waitpid(child, &status, 0);
    childLife = std::chrono::steady_clock::now() - forked;
    LoadSaveSlotPage(0);
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok") << what;
    const std::string state = SlotState(7);
    EXPECT_TRUE(state == oldState || state == newState) << what;
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{}) << what;
    return state == newState;
  };

  std::vector<bool> savedWhenKilledAt;
  for (int k = 1; k <= steps; ++k)
    savedWhenKilledAt.push_back(saveInChild(k, [](pid_t) {}, "killed before step " + std::to_string(k)));
  // Old up to the commit, new from then on.
  EXPECT_FALSE(savedWhenKilledAt.front());
  EXPECT_TRUE(savedWhenKilledAt.back());
  EXPECT_TRUE(std::is_sorted(savedWhenKilledAt.begin(), savedWhenKilledAt.end()));

  // Random moments within the life of a child that saves to the end.
  EXPECT_TRUE(saveInChild(0, [](pid_t) {}, "not killed"));
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(childLife).count() + 1;
  std::mt19937 random(7);
  for (int i = 0; i < 6; ++i) {
    const auto delay = std::chrono::microseconds(random() % span);
    saveInChild(
        0,
        [delay](pid_t child) {
          std::this_thread::sleep_for(delay);
          kill(child, SIGKILL);
        },
        "killed after " + std::to_string(delay.count()) + " us");
  }
}

// The save and load screens settle only the pictures saves leave pending
// beside a thumbnail, named as the game names them (the thumbnail's name, a
// dot and 16 lower-case hex digits): the one of a slot's committed rows
// replaces its thumbnail, any other is removed, and so is a copy to one cut
// short (its temporary file: that name, ".tmp" and a number). The player's
// own files there stay as they are, whatever their names.
TEST_F(SaveLoadTest, ShowingAPageSettlesOnlyTheGamesPendingPictures) {
  const std::vector<std::string> players = {
      "save1.png.bak",
      "save2.png.old-copy",
      "save1.png.",
      "save1.png.0123456789abcde",          // 15 digits
      "save1.png.0123456789abcdef0",        // 17
      "save1.png.0123456789ABCDEF",         // upper case
      "save1.png.0123456789abcdeg",         // not hex
      "save1.png.0123456789abcdef.bak",
      "save1.png.0123456789abcdef.tmp",     // no number
      "save1.png.0123456789abcdef.tmp12a",  // not a number
      "save11.png.0123456789abcdef",        // slot 11's, on the next page
      "SAVE1.PNG.0123456789abcdef",
  };
  const std::vector<std::string> stale = {
      "save2.png.0123456789abcdef",           // no save of slot 2 has this digest
      "save2.png.0123456789abcdef.tmp4242",   // a copy to it cut short
  };
  const std::regex pending(R"(save1\.png\.[0-9a-f]{16})");
  for (Scene screen : {kSceneSave, kSceneLoad}) {
    SCOPED_TRACE(screen);
    ResetAll();
    BuildStory();
    // A save of slot 1 cut short after its commit, before its picture
    // replaced the thumbnail: the picture of the committed rows is pending.
    g_saveSteps = 0;
    saveStepHook = CountSaveStep;
    ASSERT_TRUE(SaveGameToSlot(1));
    saveStepHook = nullptr;
    ASSERT_TRUE(Dir().WritePicture("save/kari.png", 16, 9, 0xFF0000FF));
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stdout);
      g_killAtStep = g_saveSteps - 1;   // the replacement
      g_saveSteps = 0;
      saveStepHook = KillAtChosenStep;
      SaveGameToSlot(1);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    std::string ownPicture;
    for (const std::string& name : StrayFiles())
      if (std::regex_match(name, pending)) ownPicture = name;
    ASSERT_FALSE(ownPicture.empty());
    const std::string newPicture = Dir().ReadFile("save/" + ownPicture);
    ASSERT_NE(newPicture, Dir().ReadFile("save/save1.png"));

    for (const std::string& name : players) ASSERT_TRUE(Dir().WriteFile("save/" + name, "the player's " + name));
    for (const std::string& name : stale) ASSERT_TRUE(Dir().WriteFile("save/" + name, "left by a save"));

    currentScene = screen;
    WithFrames(
        [](kit::test::Frame& f) {
          if (f.index == 4) {
            f.SetMouse(5, 5);
            f.SetButtons(2);
          }
        },
        [screen] {
          if (screen == kSceneSave) {
            RunSaveScreen();
          } else {
            RunLoadScreen();
          }
        });
    ReleaseSaveLoadScreenImages();

    EXPECT_EQ(Dir().ReadFile("save/save1.png"), newPicture);
    std::vector<std::string> expected = players;
    std::sort(expected.begin(), expected.end());
    auto playersFilesStay = [&] {
      std::vector<std::string> left = StrayFiles();
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, expected);
      for (const std::string& name : players) EXPECT_EQ(Dir().ReadFile("save/" + name), "the player's " + name);
    };
    playersFilesStay();
    // A save settles its slot's pending pictures first: the same names only.
    ASSERT_TRUE(SaveGameToSlot(1));
    ASSERT_TRUE(SaveGameToSlot(2));
    playersFilesStay();
  }
}

// A save into a slot whose row is missing, or into a damaged database, is
// not shown as made: the place, its record and its picture stay as they were.
TEST_F(SaveLoadTest, AFailedSaveOnTheSaveScreenLeavesThePlaceAsItWas) {
  struct Case {
    const char* name;
    bool damaged;   // else slot 3's t_save row is missing
  } cases[] = {{"missing row", false}, {"damaged database", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    BuildStory();
    if (c.damaged) {
      // An earlier save is shown in place 3; then the file is overwritten.
      ASSERT_TRUE(SaveGameToSlot(3));
      LoadSaveSlotPage(0);
      ASSERT_TRUE(slotHasData[2]);
      ASSERT_TRUE(Dir().WriteFile("Description", std::string(8192, 'x')));
    } else {
      ASSERT_TRUE(Dir().Exec("DELETE FROM t_save WHERE id = 3"));
    }
    ChangeStory();
    const SaveRecord record = slotPage[2];
    const bool filled = slotHasData[2];
    const GraphHandle picture = slotThumbnail[2];
    const std::string thumbnail = Dir().ReadFile("save/save3.png");
    const std::string database = Dir().ReadFile("Description");

    PrintLog log;
    currentScene = kSceneSave;
    WithFrames(
        [](kit::test::Frame& f) {
          if (f.index == 2) f.Click(Px(500), Px(520));   // place 3
          if (f.index == 8) {
            f.SetMouse(5, 5);
            f.SetButtons(2);
          }
        },
        [] { RunSaveScreen(); });

    EXPECT_TRUE(log.Contains("セーブ失敗したみたいだ"));
    EXPECT_EQ(slotHasData[2], filled);
    EXPECT_TRUE(SameRecord(slotPage[2], record));
    EXPECT_EQ(slotThumbnail[2], picture);
    EXPECT_EQ(Dir().ReadFile("save/save3.png"), thumbnail);
    EXPECT_EQ(Dir().ReadFile("Description"), database);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
    ReleaseSaveLoadScreenImages();
  }
}

// Whether two colours differ by at most a few units in each channel.
bool NearColour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -6 || d > 6) return false;
  }
  return true;
}

// A save shows its own picture or none, and records the background on
// screen. The story has a background ("@@back"); each case then makes one
// thing fail before the save into slot 3 from the save screen. A picture that
// cannot be written is reported with the thumbnail's name, and the place
// shows the no-picture image on the save screen and when the load screen
// reads the page again (never an older picture, never nothing); the save is
// made all the same and loads with its background.
TEST_F(SaveLoadTest, ASaveShowsItsOwnPictureOrNoneAndTheBackgroundOnScreen) {
  constexpr std::uint32_t kScreenPicture = 0xFF00FF00;   // "./save/kari.png"
  constexpr std::uint32_t kOlderPicture = 0xFFFF0000;    // an earlier save's thumbnail
  constexpr std::uint32_t kNoPicture = 0xFF404040;       // "./back/NoData.jpg"
  auto runLine = [](const char* text) {
    static char line[kScriptLineSize];
    CopyBounded(line, text);
    ExecuteScriptLine(line, &scriptState);
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    bool pictureWritten;
  } cases[] = {
      {"no save folder", [] { std::filesystem::remove_all(Dir().File("save")); }, false},
      {"no screen picture beside an older thumbnail",
       [] {
         std::filesystem::remove(Dir().File("save/kari.png"));
         ASSERT_TRUE(Dir().WritePicture("save/save3.png", 16, 9, kOlderPicture));
       },
       false},
      {"the thumbnail cannot be replaced",
       [] { ASSERT_TRUE(Dir().WriteFile("save/save3.png/in the way", "x")); }, false},
      {"a background picture that cannot be loaded", [&] { runLine("@@back,./back/none.png"); }, true},
  };
  // The thumbnail of place 3 in the presented frame.
  auto placeThree = [] { return kit::test::LastPresentedFrame().At(Px(353), Px(520)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAll();
    ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
    scriptState.currentLine = 6;
    CopyBounded(windowLines[0], "line");
    runLine("@@back,./back/room.png");
    ASSERT_TRUE(Dir().WritePicture("save/kari.png", 16, 9, kScreenPicture));
    c.damage();

    PrintLog log;
    std::uint32_t onSaveScreen = 0;
    currentScene = kSceneSave;
    WithFrames(
        [&](kit::test::Frame& f) {
          if (f.index == 2) f.Click(Px(500), Px(520));   // place 3
          if (f.index == 6) onSaveScreen = placeThree();
          if (f.index == 8) {
            f.SetMouse(5, 5);
            f.SetButtons(2);
          }
        },
        [] { RunSaveScreen(); });
    ReleaseSaveLoadScreenImages();
    EXPECT_EQ(Int("SELECT line FROM t_save WHERE id = 3"), 5);
    EXPECT_EQ(log.Contains("サムネイルを書けなかったみたいだ... ./save/save3.png\n"), !c.pictureWritten);
    const std::uint32_t shown = c.pictureWritten ? kScreenPicture : kNoPicture;
    EXPECT_TRUE(NearColour(onSaveScreen, shown)) << std::hex << onSaveScreen;

    std::uint32_t onLoadScreen = 0;
    currentScene = kSceneLoad;
    int frame = 0;
    WithFrames(
        [&](kit::test::Frame& f) {
          if (++frame == 1) f.SetButtons(0);   // the right click that left the save screen
          if (frame == 4) onLoadScreen = placeThree();
          if (frame == 6) {
            f.SetMouse(5, 5);
            f.SetButtons(2);
          }
        },
        [] { RunLoadScreen(); });
    ReleaseSaveLoadScreenImages();
    EXPECT_TRUE(NearColour(onLoadScreen, shown)) << std::hex << onLoadScreen;

    ResetGlobals();
    LoadGameFromSlot(&scriptState, 3);
    EXPECT_EQ(spriteSlots[0].slot, 1);
    EXPECT_GT(spriteSlots[0].image, 0);
    EXPECT_EQ(spriteSlots[0].width, 16);   // "./back/room.png"
    EXPECT_STREQ(charaImages[0].file, "./back/room.png");
  }
}

// A slot's thumbnail that is far too large to read (a 64 GiB file, sparse),
// larger than any screen the game saves (one pixel wider or higher than the
// largest; 8192 x 8192, which content may have; a header stating 16384 x
// 16384 in a few bytes), or a JPEG of more scans than encoders write: the
// save and the load screen both show the no-picture image in its place, on
// the first page and on the next, go on and close as usual, and the picture
// is refused before it reaches the decoder. The game's own thumbnails at
// every screen size it has (the three sizes, and full screen chosen on the
// settings screen, on a desktop of 1920 x 1080 and on a larger one where the
// game runs in a window again), a progressive JPEG and a small picture show
// as they are; a save shows its own picture at once.
TEST_F(SaveLoadTest, ThumbnailsTooLargeToLoadShowTheNoPictureImage) {
  constexpr std::uint32_t kNoPicture = 0xFF404040;   // "./back/NoData.jpg"
  for (auto [desktopWidth, desktopHeight] : {std::pair{1920, 1080}, {2560, 1440}}) {
    const std::string desktop = std::to_string(desktopWidth) + " x " + std::to_string(desktopHeight);
    SCOPED_TRACE("desktop " + desktop);
    ResetAll();
    // Full screen chosen on the settings screen takes the desktop's size.
    const int largestWidth = std::max(1920, desktopWidth / 16 * 16);
    const int largestHeight = std::max(1080, desktopHeight / 9 * 9);
    auto start = [&] {
      ResetGlobals();
      kit::test::SetDesktopSize(desktopWidth, desktopHeight);
    };
    auto thumbnailFile = [](int slot, const media_fixtures::Bytes& bytes) {
      const std::string n = std::to_string(slot);
      ASSERT_TRUE(Dir().Exec("UPDATE t_save SET line = 5, name = 'mess', message = 'm', savedYmd = 'null', "
                             "scriptName = './script/maf.rvk5', Screen = './save/save" + n + ".png' WHERE id = " + n));
      ASSERT_TRUE(media_fixtures::WriteBytes(Dir().File("save/save" + n + ".png"), bytes));
    };
    // A save from the story as the Save button makes it: `screen` puts a
    // screen in force and leaves "./save/kari.png"; the save shows its
    // picture at once, or none when the picture is refused.
    auto saveFromStory = [&](int slot, const std::function<void()>& screen, bool shown) {
      start();
      screen();
      ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
      scriptState.currentLine = 6;
      CopyBounded(windowLines[0], "m");
      ASSERT_TRUE(SaveGameToSlot(slot));
      const GraphHandle picture = slotThumbnail[(slot - 1) % 10];
      int w = 0, h = 0;
      EXPECT_EQ(GetGraphDimensions(picture, &w, &h) == 0, shown) << "the save's own picture";
      if (shown) {
        EXPECT_EQ(w, screenWidth);
        EXPECT_EQ(h, screenHeight);
      }
    };
    // The game's screen of one colour, as the game writes its picture.
    auto ownPicture = [](std::uint32_t colour, const std::function<void()>& screen) {
      return [colour, screen] {
        screen();
        SetDrawTarget(kBackScreen);
        SetBlendMode(0, 0);
        DrawFilledRectangle(0, 0, screenWidth, screenHeight, colour & 0xFFFFFF);
        CaptureSaveThumbnail();
      };
    };
    auto window = [](int width, int height) {
      return [width, height] {
        SetScreenMode(width, height, 32, 60);
        game_env::SetScreenScale(width, height);
      };
    };
    auto fullScreenFromSettings = [] {
      returnScene = kSceneStory;
      currentScene = kSceneConfig;
      WithFrames(
          [](kit::test::Frame& f) {
            if (f.index == 2) f.Click(Px(773), Px(218));
            if (f.index == 7) f.Tap(kit::kKeyEscape, 0);
          },
          [] { RunConfigScreen(); });
      ReleaseConfigScreenImages();
    };
    const std::string wider = std::to_string(largestWidth + 1) + " x " + std::to_string(largestHeight);
    const std::string higher = std::to_string(largestWidth) + " x " + std::to_string(largestHeight + 1);
    const std::string scans = "more than " + std::to_string(kMaxJpegScans) + " scans";
    struct Row {
      std::string name;
      std::function<void(int slot)> make;
      std::uint32_t shown;   // kNoPicture: refused
      std::string logged;    // the kit's log line of the refusal
    };
    const std::vector<Row> rows = {
        {"a file far too large to read",
         [&](int slot) {
           thumbnailFile(slot, {});
           std::filesystem::resize_file(Dir().File("save/save" + std::to_string(slot) + ".png"),
                                        std::uintmax_t{64} << 30);
         },
         kNoPicture, "cannot read"},
        {"a header stating 16384 x 16384",
         [&](int slot) { thumbnailFile(slot, media_fixtures::MakePngStatingSize(16384, 16384)); }, kNoPicture,
         "16384 x 16384 pixels"},
        {"a small picture",
         [&](int slot) {
           thumbnailFile(slot, {});
           ASSERT_TRUE(Dir().WritePicture("save/save" + std::to_string(slot) + ".png", 16, 9, 0xFFFF0000));
         },
         0xFFFF0000, ""},
        {"one pixel wider than the largest screen",
         [&](int slot) {
           thumbnailFile(slot, media_fixtures::MakePngStatingSize(largestWidth + 1, largestHeight));
         },
         kNoPicture, wider + " pixels"},
        {"one pixel higher than the largest screen",
         [&](int slot) {
           thumbnailFile(slot, media_fixtures::MakePngStatingSize(largestWidth, largestHeight + 1));
         },
         kNoPicture, higher + " pixels"},
        {"8192 x 8192", [&](int slot) { thumbnailFile(slot, media_fixtures::MakePngStatingSize(8192, 8192)); },
         kNoPicture, "8192 x 8192 pixels"},
        {"the game's own at 960 x 540",
         [&](int slot) { saveFromStory(slot, ownPicture(0xFF00C000, window(960, 540)), true); }, 0xFF00C000, ""},
        {"the game's own at 1280 x 720",
         [&](int slot) { saveFromStory(slot, ownPicture(0xFF00C0C0, window(1280, 720)), true); }, 0xFF00C0C0, ""},
        {"the game's own at 1920 x 1080",
         [&](int slot) { saveFromStory(slot, ownPicture(0xFFC0C000, window(1920, 1080)), true); }, 0xFFC0C000, ""},
        {"the game's own in full screen chosen on the settings screen",
         [&](int slot) { saveFromStory(slot, ownPicture(0xFFC000C0, fullScreenFromSettings), true); }, 0xFFC000C0,
         ""},
        // The next page.
        {"a progressive JPEG",
         [&](int slot) { thumbnailFile(slot, media_fixtures::MakeProgressiveJpeg(1920, 1080, 0x2878C8, 10)); },
         0xFF2878C8, ""},
        {"a JPEG with its last scan repeated 1,000 times",
         [&](int slot) { thumbnailFile(slot, media_fixtures::MakeProgressiveJpeg(1920, 1080, 0x2878C8, 1010)); },
         kNoPicture, scans},
        {"a JPEG whose scans beyond the bound end in one the decoder refuses",
         [&](int slot) {
           thumbnailFile(slot, media_fixtures::WithUndecodableLastScan(
                                   media_fixtures::MakeProgressiveJpeg(64, 36, 0x2878C8, kMaxJpegScans)));
         },
         kNoPicture, scans},
        {"a screen picture wider than the largest screen, saved",
         [&](int slot) {
           saveFromStory(
               slot,
               [&] { ASSERT_TRUE(Dir().WritePicture("save/kari.png", largestWidth + 1, largestHeight, 0xFFFF00FF)); },
               false);
         },
         kNoPicture, wider + " pixels"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].name);
      rows[i].make(static_cast<int>(i) + 1);
    }

    std::vector<std::string> kitLog;
    core::SetLogObserver([&kitLog](const std::string& line) { kitLog.push_back(line); });
    for (Scene screen : {kSceneSave, kSceneLoad}) {
      SCOPED_TRACE(screen == kSceneSave ? "save screen" : "load screen");
      start();
      kitLog.clear();
      // The thumbnail of each place of page 1, then of page 2.
      std::vector<std::uint32_t> places;
      auto readPage = [&places] {
        const kit::test::Picture shown = kit::test::LastPresentedFrame();
        for (int place = 0; place < 10; ++place)
          places.push_back(shown.At(Px(353 + 912 * (place / 5)), Px(196 + 162 * (place % 5))));
      };
      int frames = 0;
      currentScene = screen;
      WithFrames(
          [&](kit::test::Frame& f) {
            if (++frames == 1) f.SetButtons(0);
            if (frames == 4) readPage();
            if (frames == 5) f.Click(Px(322), Px(1007));   // page 2
            if (frames == 10) readPage();
            if (frames == 12) {
              f.SetMouse(5, 5);
              f.SetButtons(2);
            }
          },
          [screen] { screen == kSceneSave ? RunSaveScreen() : void(RunLoadScreen()); });
      ReleaseSaveLoadScreenImages();
      EXPECT_LT(frames, 40) << "the screen did not close on the right click";
      ASSERT_EQ(places.size(), 20u);
      auto logged = [&kitLog](const std::string& text) {
        return std::any_of(kitLog.begin(), kitLog.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
      };
      for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(NearColour(places[i], rows[i].shown)) << std::hex << places[i];
        EXPECT_TRUE(rows[i].logged.empty() || logged(rows[i].logged)) << "no refusal in the log";
      }
      EXPECT_FALSE(logged("cannot decode")) << "a picture went to the decoder";
    }
    core::SetLogObserver(nullptr);
  }
}

// Saves raise the stored read progress and never lower it, also after a jump
// back in the script; the value read at the script's load stays as it was for
// the rest of the run, and the next load reads the furthest line.
TEST_F(SaveLoadTest, SavingOnlyRaisesTheStoredReadProgress) {
  ASSERT_TRUE(Dir().Exec("INSERT INTO t_scenario VALUES ('./script/maf.rvk5', 2)"));
  ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
  ASSERT_EQ(readProgressLine, 2);
  const std::string progress = "SELECT currentLine FROM t_scenario";
  for (auto [line, stored] : {std::pair{5, 5}, {3, 5}, {8, 8}, {2, 8}}) {
    scriptState.currentLine = line;
    ASSERT_TRUE(SaveGameToSlot(1));
    EXPECT_EQ(Int(progress), stored) << line;
    EXPECT_EQ(readProgressLine, 2);
  }
  ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
  EXPECT_EQ(readProgressLine, 8);
}

TEST_F(SaveLoadTest, QuickSaveFillsOnlyTheResumeRecord) {
  ASSERT_EQ(LoadScript(kScriptPath, &scriptState), 0);
  scriptState.currentLine = 10;
  CopyBounded(windowName, "Ann");
  CopyBounded(resumeRecord.message, "old");
  PrintLog log;
  SaveGameToSlot(0);
  EXPECT_EQ(resumeRecord.line, 9);
  EXPECT_STREQ(resumeRecord.scriptName, kScriptPath);
  EXPECT_STREQ(resumeRecord.name, "Ann");
  EXPECT_STREQ(resumeRecord.message, "");
  EXPECT_STREQ(resumeRecord.Screen, "   ");
  EXPECT_EQ(Int("SELECT count(*) FROM t_save WHERE line != 0"), 0);
  EXPECT_TRUE(log.Contains("今日の日付は"));
}

TEST(SaveTextTest, DateAndThumbnailTexts) {
  char text[40];
  struct DateCase {
    int year, month, day, weekday;
    const char* expected;
  } dates[] = {{2026, 1, 5, 1, "2026/1/5  (MON)"}, {2026, 12, 31, 4, "2026/12/31  (THU)"},
               {2027, 3, 7, 0, "2027/3/7  (SUN)"}, {2027, 3, 13, 6, "2027/3/13  (SAT)"}};
  for (const DateCase& d : dates) {
    FormatSaveDate(text, sizeof text, d.year, d.month, d.day, d.weekday);
    EXPECT_STREQ(text, d.expected);
  }
  for (auto [slot, path] : {std::pair{7, "./save/save7.png"}, {100, "./save/save100.png"}}) {
    MakeThumbnailPath(text, sizeof text, slot);
    EXPECT_STREQ(text, path);
  }
}

TEST_F(SaveLoadTest, LoadedEffectFlagsDecideTheScreenEffect) {
  struct Case {
    int dash, past, blue, armour, effectColumn, expected;
  } cases[] = {
      {1, 1, 0, 0, 5, kEffectPast},     {0, 1, 1, 0, 5, kEffectBlue},
      {1, 0, 0, 0, 0, kEffectRunLines}, {0, 0, 0, 0, 5, kEffectNone},
      {0, 0, 0, 1, 5, 5},   // the cockpit keeps the saved effect
  };
  for (const Case& c : cases) {
    ResetAll();
    char sql[400];
    std::snprintf(sql, sizeof sql,
                  "UPDATE t_save SET line = 3, scriptName = './script/maf.rvk5' WHERE id = 2;"
                  "UPDATE t_save_detail SET Effect = %d WHERE id = 2;"
                  "UPDATE t_usa SET arm_flg = %d WHERE sv_id = 2;"
                  "UPDATE t_effect SET dash = %d, past = %d, blue = %d WHERE svId = 2;",
                  c.effectColumn, c.armour, c.dash, c.past, c.blue);
    ASSERT_TRUE(Dir().Exec(sql));
    LoadGameFromSlot(&scriptState, 2);
    EXPECT_EQ(overlayEffect, c.expected) << c.dash << c.past << c.blue << c.armour;
    EXPECT_EQ(runFlag, c.dash == 1);
    EXPECT_EQ(scriptState.currentLine, 4);
  }
}

// A damaged line value loads within the script's line limit.
TEST_F(SaveLoadTest, ADamagedSavedLineStaysWithinTheScriptLimit) {
  for (auto [stored, currentLine] : {std::pair{2147483647LL, kScriptMaxLines},
                                     {-2147483648LL, 0}, {-7LL, 0}, {29999LL, kScriptMaxLines}}) {
    ResetAll();
    ASSERT_TRUE(Dir().Exec("UPDATE t_save SET line = " + std::to_string(stored) +
                           ", scriptName = './script/maf.rvk5' WHERE id = 2"));
    LoadGameFromSlot(&scriptState, 2);
    EXPECT_EQ(scriptState.currentLine, currentLine) << stored;
    EXPECT_EQ(scriptState.lineCount, 11);
  }
}

// A save made while a choice is shown holds the "@@select" line (the story
// has run it and waits on its rows). Loading such a slot asks the choice
// again over the saved message, with no click wait, as the save found it;
// a slot holding any other line goes on after it as before.
TEST_F(SaveLoadTest, ASlotSavedAtAChoiceAsksItAgain) {
  ASSERT_TRUE(Dir().WriteScriptUtf8(
      "script/choice.rvk5", {"@@message,one", "@@message,two", "@@select,East@@east,West@@west",
                             "@@label west", "@@message,west", "@@label east", "@@message,east"}));
  ASSERT_EQ(LoadScript("./script/choice.rvk5", &scriptState), 0);
  for (int line = 0; line <= 2; ++line) {
    scriptState.currentLine = line;
    ExecuteScriptLine(scriptState.lines[line], &scriptState);
  }
  scriptState.currentLine = 3;
  ASSERT_EQ(choicePending, 1);
  SaveGameToSlot(4);
  ASSERT_EQ(Int("SELECT line FROM t_save WHERE id = 4"), 2);

  struct Case {
    int slot;
    int storedLine;   // -1: as the save above stored it
    bool asked;
    int currentLine;
  } cases[] = {{4, -1, true, 3}, {5, 2, true, 3}, {5, 1, false, 2}, {5, 4, false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedLine);
    if (c.storedLine >= 0) {
      ASSERT_TRUE(Dir().Exec("UPDATE t_save SET line = " + std::to_string(c.storedLine) +
                             ", name = 'mess', scriptName = './script/choice.rvk5' WHERE id = 5;"
                             "UPDATE t_save_detail SET message = 'two' WHERE id = 5;"));
    }
    ResetGlobals();
    LoadGameFromSlot(&scriptState, c.slot);
    EXPECT_EQ(scriptState.currentLine, c.currentLine);
    EXPECT_STREQ(windowLines[0], "two");
    EXPECT_EQ(typeCharIndex, lastLineLength);
    EXPECT_EQ(choicePending, c.asked ? 1 : 0);
    EXPECT_EQ(choiceDisplayArmed, c.asked ? 1 : 0);
    EXPECT_STREQ(choiceRowTexts[1], c.asked ? "West" : "");
    EXPECT_EQ(waitForClick, c.asked ? 0 : 1);
  }
}

TEST_F(SaveLoadTest, AMissingSlotRowRestoresNothing) {
  ASSERT_TRUE(Dir().Exec("DELETE FROM t_usa WHERE sv_id = 5"));
  CopyBounded(windowLines[0], "kept?");
  PrintLog log;
  LoadGameFromSlot(&scriptState, 5);
  EXPECT_TRUE(log.Contains("セーブテーブルの取得に失敗したね 101"));
  EXPECT_STREQ(windowLines[0], "");   // the reset of the load stays in force
  EXPECT_EQ(waitForClick, 0);
}

TEST_F(SaveLoadTest, PageListingFillsThePlacesOfThePage) {
  const std::string longMessage(40, 'm');
  ASSERT_TRUE(Dir().Exec(
      "UPDATE t_save SET line = 7, name = 'mess', message = '" + longMessage +
      "', savedYmd = 'null', Screen = './save/none.png' WHERE id = 100;"
      "UPDATE t_save SET line = 2, name = '一二三四五六七八九十壱' WHERE id = 95;"
      "UPDATE t_save SET line = 0 WHERE id = 93;"));
  slotHasData[2] = true;
  LoadSaveSlotPage(9);
  EXPECT_STREQ(slotPage[9].numberText, "100");
  EXPECT_STREQ(slotPage[0].numberText, "091");
  EXPECT_TRUE(slotHasData[9]);
  EXPECT_EQ(slotPage[9].line, 7);
  EXPECT_EQ(std::string(slotPage[9].message), longMessage.substr(0, 28));
  EXPECT_STREQ(slotPage[9].savedYmd, "null");
  EXPECT_EQ(slotThumbnail[9], -1);
  EXPECT_FALSE(slotHasData[2]);
  // A name longer than the record is cut at a whole character.
  EXPECT_STREQ(slotPage[4].name, Sjis("一二三四五六七八九十").c_str());
  // Page 1 reads ids 1..10 only.
  LoadSaveSlotPage(0);
  EXPECT_STREQ(slotPage[9].numberText, "010");
  EXPECT_FALSE(slotHasData[9]);
}

class ResumeTest : public SaveLoadTest {
 protected:
  static void WriteResumeFile(int line, const char* path, std::size_t bytes = kResumeRecordBytes) {
    std::string record(kResumeRecordBytes, '\0');
    for (int i = 0; i < 4; ++i) record[i] = static_cast<char>((line >> (8 * i)) & 0xFF);
    std::memcpy(&record[4], path, std::strlen(path));
    std::memcpy(&record[2004], "Bob", 3);
    ASSERT_TRUE(Dir().WriteFile("save/save00.dat", record.substr(0, bytes)));
  }
};

TEST_F(ResumeTest, ReplaysTheScriptUpToTheRecordLine) {
  ASSERT_TRUE(Dir().WriteScriptUtf8("script/short.rvk5",
                                    {"@@message,one", "@@message,two", "@@message,three"}));
  struct Case {
    int line;
    const char* path;
    int currentLine;
    const char* shown;
  } cases[] = {
      {1, "./script/short.rvk5", 2, "two"},
      {50, "./script/short.rvk5", 3, "three"},   // beyond the end: the whole script
      {3, kScriptPath, 4, "text 3"},
  };
  for (const Case& c : cases) {
    ResetGlobals();
    WriteResumeFile(c.line, c.path);
    ResumeFromSaveFile();
    EXPECT_EQ(scriptState.currentLine, c.currentLine) << c.line;
    EXPECT_STREQ(windowLines[0], c.shown) << c.line;
    EXPECT_EQ(typeCharIndex, lastLineLength);
    EXPECT_FALSE(replaying);
    EXPECT_EQ(resumeRecord.line, 0);
    EXPECT_STREQ(resumeRecord.scriptName, "");
  }
}

TEST_F(ResumeTest, AMissingOrShortFileIsHandled) {
  resumeRecord.line = 8;
  PrintLog log;
  ResumeFromSaveFile();
  EXPECT_TRUE(log.Contains("セーブファイルを開けなかったみたいだ..."));
  EXPECT_EQ(resumeRecord.line, 8);
  EXPECT_FALSE(replaying);

  // A record cut inside its path: the path ends where the file does.
  WriteResumeFile(2, kScriptPath, 4 + std::strlen(kScriptPath));
  ResumeFromSaveFile();
  EXPECT_EQ(scriptState.currentLine, 3);
  EXPECT_STREQ(windowLines[0], "text 2");
}

// A resume file that is a pipe, with no program writing to it or with one
// that holds it open and writes nothing: the title neither waits at its test
// for the file nor at its read; the file reads as an empty one does.
TEST_F(ResumeTest, APipeInPlaceOfTheFileIsReadWithoutWaiting) {
  const std::filesystem::path file = Dir().File("save/save00.dat");
  ASSERT_TRUE(Dir().WriteFile("save/save00.dat", ""));
  ResumeFromSaveFile();
  const int emptyLine = scriptState.currentLine;
  const std::string emptyShown = windowLines[0];
  for (const bool writer : {false, true}) {
    SCOPED_TRACE(writer ? "a writer holds it" : "no writer");
    ResetGlobals();
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
    // Opened for reading and writing, a pipe's open does not wait.
    const int held = writer ? open(file.c_str(), O_RDWR | O_CLOEXEC) : -1;
    EXPECT_TRUE(ResumeFileExists());
    ResumeFromSaveFile();
    EXPECT_EQ(scriptState.currentLine, emptyLine);
    EXPECT_EQ(windowLines[0], emptyShown);
    EXPECT_FALSE(replaying);
    if (held >= 0) close(held);
  }
}

// A replay that cannot reach its line by running forward ends at once: the
// story goes on from where it stopped, and nothing is shown twice. Round a
// loop it ends where it comes back to a line it has run.
TEST_F(ResumeTest, TheReplayEndsAtTheRouteEndAScriptSwitchOrWhereItComesRound) {
  media_fixtures::MovieSpec movie;
  movie.frames = 4;
  movie.audio = media_fixtures::AudioCodec::None;
  ASSERT_TRUE(media_fixtures::WriteBytes(Dir().File("09/Opening.mp4"), media_fixtures::MakeMp4(movie)));
  ASSERT_TRUE(Dir().WriteScriptUtf8("script/ended.rvk5", {"@@message,last", "@@end", "@@message,past the end"}));
  ASSERT_TRUE(Dir().WriteScriptUtf8("script/branch.rvk5",
                                    {"@@message,before", "@@nescript,./script/side.rvk5", "@@message,after"}));
  ASSERT_TRUE(Dir().WriteScriptUtf8("script/side.rvk5", {"@@message,side", "@@end"}));
  ASSERT_TRUE(Dir().WriteScriptUtf8("script/loop.rvk5",
                                    {"@@label top", "@@message,again", "@@goto,top", "@@message,never"}));
  ASSERT_TRUE(Dir().WriteScriptUtf8("script/lost.rvk5", {"@@message,again", "@@goto,nowhere", "@@message,after"}));
  ASSERT_TRUE(Dir().WriteScriptUtf8("script/opening.rvk5", {"@@op", "@@message,after the movie"}));
  struct Case {
    const char* path;
    int line;
    int currentLine;   // the line the story runs next
    const char* shown;
    int jumps;         // "@@goto" lines whose label is missing
  } cases[] = {
      {"./script/ended.rvk5", 2, 1, "last", 0},        // "@@end" is left to the story
      {"./script/branch.rvk5", 77, 1, "before", 0},    // so is the switch to another script
      {"./script/loop.rvk5", 77, 1, "again", 0},       // back at "again": three lines run
      {"./script/lost.rvk5", 77, 3, "after", 1},       // a missing label goes on below
      {"./script/opening.rvk5", 1, 2, "after the movie", 0},   // the movie is not shown again
  };
  for (const Case& c : cases) {
    ResetGlobals();
    movieHandle = 0;
    WriteResumeFile(c.line, c.path);
    PrintLog log;
    ResumeFromSaveFile();
    EXPECT_STREQ(scriptState.name, c.path);
    EXPECT_EQ(scriptState.currentLine, c.currentLine) << c.path;
    EXPECT_STREQ(windowLines[0], c.shown) << c.path;
    EXPECT_EQ(currentScene, kSceneStory) << c.path;
    EXPECT_EQ(movieHandle, 0) << c.path;
    EXPECT_FALSE(log.Contains("このルートはここで終わりだよ")) << c.path;
    EXPECT_EQ(log.Count("スクリプトエラー：指定したラベルが見つからなかったよ(1 行目)\n"), c.jumps) << c.path;
    EXPECT_FALSE(replaying);
  }
}

}  // namespace
}  // namespace menu_test
