// The title screen.
#include "title.h"

#include <cstring>

#include "choices.h"
#include "interpreter.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "load_game.h"
#include "main_loop.h"
#include "message_window.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sound.h"
#include "stage.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"

GraphHandle titleItemImages[10][3] = {};
SoundHandle titleBgm = 0;
SoundHandle clickSound = 0;
GraphHandle titleBackground = 0;

// The values of the definitions above.
void ResetTitleState() {
  std::memset(titleItemImages, 0, sizeof titleItemImages);
  titleBgm = 0;
  clickSound = 0;
  titleBackground = 0;
}

namespace {

enum TitleItem : int { kItemStart = 0, kItemLoad = 1, kItemOpt = 2, kItemGift = 3, kItemExit = 4 };
constexpr int kNoFocus = 5;
constexpr int kItemsShown = 5;

constexpr const char* kItemImageFiles[10][3] = {
    {"./01/01_start_off.png", "./01/01_start_on.png", "./01/01_start_over.png"},
    {"./01/01_load_off.png", "./01/01_load_on.png", "./01/01_load_over.png"},
    {"./01/01_opt_off.png", "./01/01_opt_on.png", "./01/01_opt_over.png"},
    {"./01/01_gift_off.png", "./01/01_gift_on.png", "./01/01_gift_off.png"},
    {"./01/01_exit_off.png", "./01/01_exit_on.png", "./01/01_exit_over.png"},
    {"./01/01_cg_off.png", "./01/01_cg_on.png", "./01/01_cg_over.png"},
    {"./01/01_sceens_off.png", "./01/01_sceens_on.png", "./01/01_sceens_over.png"},
    {"./01/01_musics_off.png", "./01/01_musics_on.png", "./01/01_musics_over.png"},
    {"./01/01_tips_off.png", "./01/01_tips_on.png", "./01/01_tips_over.png"},
    {"./01/01_return_off.png", "./01/01_return_on.png", "./01/01_return_over.png"},
};

constexpr const char* kClickText[kItemsShown] = {"ゲームをはじめようか", "ロード画面には行けるけど･･･",
                                                 "設定を変えようか", "", "またね"};
constexpr const char* kHoverText[kItemsShown] = {"ゲームをはじめる？", "ロード画面に行くつもり？",
                                                 "設定画面に行くつもり？", "",
                                                 "やめてしまうのかい？"};
constexpr Scene kItemScene[kItemsShown] = {kSceneStory, kSceneLoad, kSceneConfig, kSceneTitle,
                                           kSceneTitleExit};

struct TitleRun {
  GraphHandle shown[10];
  int focus = kNoFocus;
  bool systemCursorShown = false;
  // '@' went down on the title and has not been handled yet; a press held
  // on from the story never sets it.
  bool atPressed = false;
  GraphHandle logo = 0;
  int mouseX = 0, mouseY = 0;
};

bool KeyDown(int code) { return keyStates[code] == 1; }

void PlaceMouseOnItem(int item) { SetMousePosition(ScaleToX(1498), ScaleToY(527 + 115 * item)); }

// The item under the mouse in window pixels (the gift band hits nothing).
int HitItem(int x, int y) {
  if (x < ScaleToX(1178) || x > ScaleToX(1818) || y < ScaleToY(497) || y > ScaleToY(1017))
    return kNoFocus;
  if (y <= ScaleToY(557)) return kItemStart;
  if (y >= ScaleToY(612) && y <= ScaleToY(672)) return kItemLoad;
  if (y >= ScaleToY(727) && y <= ScaleToY(787)) return kItemOpt;
  if (y >= ScaleToY(957)) return kItemExit;
  return kNoFocus;
}

void EnterTitle(TitleRun& run) {
  returnScene = kSceneTitle;
  if (titleBgm > 0) DeleteKitHandle(titleBgm, 0);
  titleBgm = LoadSoundFile("./bgm/Menu.mp3", 3, -1);

  run.focus = kNoFocus;
  LoadTitleImages();
  for (int i = 0; i < 10; ++i) run.shown[i] = titleItemImages[i][0];

  if (clickSound != 0) DeleteKitHandle(clickSound, 0);
  clickSound = LoadSoundFile("./se/decided01.ogg", 3, -1);

  SetSoundHandleVolume(PlayedVolume(bgmVolume), titleBgm);
  SetSoundHandleVolume(PlayedVolume(seVolume), clickSound);

  LoadSettings();
  ApplyStoredWindowMode();
  skipping = false;
  autoMode = false;

  titleBackground = LoadGraphFile("./01/01_bg.jpg", 0);
  run.logo = LoadGraphFile("./01/01_logo.png", 0);
  PlaySoundHandle(titleBgm, 3, 1);

  LoadChoiceImages();
  LoadStageImages();
  ClearSpriteSlots();
  spriteCount = 0;
  LoadMessageWindowImages();

  GamePrint("%d %d %d %f", desktopWidth, desktopHeight, frameSleepMs, bgmFadeStep);

  SetMouseCursorVisible(customCursorOn ? 0 : 1);
  PlaceMouseOnItem(kItemStart);
  SetDrawBrightness(255, 255, 255);
  SetBlendMode(0, 255);
}

// The keys of one frame once the lock is open.
void HandleTitleKeys(TitleRun& run) {
  ClearDrawTarget(0);
  const int wheel = GetMouseWheelTurns(1);
  if (windowSizeSetting != 3 && IsWindowActive() == 0) return;

  const int now = GetMillisecondCounter();
  bool moved = false;
  const bool atPressed = run.atPressed;
  run.atPressed = false;   // one press acts at most once
  if (atPressed && (storyStopped || resumeUnwritten || ResumeFileExists())) {
    // Back into the story that was left, in this run or an earlier one.
    storyStopped = true;
    currentScene = kSceneStory;
  } else if (KeyDown(kit::kKeyDown) || wheel < 0) {
    if (now - lastInputTime > 250) {
      run.focus = (run.focus + 1) % 5;
      moved = true;
    }
    GamePrint("下のキーが押されたね %d", wheel);
  } else if (KeyDown(kit::kKeyUp) || wheel > 0) {
    if (now - lastInputTime > 250) {
      run.focus = (run.focus + 4) % 5;
      moved = true;
    }
    GamePrint("上のキーが押されたね %d", wheel);
  } else if ((KeyDown(kit::kKeyLeftShift) || KeyDown(kit::kKeyRightShift)) && KeyDown(kit::kKeyS)) {
    if (screenshotIdle && now - screenshotKeyTime > 350) {
      screenshotIdle = false;
      screenshotKeyTime = now;
    }
  } else {
    screenshotIdle = true;
  }

  if (moved) {
    PlaceMouseOnItem(run.focus);
    GetMouseWheelTurns(1);
    lastInputTime = now;
  }
}

void HandleTitleMouse(TitleRun& run) {
  GetMousePosition(&run.mouseX, &run.mouseY);
  const int item = HitItem(run.mouseX, run.mouseY);
  const bool click = (KeyDown(kit::kKeyEnter) || (GetMouseButtons() & 1) != 0) && !inputLock;
  if (item == kNoFocus) {
    // An item acts only on a press that begins on it: a press where no item
    // is holds the input until it is let go, so it acts on no item that it is
    // moved onto or that a focus key puts the mouse on.
    if (click) inputLock = true;
    return;
  }
  if (click) {
    storyStopped = false;
    if (item != kItemStart) returnScene = kSceneTitle;
    currentScene = kItemScene[item];
    run.shown[item] = titleItemImages[item][1];
    if (!fullScreen) GamePrint("%s", kClickText[item]);
  } else {
    run.shown[item] = titleItemImages[item][2];
    if (!fullScreen && run.focus != item) GamePrint("%s", kHoverText[item]);
  }
  run.focus = item;
}

void DrawTitle(const TitleRun& run) {
  DrawGraphStretched(0, 0, ScaleToX(1920), ScaleToY(1080), titleBackground, 1);
  DrawGraphStretched(ScaleToX(1038), ScaleToY(98), ScaleToX(1752), ScaleToY(448), run.logo, 1);
}

void DrawTitleItems(const TitleRun& run) {
  for (int i = 0; i < kItemsShown; ++i) {
    const GraphHandle image = i == kItemGift ? titleItemImages[i][0] : run.shown[i];
    DrawGraphStretched(ScaleToX(1178), ScaleToY(497 + 115 * i), ScaleToX(1818),
                       ScaleToY(557 + 115 * i), image, 1);
  }
  if (customCursorOn && !run.systemCursorShown) {
    DrawGraphStretched(run.mouseX, run.mouseY, static_cast<int>(run.mouseX + 57 * scaleX),
                       static_cast<int>(run.mouseY + 57 * scaleY), cursorImage, 1);
  }
}

// Exit, Esc or a closed window: the program ends here.
Scene EndFromTitle() {
  PlaySoundHandle(clickSound, 1, 1);
  WaitMilliseconds(1000);
  FreeConsole();
  ReleaseMutex(singleInstanceMutex);
  CloseHandle(singleInstanceMutex);
  singleInstanceMutex = nullptr;
  EndLibrary();
  return kSceneQuit;
}

Scene LeaveTitle(TitleRun& run) {
  // Start and the resume run the story afresh: a choice left shown when the
  // story was left is not pending (a resume that replays it asks it again),
  // and the speaker, the remembered background and the music of the story
  // left (its fade included) do not go on in it: the resume's replayed lines
  // set again what they hold, from the script's start.
  if (currentScene == kSceneStory) {
    CancelChoice();
    StartInterpreterAfresh();
    ForgetStoryMusic();
  }
  bool resumed = false;
  if (storyStopped) {
    resumed = ResumeStory();
    storyStopped = false;
  }
  lastInputTime = GetMillisecondCounter();
  inputLock = true;
  DeleteKitHandle(titleBackground, 0);
  titleBackground = 0;
  DeleteKitHandle(run.logo, 0);
  PlaySoundHandle(clickSound, 1, 1);
  WaitMilliseconds(500);
  StopSoundHandle(titleBgm);
  DeleteKitHandle(titleBgm, 0);
  titleBgm = 0;
  SetMouseCursorVisible(customCursorOn ? 0 : 1);
  SetBlendMode(0, 0);
  // A resume goes on with the script it replayed; otherwise the story starts.
  if (currentScene == kSceneStory && !resumed) {
    LoadScript("./script/maf.rvk5", &scriptState);
  }
  return currentScene;
}

}  // namespace

Scene RunTitleScene() {
  TitleRun run;
  EnterTitle(run);
  currentScene = kSceneTitle;

  while (currentScene == kSceneTitle) {
    if (PumpWindowMessages() != 0 || EscapeActs(keyStates)) break;
    const bool atWasDown = KeyDown(kit::kKeyAt);
    GetAllKeyStates(keyStates);
    // A press that begins while the lock holds is handled once it opens.
    if (!KeyDown(kit::kKeyAt)) {
      run.atPressed = false;
    } else if (!atWasDown) {
      run.atPressed = true;
    }

    if (!fullScreen && customCursorOn) {
      const bool above = run.mouseY < 0;
      if (above != run.systemCursorShown) {
        run.systemCursorShown = above;
        SetMouseCursorVisible(above ? 1 : 0);
      }
    }

    if (inputLock) {
      if (!KeyDown(kit::kKeyEnter) && (GetMouseButtons() & 1) == 0) {
        inputLock = false;
        GamePrint("ロックを解除したよ");
      }
    } else {
      HandleTitleKeys(run);
    }

    DrawTitle(run);
    HandleTitleMouse(run);
    DrawTitleItems(run);

    Sleep(40);
    CallFlipScreen();
    if (!screenshotIdle) {
      TakeScreenshot();
      screenshotIdle = true;
    }
    if (run.focus < kItemsShown) run.shown[run.focus] = titleItemImages[run.focus][0];
  }

  if (currentScene == kSceneTitle || currentScene == kSceneTitleExit) return EndFromTitle();
  return LeaveTitle(run);
}

void LoadTitleImages() {
  for (int i = 0; i < 10; ++i) {
    for (int state = 0; state < 3; ++state) {
      titleItemImages[i][state] = LoadGraphFile(kItemImageFiles[i][state], 0);
    }
  }
  SetBlendMode(0, 0);
  SetDrawBrightness(255, 255, 255);
}

void DeleteTitleItemImages() {
  for (auto& item : titleItemImages) {
    for (GraphHandle& image : item) {
      DeleteKitHandle(image, 0);
      image = 0;
    }
  }
}
