// The scene loop: scene values, one frame, the guarded script step and the
// return to the title.
#pragma once

#include <stdexcept>

#include "game_types.h"

struct ScriptState;

// Scene values.
inline constexpr Scene kSceneTitle = 0;
inline constexpr Scene kSceneStory = 1;
inline constexpr Scene kSceneBacklog = 2;
inline constexpr Scene kSceneRouteSelect = 3;
inline constexpr Scene kSceneSave = 4;
inline constexpr Scene kSceneLoad = 5;
inline constexpr Scene kSceneConfig = 6;
inline constexpr Scene kSceneGallery = 7;
inline constexpr Scene kSceneMusicRoom = 9;
inline constexpr Scene kSceneEndingMovie = 11;
inline constexpr Scene kSceneOpeningMovie = 12;
inline constexpr Scene kSceneTitleExit = 20;   // only inside the title's own loop
inline constexpr Scene kSceneQuit = 9999;

extern Scene currentScene;     // 0: the first frame opens the title
extern Scene returnScene;      // screen the load, settings, gallery and music room return to
extern GraphHandle movieHandle;   // the opening or ending movie
extern bool storyStopped;      // the story runs no line (left for the title)
extern bool scriptWait;        // the story pauses for an effect or the chime
// A press may end the movie shown: the left button and Enter have both been
// seen up since it began, so the press that led into it does not count.
extern bool movieInputArmed;
// Esc was down as a screen with a loop of its own (save, load, settings,
// gallery, music room, route selection) gave way to the next: the press that
// closed it must not act again there, so Esc counts only once released.
extern bool escapeHeldOver;
// Whether Esc, as `keys` hold it, acts: not while an Esc held over from the
// screen before is still down (read live as well, since `keys` may have been
// filled before the screen gave way).
bool EscapeActs(const char* keys);

// What holds the story through scriptWait. An effect that makes the story
// wait for it holds it under its own name, and its end releases only that:
// scriptWait clears once nothing holds the story any more. While scriptWait
// is clear nothing holds it, so a reset that clears scriptWait drops every
// hold.
enum StoryHold : unsigned {
  kHoldChime = 1u << 0,             // "@@chaim" with "wait"
  kHoldCockpitStartUp = 1u << 1,
  kHoldZoomWindow = 1u << 2,        // the zoom window opening on a captured region
  kHoldCommWindow = 1u << 3,        // nothing holds it: its opening ends no other wait
  kHoldShooting = 1u << 4,
  kHoldBlood = 1u << 5,
  kHoldTimePassed = 1u << 6,
  kHoldBlink = 1u << 7,
  kHoldFall = 1u << 8,              // a fall and the quake that follows it
};
extern unsigned storyHolds;    // the StoryHold values holding the story
// Sets scriptWait, held by `holds`.
void HoldStory(unsigned holds);
// Ends the hold of `holds`; scriptWait clears once nothing holds the story.
void ReleaseStory(unsigned holds);
// Whether scriptWait is set and one of `holds` holds it.
bool IsStoryHeldBy(unsigned holds);

// Thrown by game code when a script line cannot go on. The script step
// catches every exception (this one or any other) the same way: the line is
// appended to "errors.txt" and the program ends with 0.
struct ScriptLineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What one frame of the loop asks of WinMain.
enum FrameOutcome : int {
  kFrameContinue = 0,
  kFrameEndProgram = 1,   // Esc, closed window or quit scene: EndProgram() then return 0
  kFrameReturnNow = 2,    // already ended (title's Exit, a throwing script line): return 0
};

// The loop that WinMain enters after start-up; returns WinMain's result.
int RunSceneLoop();
// One frame: pump, dispatch on currentScene, draw, sleep, flip, capture.
int RunSceneFrame();
// Dispatch of one frame only (step 3 of the frame), for tests and benchmarks.
int DispatchScene();
// Draws the game screen for the scene in force (step 4 of the frame).
void DrawGameScreen();

// The script step with its exception guard: runs line currentLine of
// scriptState through scriptLineExecutor and adds 1 to currentLine. Runs
// nothing while currentLine is outside 0 .. lineCount - 1. Returns false when
// the line threw: errors.txt was appended, the program was ended
// (EndProgram) and the caller must return to WinMain at once.
bool RunScriptStep();
// Executes one line; ExecuteScriptLine unless a test replaces it.
extern int (*scriptLineExecutor)(const char* line, ScriptState* state);
// True once a throwing script line ended the program.
extern bool endedByScriptError;
// Appends the line and a line break to "errors.txt" (nothing when it cannot be opened).
void AppendErrorLine(const char* line);

// ReleaseMutex, CloseHandle, FreeConsole, EndLibrary.
void EndProgram();
// Resets the story state and sets the title scene.
void ReturnToTitle();
// Puts the loop's globals back to their initial values (ResetGameState calls
// it); scriptLineExecutor keeps what a test set.
void ResetMainLoopState();
