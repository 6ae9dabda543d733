/*
 * Sends the object down first and back up through the shared bob, by way of the negative y step.
 */
#include "game/presentation/effects/DownArrowEffect.h"

#include "game/presentation/effects/ArrowBob.h"
#include "platform/ClassBuilder.h"

namespace cp {

const ClassInfo& DownArrowEffect::Info() {
    static const ClassInfo info = ClassBuilder<DownArrowEffect>("DownArrowEffect").build();
    return info;
}

void DownArrowEffect::Start() { StartArrowBob(object(), {0, -kArrowBob}); }

} // namespace cp
