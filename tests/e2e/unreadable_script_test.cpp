// A route script that cannot be read within the read bound, reached each way
// the program loads a script: the title's '@' back to a quick return that
// names it, a slot that names it, and "@@nescript" to it. Each way ends as it
// does when the script is missing, at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game_env.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "main_loop.h"
#include "message_window.h"
#include "script.h"
#include "small_route.h"

namespace {

using e2e::ClickOnInStory;
using e2e::ClickStart;

enum class Kind { kMissing, kHuge, kEndless };
enum class Way { kResume, kSlot, kSwitch };

constexpr char kPath[] = "./script/x.rvk5";

// What a run showed once the script was reached.
struct Outcome {
  std::vector<Scene> scenes;
  Scene scene = -1;    // 80 frames after the action that reaches the script
  int lineCount = -1;
  std::string name;    // of the loaded script
  int failures = 0;    // the diagnostic of a script that cannot be read
  int overBound = 0;   // the line that says why
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.scenes == b.scenes && a.scene == b.scene && a.lineCount == b.lineCount && a.name == b.name &&
         a.failures == b.failures;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "scenes";
  for (Scene s : o.scenes) out << " " << s;
  return out << ", scene " << o.scene << ", " << o.lineCount << " lines, name [" << o.name << "], "
             << o.failures << " failures";
}

Outcome Reach(Way way, Kind kind) {
  game_fixture::GameDir dir("e2e_unreadable_script");
  EXPECT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5",
                                  {"@@message,one", std::string("@@nescript,") + kPath, "@@message,never"}));
  const std::filesystem::path file = dir.File("script/x.rvk5");
  if (kind == Kind::kHuge) {
    // Two lines, then zero bytes past 2 GiB without a line end (a sparse file).
    EXPECT_TRUE(dir.WriteScriptUtf8("script/x.rvk5", {"@@message,a", "@@message,b"}));
    EXPECT_EQ(truncate(file.c_str(), 2200LL << 20), 0) << std::strerror(errno);
  } else if (kind == Kind::kEndless) {
    std::filesystem::create_symlink("/dev/zero", file);
  }
  if (way == Way::kResume) {
    std::string record(2712, '\0');
    record[0] = 1;
    record.replace(4, std::strlen(kPath), kPath);
    EXPECT_TRUE(dir.WriteFile("save/save00.dat", record));
  } else if (way == Way::kSlot) {
    EXPECT_TRUE(dir.Exec(std::string("UPDATE t_save SET line = 1, name = 'mess', scriptName = '") + kPath +
                         "' WHERE id = 1; UPDATE t_save_detail SET message = 'x' WHERE id = 1;"));
  }
  std::filesystem::create_directories(dir.File("save"));

  Outcome o;
  game_env::PrintLog log;
  int after = 0;   // frames since the action that reaches the script
  bool started = false;
  o.scenes = e2e::PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
    if (after > 0 && ++after == 80) {
      o.scene = currentScene;
      o.lineCount = scriptState.lineCount;
      o.name = scriptState.name;
      return false;
    }
    if (after > 0) return true;
    switch (way) {
      case Way::kResume:
        if (currentScene == kSceneTitle && sceneFrames == 8) {
          f.Tap(kit::kKeyAt, 0);
          after = 1;
        }
        break;
      case Way::kSlot:
        if (currentScene == kSceneTitle && sceneFrames == 8) f.Click(e2e::kItemX, e2e::kLoadItemY);
        if (currentScene == kSceneLoad && sceneFrames == 8) {
          f.Click(e2e::kSlotX, e2e::kSlotY);
          after = 1;
        }
        break;
      case Way::kSwitch:   // clicked on from "one" until the story has left
        if (currentScene == kSceneTitle && sceneFrames == 8) {
          if (started) {
            after = 1;
          } else {
            ClickStart(f);
          }
        }
        if (currentScene == kSceneStory) {
          started = true;
          ClickOnInStory(f, sceneFrames);
        }
        break;
    }
    return true;
  });
  o.failures = log.Count(std::string("あれ？スクリプト") + kPath + "を読み込めなかったよ\n");
  o.overBound = log.Count("script is larger than 67108864 bytes; it is not read\n");
  return o;
}

TEST(UnreadableScript, EachWayInEndsAsForAMissingScript) {
  for (Way way : {Way::kResume, Way::kSlot, Way::kSwitch}) {
    SCOPED_TRACE(static_cast<int>(way));
    const Outcome missing = Reach(way, Kind::kMissing);
    EXPECT_EQ(missing.failures, 1) << missing;
    EXPECT_EQ(missing.lineCount, 0);
    for (Kind kind : {Kind::kHuge, Kind::kEndless}) {
      SCOPED_TRACE(kind == Kind::kHuge ? "over 2 GiB" : "endless");
      const Outcome o = Reach(way, kind);
      EXPECT_EQ(o, missing);
      EXPECT_EQ(o.overBound, 1);
    }
  }
}

}  // namespace
