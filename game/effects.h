// Background transition, screen effects and the CG overlay.
#pragma once

#include "game_types.h"

// overlayEffect codes.
enum OverlayEffect : int {
  kEffectNone = 0,
  kEffectPast = 1,
  kEffectCockpitBoot = 2,
  kEffectTimePassed = 4,
  kEffectBlood = 5,
  kEffectRunLines = 6,
  kEffectShooting = 7,
  kEffectBlue = 8,
};

extern int overlayEffect;
extern bool pastFlag;            // saved as t_effect past
extern bool blueFlag;            // saved as t_effect blue
extern bool runFlag;             // saved as t_effect dash

// Background transition.
extern int transitionMode;       // [1] 1 none, 0 still, 2 left, 3 right, 4 up, 5 down
extern GraphHandle transitionPicture;
extern GraphHandle transitionCover;   // [-1] "./back/black.jpg"
extern char transitionName[52];
extern double transitionFrames;
extern int transitionFrame;
extern double transitionOffsetX, transitionOffsetY;
extern int transitionStartTime;
extern bool transitionDone;

// Time-passed wipe.
extern bool timePassedOn;
extern char timePassedName[200]; // background file or "null"
extern int timePassedPhase;      // 0 sweep in, 1 sweep out
extern double timePassedSweep;   // percent
extern double timePassedStart;   // percent
extern GraphHandle timePassedCircle;

// Blood and flash (the flash values are shared with the shooting sequence).
extern int flashAlpha;
extern int flashStep;            // [10]
extern int bloodImageAlpha;      // [255]
extern ColourValue bloodColour;  // (136, 0, 0), made at static initialisation

// Running lines.
extern int runFrame;             // 0/1
extern int runSwitchTime;        // ms

// Filter pictures, loaded once by LoadStageImages.
extern GraphHandle pastFilterImage;     // "./back/past.jpg"
extern GraphHandle runLinesImages[2];   // "./back/lines_center.png", "./back/lines_center2.png"
extern GraphHandle bloodImage;          // "./back/blood.png"
extern GraphHandle blueFilterImage;     // "./back/blue.png"

// One of the two CG layers.
struct CgLayer {
  int alpha;             // 0..255
  int mode;              // 0 idle, 1 fading in or shown, 2 fading out
  GraphHandle picture;
  char name[200];
};
extern CgLayer cgLayers[2];
extern int cgCurrentLayer;       // the layer with the newest picture
extern bool cgOverlayOn;

// Starts a transition; duration counts tenths of a second. A duration that
// gives less than one frame uncovers the picture at once.
void StartAttackEffect(const char* file, int mode, int duration);
// StartAttackEffect("", 1, 0): black cover, no picture, not drawn.
void ResetBackgroundTransition();
void DrawBackgroundTransition();
// Starts the clock wipe; "null" (or any prefix of it) means no new background.
void StartTimePassedEffect(const char* file);
// The story waits for an effect that holds it until the effect ends; the
// quick return's replay runs its lines without frames in between. Before
// each replayed line, this plays every effect that holds the story to its end
// at once (its end state applied, nothing of it left to play), as the story
// would have waited for it before running the line: the cockpit start-up,
// the zoom window opening, a shooting, blood, a time-passed wipe, a blink
// and a fall. No hold is left behind.
void FinishHeldEffects();
// blueFlag, armourHudOn, pastFlag or runFlag.
bool IsScreenFilterActive();
// One frame of every screen effect, the shooting flash and the cockpit.
void DrawOverlayEffects();
// "stop", "del" or a picture path (cross-fade onto the other layer).
void ControlCgOverlay(const char* arg);
void DrawCgOverlay();
// Both layers: state values 0, pictures deleted when above 0, names emptied;
// cgOverlayOn cleared.
void ClearCgLayers();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetEffectsState();
