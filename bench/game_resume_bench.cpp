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
// - A script (3000 and 30000 lines) whose story runs from its first message
//   into a jump back at its end that no choice leaves, with the record past
//   it: with a row that no longer fits the script (the look-ahead walks into
//   the loop, sets the row aside, and the replay walks into it) and with no
//   rows (the replay alone). Both stop in the loop. No quick return may hold
//   the title longer than a moment: on 30000 lines, under 0.1 s.
// - A full-size script that is one chain of jumps, each over a line to a
//   label further on, with the record on its last line: every jump's label
//   is found.
// - A story with eight "@@timePassed" lines before the record, at 1280 x 720:
//   each wipe is played to its end before the next line, its background
//   changed, with no frame drawn; under 0.1 s. Beside it, what one such line
//   costs in play: the line and the first frame of its wipe, at 1280 x 720
//   and 1920 x 1080, with a frame in the middle of the wipe for comparison.
// - The same with eight backgrounds that come up out of focus, each cut
//   short by a quake: only the picture left on screen is blurred, when it
//   is first drawn; under 0.1 s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content_builder.h"
#include "effects.h"
#include "game_fixture.h"
#include "interpreter.h"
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
#include "surface.h"
#include "text.h"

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

// The record, followed by `rows` (the line of each one's choice and the row)
// when there are any.
void WriteResumeRecord(const fs::path& file, int line, const std::string& script,
                       const std::vector<TakenChoice>& rows) {
  std::string record(kResumeRecordBytes, '\0');
  std::memcpy(&record[0], &line, 4);
  record.replace(kResumeScriptOffset, script.size(), script);
  auto put = [&record](int value) { record.append(reinterpret_cast<const char*>(&value), 4); };
  if (!rows.empty()) put(static_cast<int>(rows.size()));
  for (const TakenChoice& row : rows) {
    put(row.line);
    put(row.row);
  }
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
// `between`, when given, runs untimed before each timed call.
void TimeResume(benchmark::State& state, const fs::path& folder, int line, const std::string& script,
                const std::function<bool()>& check, const std::vector<TakenChoice>& rows = {},
                const std::function<void()>& between = {}) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  WriteResumeRecord(folder / "save/save00.dat", line, script, rows);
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
      if (between) {
        state.PauseTiming();
        between();
        state.ResumeTiming();
      }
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

// `count` lines: the first message, a jump over the lines below it to the
// loop at the script's end, a jump back that no choice leaves, and a
// message past it (the record's line). Every label search reads the whole
// script up to the loop.
std::vector<std::string> JumpLoopScript(int count) {
  std::vector<std::string> lines = {"@@message,before the loop", "@@goto,spin"};
  while (static_cast<int>(lines.size()) < count - 3) lines.push_back("@@message,jumped over");
  lines.insert(lines.end(), {"@@label spin", "@@goto,spin", "@@message,past the loop"});
  return lines;
}

game_fixture::GameDir& JumpContent() {
  static std::unique_ptr<game_fixture::GameDir> dir;
  if (!dir) {
    dir = std::make_unique<game_fixture::GameDir>("resumebench_jumps");
    for (int count : {3000, kScriptMaxLines})
      dir->WriteScriptUtf8("script/loop" + std::to_string(count) + ".rvk5", JumpLoopScript(count));
    // Jumps chained over the whole script: line 3k jumps over line 3k + 1 to
    // its label on line 3k + 2; the last line is a message.
    std::vector<std::string> chain;
    for (int k = 0; static_cast<int>(chain.size()) < kScriptMaxLines - 1; ++k)
      chain.insert(chain.end(), {"@@goto,j" + std::to_string(k), "@@message,jumped over",
                                 "@@label j" + std::to_string(k)});
    chain.resize(kScriptMaxLines - 1);
    chain.push_back("@@message,the end");
    dir->WriteScriptUtf8("script/chain.rvk5", chain);
  }
  return *dir;
}

// What the replay printed: whether it set recorded rows aside and where it
// stopped short of the record.
struct ReplayPrints {
  bool setAside = false, stopped = false;
  ReplayPrints() {
    SetGamePrintObserver([this](const std::string& text) {
      setAside = setAside || text.find("覚えていた選択肢の道筋が今のスクリプトと合わないみたいだ") == 0;
      stopped = stopped || text.find("再現はここまでにしておくね") == 0;
    });
  }
  ~ReplayPrints() { SetGamePrintObserver(nullptr); }
};

// The quick return into a script that loops by a jump no choice leaves,
// with the record past the loop: range(0) lines, range(1) 1 with a row at a
// line that holds no choice (set aside), 0 without rows (the replay alone).
void BM_ResumeReplayPastAJumpLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool withRow = state.range(1) != 0;
  const ReplayPrints prints;
  TimeResume(
      state, JumpContent().path(), count - 1, "./script/loop" + std::to_string(count) + ".rvk5",
      [&] {
        // Stopped in the loop, the first message shown, the row set aside
        // (when there was one) and none taken.
        return scriptState.lineCount == count && scriptState.currentLine >= count - 3 &&
               scriptState.currentLine <= count - 2 && prints.stopped && prints.setAside == withRow &&
               std::strcmp(windowLines[0], "before the loop") == 0 && takenChoices.count == 0;
      },
      withRow ? std::vector<TakenChoice>{{2, 2}} : std::vector<TakenChoice>{});
  state.SetLabel(withRow ? "a row that no longer fits" : "no rows");
}
BENCHMARK(BM_ResumeReplayPastAJumpLoop)
    ->Args({3000, 1})
    ->Args({3000, 0})
    ->Args({kScriptMaxLines, 1})
    ->Args({kScriptMaxLines, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ResumeReplayJumpChain(benchmark::State& state) {
  const ReplayPrints prints;
  TimeResume(state, JumpContent().path(), kScriptMaxLines - 1, "./script/chain.rvk5", [&] {
    return scriptState.currentLine == kScriptMaxLines && !prints.stopped &&
           std::strcmp(windowLines[0], "the end") == 0;
  });
}
BENCHMARK(BM_ResumeReplayJumpChain)->Unit(benchmark::kMillisecond)->Iterations(1);

// A story of eight effects, each with a new background and a message after
// it; the record is the last message. `focusOuts` false: time-passed wipes;
// true: backgrounds that come up out of focus, cut short by a quake (the
// picture blurred at the quake's line, as play has blurred it by then).
std::vector<std::string> EffectScript(bool focusOuts) {
  std::vector<std::string> lines = {"@@back,./back/scene0.png", "@@message,before the effects"};
  for (int k = 1; k <= 8; ++k) {
    const std::string picture = "./back/scene" + std::to_string(1 + (k - 1) % 3) + ".png";
    if (focusOuts) {
      lines.insert(lines.end(), {"@@back," + picture + ",pout", "@@quake,s"});
    } else {
      lines.push_back("@@timePassed," + picture);
    }
    lines.push_back("@@message,after effect " + std::to_string(k));
  }
  return lines;
}

// The background of scene k: a flat colour with a band of another below
// row 700.
constexpr std::uint32_t SceneColour(int k) { return 0xFF204060 + k * 0x101010; }

game_fixture::GameDir& EffectContent() {
  static std::unique_ptr<game_fixture::GameDir> dir;
  if (!dir) {
    dir = std::make_unique<game_fixture::GameDir>("resumebench_effects");
    for (int i = 0; i < 4; ++i)
      dir->WritePicture("back/scene" + std::to_string(i) + ".png", 1920, 1080, SceneColour(i),
                        {{0, 700, 1920, 380, 0xFF203040}});
    dir->WriteScriptUtf8("script/wipes.rvk5", EffectScript(false));
    dir->WriteScriptUtf8("script/focus.rvk5", EffectScript(true));
  }
  return *dir;
}

// The quick return past eight effect lines at 1280 x 720: range(0) 0, the
// "@@timePassed" lines, each wipe ended before the next line as it would
// have in play, with its background; 1, backgrounds coming up out of focus
// cut short by a quake. Before each call a frame draws the story, as after
// a quick return, so that nothing the call before it made is left to it.
void BM_ResumeReplayPastEffectLines(benchmark::State& state) {
  const bool focusOuts = state.range(0) != 0;
  const char* started = focusOuts ? "揺れは小さくて大丈夫？" : "時間経過エフェクトをやってみよう";
  int effects = 0;
  SetGamePrintObserver([&](const std::string& text) { effects += text.rfind(started, 0) == 0; });
  const std::vector<std::string> script = EffectScript(focusOuts);
  const int record = static_cast<int>(script.size()) - 1;
  const std::string& lastEffect = script[record - (focusOuts ? 2 : 1)];
  const std::string lastBackground = lastEffect.substr(lastEffect.find(',') + 1, std::strlen("./back/sceneN.png"));
  TimeResume(
      state, EffectContent().path(), record, focusOuts ? "./script/focus.rvk5" : "./script/wipes.rvk5",
      [&] {
        // Every replay (the untimed first one too) ran the eight effects and
        // stopped at the record with its message, the last effect's
        // background up and nothing left holding the story.
        if (effects != 8 * (static_cast<int>(state.iterations()) + 1) || scriptState.currentLine != record + 1 ||
            std::strcmp(windowLines[0], "after effect 8") != 0 || timePassedOn || storyHolds != 0 ||
            lastBackground != shownBackgroundFile)
          return false;
        // The background as it is drawn: out of focus when it came up so
        // (the flat colour blurred into the band just above it).
        const auto picture = kit::GetGraph(spriteSlots[0].image);
        if (!picture || picture->surface.width != 1920) return false;
        const std::uint32_t flat = SceneColour(lastBackground[std::strlen("./back/scene")] - '0');
        const std::uint32_t aboveBand = picture->surface.Row(699)[960];
        return focusOuts ? aboveBand != flat : aboveBand == flat;
      },
      {}, [] { DrawGameScreen(); });
  SetGamePrintObserver(nullptr);
  state.SetLabel(focusOuts ? "8 focus-outs cut short, 1280x720" : "8 wipes, 1280x720");
}
BENCHMARK(BM_ResumeReplayPastEffectLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What one "@@timePassed" line costs in play, at the height range(0) (16:9):
// range(1) 0, the line and the first frame of its wipe (each one a wipe of
// its own, the one before it ended untimed); 1, a frame in the middle of a
// wipe, for comparison. Either way the wipe must have drawn its dark disc.
void BM_TimePassedLineInPlay(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0)), width = height * 16 / 9;
  const bool midWipe = state.range(1) != 0;
  const fs::path previous = fs::current_path();
  fs::current_path(EffectContent().path());
  ResetGameState();
  kit::test::EnableTestMode();
  SetScreenMode(width, height, 32, 60);
  SetWindowedMode(1);
  if (InitLibrary() != 0) {
    state.SkipWithError("kit did not start");
  } else {
    screenWidth = width;
    screenHeight = height;
    scaleX = width / 1920.0;
    scaleY = height / 1080.0;
    currentScene = kSceneStory;
    LoadStageImages();
    // A white window: the disc shows where it is drawn.
    SetBlendMode(0, 255);
    DrawRectangle(0, 0, width, height, GetColorValue(255, 255, 255), 1);
    bool ran = true;
    if (midWipe) {
      ExecuteScriptLine("@@timePassed", &scriptState);
      for (int i = 0; i < 25; ++i) DrawOverlayEffects();
      for (auto _ : state) DrawOverlayEffects();
      ran = timePassedOn && timePassedPhase == 0 && timePassedSweep == 25 + static_cast<double>(state.iterations());
    } else {
      for (auto _ : state) {
        ExecuteScriptLine("@@timePassed", &scriptState);
        DrawOverlayEffects();
        state.PauseTiming();
        ran = ran && timePassedOn && timePassedSweep == 1;
        FinishHeldEffects();
        DrawOverlayEffects();   // the wipe's effect code goes
        ran = ran && overlayEffect == kEffectNone;
        state.ResumeTiming();
      }
      ExecuteScriptLine("@@timePassed", &scriptState);
      for (int i = 0; i < 50; ++i) DrawOverlayEffects();
    }
    // The disc covers the half swept so far (the right half at 50 percent).
    const kit::test::Picture back = kit::test::BackScreen();
    ran = ran && back.At(width * 3 / 4, height / 2) == 0xFF0A0A0Au && back.At(width / 4, height / 2) == 0xFFFFFFFFu;
    if (!ran) state.SkipWithError("the wipe did not run or did not draw its disc");
    EndLibrary();
  }
  kit::test::DisableTestMode();
  fs::current_path(previous);
  state.SetLabel(std::string(midWipe ? "a frame mid-wipe, " : "the line and its first frame, ") +
                 std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_TimePassedLineInPlay)
    ->ArgNames({"height", "mid"})
    ->ArgsProduct({{720, 1080}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
