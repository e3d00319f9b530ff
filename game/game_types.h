// Basic types shared by the whole game.
#pragma once

// The value the scene loop dispatches on (values in main_loop.h).
using Scene = int;
// Handles issued by the kit; -1 means failure, 0 means "none held".
using GraphHandle = int;
using SoundHandle = int;
using FontHandle = int;
// A colour made by the kit's GetColorValue.
using ColourValue = unsigned int;
