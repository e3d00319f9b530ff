// Test-mode access to the kit's mixed sound output.
//
// In test mode no audio device is opened: the mixer advances with the virtual
// clock (kit::test::AdvanceClock) whenever a sound or movie call looks at a
// play state, or when a test pulls output here. Pulled frames count as
// played, so a later clock catch-up does not mix them again. Streamed sounds
// and a movie's sound are decoded ahead before each mixing pass, so the mixed
// samples do not depend on how fast the machine is.
#pragma once

#include <cstdint>
#include <vector>

namespace kit::test {

// The mixer's output rate in frames per second.
int AudioRate();
// Mixes the next `frames` stereo frames now and returns them (left, right
// interleaved). Empty when sound is not started in test mode.
std::vector<std::int16_t> PullAudio(int frames);

}  // namespace kit::test
