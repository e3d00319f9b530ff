// The route selection.
#include "route_select.h"

#include <cstring>

#include "choices.h"
#include "kit/kit.h"
#include "kit/winapi.h"
#include "main_loop.h"
#include "message_window.h"
#include "save_load_screen.h"
#include "screenshot.h"
#include "script.h"
#include "settings.h"
#include "sjis_text.h"
#include "sound.h"
#include "startup.h"
#include "story_input.h"
#include "text.h"
#include "title.h"
#include "window_buttons.h"

// Indexed by the row RowUnderPointer returns; row 5, with "NULL", goes back to the title. The
// answers are filled in by RouteAnswers.
RouteEntry routeTable[8] = {
    {"", "./script/usa.rvk5", 1},
    {"", "./script/wav.rvk5", 4},
    {"", "./script/maf.rvk5", 3},
    {"", "./script/bst.rvk5", 2},
    {"", "./script/gpv.rvk5", 5},
    {"", "NULL", 0},
    {"", "./script/mim.rvk5", 6},
    {"", "./script/nez.rvk5", 7},
};

namespace {
// The answers are Shift-JIS constants; they are copied in at static initialisation.
struct RouteAnswers {
  // Runs at static initialisation through routeAnswers, which is defined after routeTable in this
  // file and so starts later.
  RouteAnswers() {
    const char* answers[8] = {kSjisRouteAnswer0, kSjisRouteAnswer1, kSjisRouteAnswer2,
                              kSjisRouteAnswer3, kSjisRouteAnswer4, kSjisRouteAnswer5,
                              kSjisRouteAnswer6, kSjisRouteAnswer7};
    for (int i = 0; i < 8; ++i) {
      int n = 0;
      // Stopping at 127 bytes leaves room in the 128-byte answer for the NUL.
      while (answers[i][n] != '\0' && n < 127) {
        routeTable[i].answer[n] = answers[i][n];
        ++n;
      }
      routeTable[i].answer[n] = '\0';
    }
  }
} routeAnswers;
}  // namespace

namespace {

constexpr int kNoRow = -1;
constexpr int kBackToTitleRow = 5;

// The row under the pointer (0..3 and 5 are laid out), kNoRow for none.
int RowUnderPointer(int x, int y) {
  // Three bands 100 high start at y 330+130b. Bands 0 and 1 give rows 0..3, left then right; band
  // 2 has only its right column, row 5, so 4 is never returned. Example: base y 480 lies in band 1
  // and base x 300 in the left column, giving row 2.
  for (int b = 0; b < 3; ++b) {
    if (y < ScaleToY(330 + 130 * b) || y > ScaleToY(430 + 130 * b)) continue;
    if (b < 2 && x >= ScaleToX(155) && x <= ScaleToX(805)) return 2 * b;
    if (x >= ScaleToX(960) && x <= ScaleToX(1610)) return 2 * b + 1;
  }
  return kNoRow;
}

// This needs the button ids from kButtonSave to kButtonReturn to be consecutive.
void ShowAllWindowButtons(int state) {
  for (int button = kButtonSave; button <= kButtonReturn; ++button) ShowWindowButton(button, state);
}

}  // namespace

void RunRouteSelectScene() {
  int hovered = kNoRow;
  int entryTime = GetMillisecondCounter();
  bool waitingForSound = true;
  bool playSound = false;
  bool systemShown = false;

  // Any earlier click sound is replaced; this one stays loaded after the screen and is played on
  // leaving.
  if (clickSound != 0) DeleteKitHandle(clickSound, 0);
  clickSound = LoadSoundFile("./decided01.ogg", 3, -1);
  const SoundHandle questionSound = LoadSoundFile(kSjisRouteSelectSoundPath, 3, -1);
  const GraphHandle background = LoadGraphFile("./01/rootSelect.png", 0);
  SetSoundHandleVolume(PlayedVolume(seVolume), questionSound);
  skipping = false;
  autoMode = false;
  LoadChoiceImages();
  LoadMessageWindowImages();
  // Viewpoint 1 picks the second image set. Index 0 is used at rest, 1 when pressed and 2 under
  // the pointer.
  const GraphHandle* const rowImages = choiceImages[viewpoint == 1 ? 1 : 0];
  GraphHandle shown[8];
  for (GraphHandle& image : shown) image = rowImages[0];
  SetMouseCursorVisible(customCursorOn ? 0 : 1);

  // With typeCharIndex at the line's length, the typewriter starts at the end, so the question
  // appears whole.
  CopyBounded(windowLines[0], kSjisRouteQuestion);
  windowLines[1][0] = '\0';
  windowLines[2][0] = '\0';
  CopyBounded(windowName, "mess");
  rubyShown = rubyFlag;
  lastLineIndex = 0;
  lastLineLength = static_cast<int>(std::strlen(windowLines[0]));
  typeLineIndex = 0;
  typeCharIndex = lastLineLength;
  readProgressLine = -1;
  ShowAllWindowButtons(kButtonOut);

  // A press still down from the screen before waits for its release, as on
  // the other screens.
  inputLock = true;
  int mouseX = 0, mouseY = 0;
  while (currentScene == kSceneRouteSelect) {
    // keyStates comes from the previous frame. The quit path returns at once and skips the cleanup
    // at the end.
    if (PumpWindowMessages() != 0 || keyStates[kit::kKeyEscape] == 1) {
      currentScene = kSceneQuit;
      return;
    }
    const int now = GetMillisecondCounter();
    // After 400 ms a flag is raised, and the sound plays on the frame after that, once only.
    if (playSound) {
      PlaySoundHandle(questionSound, 1, 1);
      playSound = false;
    } else if (waitingForSound && now - entryTime > 400) {
      playSound = true;
      waitingForSound = false;
    }
    ClearDrawTarget(0);
    GetAllKeyStates(keyStates);
    GetMousePosition(&mouseX, &mouseY);
    UpdateScreenSystemCursor(mouseY, &systemShown);

    const bool left = (GetMouseButtons() & 1) != 0;
    const bool enter = keyStates[kit::kKeyEnter] != 0;
    if (inputLock) {
      // The lock also stays while the window is windowed and inactive.
      if (!enter && !left && !IsWindowedAndInactive()) {
        inputLock = false;
        GamePrint("ロックを解除したよ\n");
      }
    } else {
      GetMouseWheelTurns(1);
      if (!IsWindowedAndInactive()) {
        const bool shift = keyStates[kit::kKeyLeftShift] != 0 || keyStates[kit::kKeyRightShift] != 0;
        // Shift+S asks for a screenshot at most once per 350 ms; the picture is taken after the
        // frame is flipped.
        if (shift && keyStates[kit::kKeyS] != 0) {
          if (screenshotIdle && now - screenshotKeyTime > 350) {
            screenshotIdle = false;
            screenshotKeyTime = now;
          }
        } else {
          screenshotIdle = true;
        }
      }
    }

    if (const int row = RowUnderPointer(mouseX, mouseY); row != kNoRow) {
      // hovered keeps the last row even after the pointer leaves; it decides which script loads at
      // the end.
      if (hovered != row) {
        if (row == kBackToTitleRow)
          GamePrint("スタート画面に戻るの？\n");
        else
          GamePrint("読み込むスクリプトファイルは%sの予定だよ\n", SjisForPrint(routeTable[row].scriptPath));
        hovered = row;
      }
      // A press sets currentScene, and the loop ends after this frame is drawn.
      if ((left || enter) && !inputLock) {
        shown[row] = rowImages[1];
        storyStopped = false;
        currentScene = row == kBackToTitleRow ? kSceneTitle : kSceneStory;
      } else {
        shown[row] = rowImages[2];
      }
    } else if ((left || enter) && !inputLock) {
      // A row acts only on a press that begins on it: a press where no row
      // is holds the input until it is let go.
      inputLock = true;
    }

    DrawGraphStretched(0, 0, ScaleToX(1920), ScaleToY(1080), background, 1);
    for (int b = 0; b < 3; ++b) {
      const int y1 = 330 + 130 * b, y2 = 430 + 130 * b, textY = 352 + 130 * b;
      // Band 2 starts at column 1, so only row 5 is drawn there; each answer sits 80 right of and
      // 22 below its tile's corner.
      for (int column = (b < 2 ? 0 : 1); column < 2; ++column) {
        const int row = 2 * b + column;
        const int x1 = column == 0 ? 155 : 960, x2 = column == 0 ? 805 : 1610;
        const int textX = column == 0 ? 235 : 1040;
        DrawGraphStretched(ScaleToX(x1), ScaleToY(y1), ScaleToX(x2), ScaleToY(y2), shown[row], 1);
        DrawScaledStringWithFont(ScaleToX(textX), ScaleToY(textY), TextScaleX(), TextScaleY(),
                                 routeTable[row].answer, routeWhiteColour, messageEdgeFont, 0, 0);
      }
    }
    DrawMessageWindow();
    if (!systemShown) DrawScreenCursor(mouseX, mouseY);
    Sleep(40);
    CallFlipScreen();
    if (!screenshotIdle) {
      TakeScreenshot();
      screenshotIdle = true;
    }
    // Putting the rest image back after the flip makes hover and press images last one frame
    // unless set again.
    if (hovered != kNoRow) shown[hovered] = rowImages[0];
  }

  // Going back to the title empties the window; a story row loads the script of the hovered row.
  if (currentScene == kSceneTitle) {
    ClearMessageWindow();
  } else if (hovered >= 0 && hovered < kBackToTitleRow) {
    LoadScript(routeTable[hovered].scriptPath, &scriptState);
  }
  DeleteKitHandle(questionSound, 0);
  // Called again so that the message, which every call empties, is cleared before the next screen.
  LoadMessageWindowImages();
  skipping = false;
  ShowAllWindowButtons(kButtonOff);
  lastInputTime = GetMillisecondCounter();
  // The lock keeps the choosing press from reaching the next screen, and the click sound plays
  // during the 500 ms wait.
  inputLock = true;
  PlaySoundHandle(clickSound, 1, 1);
  WaitMilliseconds(500);
  DeleteKitHandle(background, 0);
  SetMouseCursorVisible(customCursorOn ? 0 : 1);
}
