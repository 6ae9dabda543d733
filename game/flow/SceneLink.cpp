/*
 * Forwards the given build index to the runtime unchanged, so the number bound to a button must
 * follow the values in Scene.
 */
#include "game/flow/SceneLink.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& SceneLink::Info() {
    static const ClassInfo info = ClassBuilder<SceneLink>("SceneLink").method("Open", &SceneLink::Open).build();
    return info;
}

void SceneLink::Open(int buildIndex) { Rt().LoadScene(buildIndex); }

} // namespace cp
