// Movie graphs (movie.cpp): what the kit's white-box tests reach.
#pragma once

namespace kit {

// Test support: the movie decoding worker pauses this many wall-clock
// milliseconds before each sound packet it decodes (0, the default: never),
// standing in for a machine too busy to keep the worker ahead.
void SetMovieWorkerPauseForTest(int milliseconds);

}  // namespace kit
