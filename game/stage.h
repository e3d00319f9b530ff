// The stage: the character image registry and the 20 sprite slots.
#pragma once

#include "game_types.h"

// One registry entry (entry k-1 holds image id k).
struct CharaImageEntry {
  int id;              // 1..20; 0 = free
  GraphHandle image;   // 0 when none
  char file[200];      // path it was loaded from (Shift-JIS)
};

// One shown picture; slot n lives in spriteSlots[n-1], slot 1 is the background.
struct SpriteSlot {
  int imageId;
  int slot;            // 1..20; 0 = empty
  GraphHandle image;
  int x, y;            // 1920 x 1080 base
  int width, height;   // GetGraphDimensions
  int alpha;           // 0..255, blend alpha and brightness
  int state;           // SpriteState
};

enum SpriteState : int {
  kSpriteShown = 0,
  kSpriteAppear = 1,
  kSpriteLeave = 2,
  kSpriteQuake = 3,
  kSpriteMove = 4,
  kSpriteFaceAppear = 6,
  kSpriteFocusOut = 7,
  kSpriteFall = 8,
  kSpriteFaceChangeOut = 9,
  kSpriteBob = 10,
  kSpriteZoom = 11,
  kSpriteBlink = 12,
};

inline constexpr int kStageSlots = 20;
// Sprite positions are held within +-kStagePositionLimit on the 1920 x 1080
// base: far beyond any screen, and small enough that sizes, offsets and the
// screen scale applied to them stay inside the int range.
inline constexpr int kStagePositionLimit = 1000000;
inline int ClampStagePosition(int v) {
  return v < -kStagePositionLimit ? -kStagePositionLimit : v > kStagePositionLimit ? kStagePositionLimit : v;
}

extern CharaImageEntry charaImages[kStageSlots];
extern SpriteSlot spriteSlots[kStageSlots];
extern int spriteOrgX[kStageSlots];
extern int spriteOrgY[kStageSlots];

extern int spriteCount;
extern bool allLeave;
extern int quakeSwings;          // [2]
extern int quakeStep;            // [50]
extern int quakeCount;
extern int fallFrame;
extern double fallSpeed;
extern int blinkCount;
extern double blinkStep;
extern int blinkOffset;          // 0..540
extern int zoomFactor;           // [1]
extern int bobStep;              // [30]
extern bool stageImagesPending;  // [true]
// The picture ShowCharaImage last put into slot 1 (the background) and the
// file it was registered from. A background whose image id is registered
// again with a picture that cannot be loaded stays on screen while its
// registry entry is free; saving records it from here.
extern GraphHandle shownBackgroundImage;
extern char shownBackgroundFile[200];

// Once per process: HUD images, empty registry, filter pictures.
void LoadStageImages();
// Registers a picture for image id 1..20; 0, or -1 (load failed / id refused).
int RegisterCharaImage(int imageId, const char* file);
// Frees the first entry with that id and releases its picture once no slot
// shows it.
void UnregisterCharaImage(int imageId);
// Unregisters the image of a slot that is going (leave, face change, fall),
// unless its id carries another picture by now or a slot that stays up
// shows the same picture.
void UnregisterShownImage(const SpriteSlot& sprite);
// Shows a registered picture in slot 1..20; appearMode 1 appear, 2 face appear, 3 focus-out.
int ShowCharaImage(int imageId, int slot, int x, int y, int appearMode);
// Gives a sprite the effect state a script line asks for, as the effect it
// is in would stand after the frames that play runs between two lines: one
// still appearing (appear, face appear, focus-out) that is to stay on screen
// under another effect is shown whole first, its blur made; one on its way
// out (leave, face change out) goes on leaving. So a state that holds the
// alpha as it is (shown, zoom) does not freeze an appear part-way, or before
// its first step where no frame came between the lines (the quick return's
// replay), and a later line does not bring back a sprite that was leaving.
// A quake that begins starts its swing count again.
void SetSpriteState(SpriteSlot& sprite, int state);
// Advances every effect by one step and draws the stage.
void DrawStage();
// The part of FinishHeldEffects for the stage: an all-leave a line asked for
// done (the frame after its line does it before the next line runs), every
// falling sprite (a fall holds the story from its first frame on) gone as
// its fall leaves it, with the quake after it over, and a blink the story
// waits for.
void FinishStageEffects();

// Zeroes all 20 sprite slots; pictures that only they still showed are released.
void ClearSpriteSlots();
// The effect counters as a fresh stage has them, for a stage cleared by a
// load or the return to the title: no quake, fall or blink part-way (the
// next one plays whole), the quake and the bob moving their first way, the
// lids open, no all-leave asked, the zoom factor 1.
void ResetStageEffects();
// The sprite in slot n: entry n-1 when its slot is n, else the first entry
// whose slot is n; null for none or n outside 1..20.
SpriteSlot* FindSpriteSlot(int slot);
// The registry entry of an id: entry id-1 first, then a scan; null for none.
CharaImageEntry* FindCharaImage(int imageId);
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetStageState();
