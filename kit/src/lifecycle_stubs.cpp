// Temporary empty start/end steps. Each part of the kit removes its stub from
// this file when it implements the real step in its own source.
#include "lifecycle.h"
#include "surface.h"

namespace kit {
}  // namespace kit
