// The save screen (scene 4) and the load screen (scene 5).
#pragma once

#include <cstddef>

#include "game_types.h"

// A save slot as the game holds it. The first four fields are laid out as
// the first 2078 bytes of the resume file (see load_game.h).
struct SaveRecord {
  int line;                 // script line of the save; 0 = no save
  char scriptName[2000];    // route script path (Shift-JIS)
  char name[21];            // speaker; "mess" = narration
  char message[53];         // first message line as listed
  char Screen[300];         // thumbnail path
  int month;                // stored 0
  int day;                  // stored 0
  char savedYmd[300];       // save date text; "null" is not drawn
  char numberText[12];      // "%03d" slot number
};
static_assert(offsetof(SaveRecord, scriptName) == 4);
static_assert(offsetof(SaveRecord, name) == 2004);
static_assert(offsetof(SaveRecord, message) == 2025);
static_assert(offsetof(SaveRecord, Screen) == 2078);

extern SaveRecord slotPage[10];      // place i + 1 of the shown page
extern SaveRecord resumeRecord;
// Empties the resume record's line, texts and date, as a resume leaves it.
void EmptyResumeRecord();

// Screen state.
extern int slotPageNumber;           // 1..10
extern bool slotHasData[10];
extern GraphHandle slotThumbnail[10];
extern GraphHandle saveLoadBackground;
extern GraphHandle slotBarImages[3];          // off, on, over
extern GraphHandle slotBarShown[10];
extern GraphHandle pageButtonImages[10][3];   // off, on, over
extern GraphHandle pageButtonShown[10];
extern GraphHandle exitButtonImages[3];       // shared with the settings screen
extern GraphHandle exitButtonShown;
extern GraphHandle noDataImage;
extern bool loadChosen;
extern int loadTarget;               // slot - 1 (0..99); 200 = none

// Screen input shared with the settings screen.
extern int hoveredControl;           // 1..10 places, 11..20 page buttons, 21 exit, 0 none
extern bool hoverResetPending;
extern int screenMouseX, screenMouseY;
extern char screenKeys[256];

void RunSaveScreen();
// The next scene: 1 with loadTarget set when a slot was chosen, else the
// returnScene of the entry with loadTarget 200.
Scene RunLoadScreen();
// Fills slotPage, slotHasData and slotThumbnail from t_save (pageIndex 0..9).
void LoadSaveSlotPage(int pageIndex);
// Row callback of LoadSaveSlotPage; context is slotPage.
int StoreSaveSlotRow(void* context, int columnCount, char** values, char** names);
void LoadSaveLoadScreenImages();
// Loads a slot's thumbnail: a picture of the screen at a save. One larger
// than any screen the game saves is refused before it is decoded (-1: the
// place shows the no-picture image).
GraphHandle LoadSlotThumbnail(const char* path);
void DrawSaveSlotList();
void HandleSaveScreenInput();
void HandleLoadScreenInput();
void UpdateSaveLoadHover();
void ReleaseSaveLoadScreenImages();

// Frame pieces shared by the modal screens (save, load, settings, route
// selection, music room, gallery).
// In a window with the custom cursor: shows the system cursor while the
// pointer is above the client area (y < 0) and hides it when it comes back;
// *shown tracks whether this screen showed it.
void UpdateScreenSystemCursor(int mouseY, bool* shown);
// The custom cursor from the pointer to the pointer plus 57 base units.
void DrawScreenCursor(int mouseX, int mouseY);
// Whether the pointer lies in a rectangle of the 1920 x 1080 layout, each
// bound scaled and truncated, bounds included.
bool PointerInBaseRect(int mouseX, int mouseY, int x1, int y1, int x2, int y2);
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetSaveLoadScreenState();
