// Start and end steps that InitLibrary / EndLibrary run in each part of the kit.
#pragma once

namespace kit {

// Content layer: archive layer set-up, default file table, start directory
// (start) and return to the start directory, archive layer end (end).
void StartFileLayer();
void EndFileLayer();

// Drawing: makes the back screen of the screen mode's size; drops every graph.
void StartGraphics(int width, int height);
void EndGraphics();

// Text: drops every font and the glyph caches.
void EndFonts();

// Sound and movies: opens the audio device (dummy driver when headless); stops
// and drops every sound and movie.
bool StartAudio();
void EndAudio();

}  // namespace kit
