#pragma once
// Shared by the benchmarks: no display and no sound device needed, quiet logs.
#include <cstdlib>

#include "platform/Log.h"

namespace cp::bench {

// An X server (Xvfb) is used when DISPLAY is set and SDL_VIDEODRIVER is not; otherwise SDL's
// off-screen driver.
inline void HeadlessEnvironment() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetLogEcho(false);
}

} // namespace cp::bench
