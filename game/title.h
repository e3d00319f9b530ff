// The title screen (scene 0).
#pragma once

#include "game_types.h"

// Off, on and over image of each item: 0 start, 1 load, 2 opt, 3 gift,
// 4 exit, 5..9 the second page (loaded, never drawn).
extern GraphHandle titleItemImages[10][3];
extern SoundHandle titleBgm;         // "./bgm/Menu.mp3"
extern SoundHandle clickSound;       // decision sound, shared with the route selection
extern GraphHandle titleBackground;  // "./01/01_bg.jpg"

// Runs the title loop; 1, 5, 6, 0 (script missing) or 9999 (after ending the kit).
Scene RunTitleScene();
void LoadTitleImages();
// Deletes the 30 item images (the main loop, after the title returns).
void DeleteTitleItemImages();
// Puts this area's globals back to their initial values, for another run of
// WinMain inside one process (ResetGameState calls it).
void ResetTitleState();
