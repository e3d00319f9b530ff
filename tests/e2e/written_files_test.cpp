// Files the game writes, each with a pipe in its place, as a player or
// another program may leave one in the game folder: the action that writes
// the file goes on within its frame with the fallback of a file that cannot
// be written, and the pipe is left where it is, with nothing written
// through it. Whole runs on a small route through the title at 1280 x 720.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_env.h"
#include "game_fixture.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "main_loop.h"
#include "message_window.h"
#include "pipe_in_place.h"
#include "script.h"
#include "small_route.h"
#include "story_input.h"

namespace {

namespace fs = std::filesystem;

using pipe_fixture::PipeInPlace;

constexpr std::uint32_t kScreenColour = 0xFFC02020;   // "./back/red.png", the story's background
constexpr std::uint32_t kNoPicture = 0xFF404040;      // "./back/NoData.jpg"
constexpr int kPlaceOneX = 353 * 2 / 3, kPlaceOneY = 196 * 2 / 3;   // place 1's thumbnail

// "@@boom" throws when run, as a failing line does.
int ThrowOnBoom(const char* line, ScriptState* state) {
  if (std::strcmp(line, "@@boom") == 0) throw std::runtime_error("boom");
  return ExecuteScriptLine(line, state);
}
struct ExecutorGuard {
  explicit ExecutorGuard(bool throwing) {
    if (throwing) scriptLineExecutor = ThrowOnBoom;
  }
  ~ExecutorGuard() { scriptLineExecutor = ExecuteScriptLine; }
};

bool NearColour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -6 || d > 6) return false;
  }
  return true;
}

// Each file the game writes with a pipe in its place, with no reader and,
// where a reader would let a write through, with one that holds the pipe
// open and reads nothing. At message "two": '@', then '@' on the title (the
// record stays in memory, and the story comes back to "two"); the Save
// button and place 1 (the save is made; without a picture where the
// picture's own files are in the way, the place then showing the
// no-picture image); Shift+S (the screenshot takes the next number); or
// the story runs on into a line that throws (the program ends at once).
TEST(WrittenFiles, APipeInPlaceOfAFileTheGameWritesIsNeitherWaitedOnNorTouched) {
  enum Action { kQuickReturn, kSave, kScreenshot, kScriptError };
  struct Case {
    const char* name;
    const char* file;
    PipeInPlace::Holder holder;
    Action action;
    bool pictureSaved;   // kSave: the slot's picture is the screen's
  };
  const Case cases[] = {
      {"the resume record's temporary file", "save/save00.tmp", PipeInPlace::kNothing, kQuickReturn, false},
      {"the resume record's temporary file, read", "save/save00.tmp", PipeInPlace::kReader, kQuickReturn, false},
      {"the resume file", "save/save00.dat", PipeInPlace::kNothing, kQuickReturn, false},
      {"the screen picture", "save/kari.png", PipeInPlace::kNothing, kSave, false},
      {"the screen picture, read", "save/kari.png", PipeInPlace::kReader, kSave, false},
      {"the thumbnail", "save/save1.png", PipeInPlace::kNothing, kSave, false},
      {"a pending picture's name", "save/save1.png.0123456789abcdef", PipeInPlace::kNothing, kSave, true},
      {"the screenshot", "saved_screen/SS_01.png", PipeInPlace::kNothing, kScreenshot, false},
      {"errors.txt", "errors.txt", PipeInPlace::kNothing, kScriptError, false},
      {"errors.txt, read", "errors.txt", PipeInPlace::kReader, kScriptError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game_fixture::GameDir dir("e2e_written_pipe");
    ASSERT_TRUE(dir.WriteScriptUtf8("script/maf.rvk5", {"@@back,./back/red.png", "@@message,one",
                                                        "@@message,two", "@@boom", "@@end"}));
    ASSERT_TRUE(dir.WritePicture("back/red.png", 8, 8, kScreenColour));
    ASSERT_TRUE(dir.WritePicture("back/NoData.jpg", 8, 8, kNoPicture));
    fs::create_directories(dir.File("save"));
    fs::create_directories(dir.File("saved_screen"));
    ExecutorGuard executor(c.action == kScriptError);
    PipeInPlace pipe(dir.File(c.file), c.holder);
    ASSERT_TRUE(pipe.made());

    game_env::PrintLog log;
    std::uint64_t actedAt = 0, answeredAt = 0;   // the frame of the action, the first after it
    Scene answer = -1;
    bool acted = false, resumed = false;
    std::uint32_t placeOne = 0;
    std::string shownAfter;
    endedByScriptError = false;
    e2e::PlaySmall(dir, [&](kit::test::Frame& f, int sceneFrames) {
      if (acted && answeredAt == 0) {
        answeredAt = f.index;
        answer = currentScene;
      }
      switch (currentScene) {
        case kSceneTitle:
          if (sceneFrames != 8) return true;
          if (acted) {
            f.Tap(kit::kKeyAt, 0);
            resumed = true;
          } else {
            e2e::ClickStart(f);
          }
          return true;
        case kSceneSave:
          if (sceneFrames == 4) f.Click(e2e::kSlotX, e2e::kSlotY);
          if (sceneFrames == 8) placeOne = kit::test::LastPresentedFrame().At(kPlaceOneX, kPlaceOneY);
          if (sceneFrames == 10) f.Click(e2e::kSaveExitX, e2e::kSaveExitY);
          return true;
        case kSceneStory:
          break;
        default:
          return false;
      }
      if (resumed || (acted && c.action != kQuickReturn)) {
        if (sceneFrames < 10) return true;
        shownAfter = windowLines[0];
        return false;
      }
      if (acted || c.action == kScriptError) {
        e2e::ClickOnInStory(f, sceneFrames);
        return true;
      }
      if (scriptState.currentLine != 3 || !e2e::MessageWaiting() || inputLock) {
        e2e::ClickOnInStory(f, sceneFrames);
        return true;
      }
      switch (c.action) {
        case kQuickReturn:
          f.Tap(kit::kKeyAt, 0);
          break;
        case kSave:
          f.Click(e2e::kSaveButtonX, e2e::kSaveButtonY);
          break;
        case kScreenshot:
          f.Tap(kit::kKeyLeftShift);
          f.Tap(kit::kKeyS);
          break;
        case kScriptError:
          break;
      }
      acted = true;
      actedAt = f.index;
      return true;
    });

    EXPECT_FALSE(pipe.rescued()) << "the game waited on the pipe";
    EXPECT_TRUE(pipe.StillThere()) << "the pipe was removed or replaced";
    EXPECT_EQ(pipe.BytesThrough(), 0u) << "the game wrote through the pipe";
    switch (c.action) {
      case kQuickReturn:
        ASSERT_TRUE(acted);
        EXPECT_EQ(answeredAt, actedAt + 1);
        EXPECT_EQ(answer, kSceneTitle);
        EXPECT_TRUE(log.Contains("再開用のファイルを書けなかったみたいだ... ./save/save00.dat"));
        EXPECT_TRUE(resumed);
        EXPECT_EQ(shownAfter, "two") << "'@' on the title did not come back to the story";
        break;
      case kSave:
        ASSERT_TRUE(acted);
        EXPECT_EQ(answeredAt, actedAt + 1);
        EXPECT_EQ(answer, kSceneSave);
        EXPECT_EQ(dir.QueryInt("SELECT line FROM t_save WHERE id = 1"), 2) << "no save was made";
        EXPECT_EQ(log.Contains("サムネイルを書けなかったみたいだ... ./save/save1.png"), !c.pictureSaved);
        EXPECT_TRUE(NearColour(placeOne, c.pictureSaved ? kScreenColour : kNoPicture)) << std::hex << placeOne;
        EXPECT_EQ(shownAfter, "two");
        break;
      case kScreenshot: {
        ASSERT_TRUE(acted);
        std::error_code ec;
        EXPECT_GT(fs::file_size(dir.File("saved_screen/SS_02.png"), ec), 0u) << "no screenshot";
        EXPECT_EQ(shownAfter, "two");
        break;
      }
      case kScriptError:
        EXPECT_TRUE(endedByScriptError) << "the run did not end at the failing line";
        EXPECT_EQ(scriptState.currentLine, 3);
        break;
    }
  }
}

}  // namespace
