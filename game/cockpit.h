// The cockpit overlay and the shooting sequence.
#pragma once

#include "game_types.h"

// The cockpit's one state record; saving copies it whole.
struct BattleState {
  int cutHoleX, cutHoleY;
  int cutAlpha;
  int panelReveal;
  int batteryReveal, cartridgeReveal;
  int radarReveal;
  int modeReveal;
  int alertAlpha;
  int commOpen;
  int zoomOpen;
  int frameReveal;
  // Written only by loading and kept for saving.
  int enmRot;
  int tag1, tag2, tag3, tag4, tag5;
  int enmNum;
  int zoomRect[4];               // x, y, width, height of the last captured region
  int centerReveal;              // 0..1920
  int bootTurns;                 // 0..3
  // Pictures.
  GraphHandle blendImage;        // "./back/whiteCircle2.png" (blend picture)
  GraphHandle cockpitTarget;     // draw target of window size with alpha
  GraphHandle cutInImage;        // "./06/cutIn_boot.png"
  GraphHandle battleFrameImage;
  GraphHandle messagePanelImage;
  GraphHandle armourBatteryImage;
  GraphHandle cartridgeBatteryImage;
  GraphHandle standbyShown, suppressionShown, highFShown, radarShown, ecmShown;
  GraphHandle commFrameImage;
  GraphHandle commImage;
  GraphHandle zoomFrameImage;
  GraphHandle zoomImage;
  GraphHandle alertImage;
  GraphHandle enemyRadarImage;   // loaded by loading only, drawn nowhere
  GraphHandle bootCircleImage;
  GraphHandle centerMessageImage;
  GraphHandle additiveImage;
  GraphHandle standbyOffImage, standbyOnImage;
  GraphHandle suppressionOffImage, suppressionOnImage;
  GraphHandle highFOffImage, highFOnImage;
  GraphHandle radarOffImage, radarOnImage;
  GraphHandle ecmOffImage, ecmOnImage;
  char zoomName[300];            // zoom picture file, or "pointed,x,y,w,h"
  char commName[300];            // communication picture file
  // Stage flags.
  bool bootDone, panelShown, mainMonitorReady, batteryDone, cartridgeDone, radarDone, modesDone,
      standbyDone;
  bool ecmOn, suppressionOn, highFOn, comWinOn, zoomWinOn, alertOn, radarEnemyOn;
  double bootAngle;              // radians
};

extern BattleState battleState;
extern bool armourHudOn;
extern int alertStep;            // [5]
extern bool hudImagesPending;    // [true]
extern GraphHandle blackFilterImage;   // "./back/blasckFilter.png"
extern GraphHandle cutInAltImage;      // "./06/cutIn_boot_alt.png"

// Shooting sequence.
extern int shotsLeft;
extern bool shotPaused;
extern int shotPauseStart;       // ms
extern int shotWaits[10];        // ms
extern SoundHandle shotSound;    // [-1]
extern ColourValue flashColour;
// The zoom window's region waits for the stage to be drawn before its
// picture is taken (a load, the resume's replay).
extern bool zoomPicturePending;
// The window size the cockpit's target was made for and the steps, in
// pixels, by which its counters of window pixels grow at that size (the
// hole, the battle frame, the message panel, the mode indicators). A size
// change is taken over when the cockpit is next drawn.
struct CockpitSteps {
  int width, height;
  int holeX, holeY, frame, panel, mode;
};
extern CockpitSteps cockpitSteps;

void LoadHudImages();
void SetArmourHud(int on);
void ResetHudState();
void InitHudLayout();
void OpenCommWindow(const char* file);
// Opens the zoom window on a region of the stage (base units) and takes its
// picture; while replaying, the picture is taken as ReopenZoomWindow's is.
void OpenZoomWindow(int x, int y, int width, int height);
// The zoom window on a region of a stage that is being restored (a load):
// its picture is taken by TakePendingZoomPicture.
void ReopenZoomWindow(int x, int y, int width, int height);
// The zoom window on a picture file ("@@zoomWin" with a file, a load); it
// keeps no region.
void ShowZoomPicture(const char* file);
// Takes the zoom picture of a region that waits for it, in a story frame
// whose stage has been drawn and is at rest (no sprite in an effect that
// ends by itself). Called once a frame, after the stage is drawn.
void TakePendingZoomPicture();
// count 0..10; waits holds at least count values; sound "null" for none.
void StartShootingSequence(int count, const int* waits, const char* sound);
// The cockpit step of DrawOverlayEffects (armourHudOn and viewpoint 3).
void DrawCockpit();
// The part of FinishHeldEffects for the cockpit: the start-up (the cockpit
// as its start-up leaves it), the zoom window opening and a shooting.
void FinishCockpitEffects();
// The shooting step of DrawOverlayEffects (overlayEffect 7).
void DrawShootingFlash();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetCockpitState();
