// The quick return's replay: the title runs it in one call with no frame
// drawn, so the whole call is the time the program stands still.
// - A full-size route script (30000 lines) with the record on its last
//   line, so that every line is replayed once: text only (speakers and
//   messages), and a story's usual mix (per hundred lines a background and
//   four character pictures, a music change every thousand lines), whose
//   pictures are read and sized but decoded only when a frame draws them.
// - The demo route with the record at line 77 and with one past its
//   "@@end": the replay crosses its choice into the side route's
//   "@@nescript" and stops there.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content_builder.h"
#include "game_fixture.h"
#include "kit/kit.h"
#include "kit/test_hook.h"
#include "load_game.h"
#include "main_loop.h"
#include "media_fixtures.h"
#include "message_window.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FullSizeScript(bool pictures) {
  std::vector<std::string> lines;
  lines.reserve(kScriptMaxLines);
  for (int n = 0; n < kScriptMaxLines; ++n) {
    const int k = n / 100;
    if (pictures && n % 1000 == 0) {
      lines.push_back("@@bgm,./bgm/theme" + std::to_string(k % 2) + ".wav");
    } else if (pictures && n % 100 == 1) {
      lines.push_back("@@back,./back/scene" + std::to_string(k % 4) + ".png");
    } else if (pictures && n % 25 == 2) {
      const int c = (n / 25) % 4;
      lines.push_back("@@chara," + std::to_string(200 + 300 * c) + ",80," + std::to_string(2 + c) + "," +
                      std::to_string(2 + c) + ",./chara/c" + std::to_string(c) + ".png");
    } else if (n % 2 == 0) {
      lines.push_back("@@name,speaker" + std::to_string(n % 5));
    } else {
      lines.push_back("@@message,line " + std::to_string(n) +
                      " of the story, told at some length$and a second line$emp");
    }
  }
  return lines;
}

void WriteResumeRecord(const fs::path& file, int line, const std::string& script) {
  std::string record(kResumeRecordBytes, '\0');
  std::memcpy(&record[0], &line, 4);
  record.replace(kResumeScriptOffset, script.size(), script);
  media_fixtures::WriteBytes(file, media_fixtures::Bytes(record.begin(), record.end()));
}

game_fixture::GameDir& FullSizeContent() {
  static std::unique_ptr<game_fixture::GameDir> dir;
  if (!dir) {
    dir = std::make_unique<game_fixture::GameDir>("resumebench");
    for (int i = 0; i < 4; ++i) {
      dir->WritePicture("back/scene" + std::to_string(i) + ".png", 1920, 1080, 0xFF204060 + i * 0x101010,
                        {{0, 700, 1920, 380, 0xFF203040}});
      dir->WritePicture("chara/c" + std::to_string(i) + ".png", 600, 1000, 0xFFA08060 + i * 0x10,
                        {{100, 100, 400, 800, 0xFF302010}});
    }
    const auto tone = media_fixtures::TonePcm(22050, 2, 22050, 440.0);
    for (int i = 0; i < 2; ++i)
      media_fixtures::WriteBytes(dir->File("bgm/theme" + std::to_string(i) + ".wav"),
                                 media_fixtures::MakeWav(tone, 2, 22050));
    dir->WriteScriptUtf8("script/text.rvk5", FullSizeScript(false));
    dir->WriteScriptUtf8("script/pictures.rvk5", FullSizeScript(true));
  }
  return *dir;
}

const fs::path& DemoContent() {
  static std::unique_ptr<media_fixtures::ScratchDir> dir;
  static fs::path path;
  if (!dir) {
    dir = std::make_unique<media_fixtures::ScratchDir>("resumebench_demo");
    if (make_content::BuildContent(dir->path(), {}, nullptr)) path = dir->path();
  }
  return path;
}

// The game's globals as a fresh program has them, the kit started headless
// in `folder` and the game initialised there, the resume file written, and
// the call timed; `check` tells whether the replay rebuilt what it should.
void TimeResume(benchmark::State& state, const fs::path& folder, int line, const std::string& script,
                const std::function<bool()>& check) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  WriteResumeRecord(folder / "save/save00.dat", line, script);
  ResetGameState();
  kit::test::EnableTestMode();
  SetScreenMode(1280, 720, 32, 60);
  SetWindowedMode(1);
  if (InitLibrary() == 0) {
    // As the program starts: the settings, the archives (the demo's pictures
    // are read from them) and the story's pictures.
    InitGame();
    screenWidth = 1280;
    screenHeight = 720;
    scaleX = scaleY = 1280 / 1920.0;
    // The first replay of a process also brings the script's 60 MB line
    // table into memory, which then stays; that one-off cost is left out,
    // so that each figure is the replay's own, whichever benchmark runs first.
    currentScene = kSceneStory;
    ResumeFromSaveFile();
    for (auto _ : state) {
      currentScene = kSceneStory;
      ResumeFromSaveFile();
    }
    if (!check()) state.SkipWithError("the replay did not stop where it should or did not rebuild the story");
    EndLibrary();
  } else {
    state.SkipWithError("kit did not start");
  }
  kit::test::DisableTestMode();
  fs::current_path(previous);
}

void BM_ResumeReplayFullSizeScript(benchmark::State& state) {
  const bool pictures = state.range(0) != 0;
  TimeResume(state, FullSizeContent().path(), kScriptMaxLines - 1,
             pictures ? "./script/pictures.rvk5" : "./script/text.rvk5", [pictures] {
               // The last message, and with pictures the background, the
               // characters and the music of the script's end.
               std::string lastBgm;
               for (const std::string& l : FullSizeScript(true))
                 if (l.rfind("@@bgm,", 0) == 0) lastBgm = l.substr(6);
               int w = 0, h = 0;
               const bool stage = GetGraphDimensions(spriteSlots[0].image, &w, &h) == 0 && w == 1920 &&
                                  spriteCount > 0 && lastBgm == bgmName;
               return scriptState.currentLine == kScriptMaxLines &&
                      std::strncmp(windowLines[0], "line 29999 ", 11) == 0 && (!pictures || stage);
             });
  state.SetLabel(pictures ? "usual mix" : "text only");
}
BENCHMARK(BM_ResumeReplayFullSizeScript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResumeReplayDemoRoute(benchmark::State& state) {
  const fs::path& demo = DemoContent();
  if (demo.empty()) return state.SkipWithError("no demo content");
  const int line = static_cast<int>(state.range(0));
  TimeResume(state, demo, line, "./script/maf.rvk5", [] {
    // Stopped at the side route's start, with the background's picture read
    // from its archive.
    int w = 0, h = 0;
    return std::strcmp(scriptState.name, "./script/maf.rvk5") == 0 &&
           scriptState.lines[scriptState.currentLine] == std::string("@@nescript,./script/nez.rvk5") &&
           GetGraphDimensions(spriteSlots[0].image, &w, &h) == 0 && w > 0;
  });
}
BENCHMARK(BM_ResumeReplayDemoRoute)->Arg(77)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
