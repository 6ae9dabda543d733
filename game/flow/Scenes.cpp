/*
 * Turns a scene's name into the build index the runtime loads.
 */
#include "game/flow/Scenes.h"

#include "platform/Runtime.h"

namespace cp {

void LoadScene(Scene s) { Rt().LoadScene(static_cast<int>(s)); }

} // namespace cp
