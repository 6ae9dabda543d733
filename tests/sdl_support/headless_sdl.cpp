// These tests run without a display or a sound card: SDL's off-screen video and dummy audio
// drivers stand in, unless the caller chose others.
#include <cstdlib>

namespace {
struct HeadlessSdl {
    HeadlessSdl() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} const kHeadlessSdl;
} // namespace
