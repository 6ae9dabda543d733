/*
 * Start hands the object to the arrow bob with an offset along x alone; there is no per-frame work
 * here.
 */
#include "game/presentation/effects/LeftArrowEffect.h"

#include "game/presentation/effects/ArrowBob.h"
#include "platform/ClassBuilder.h"

namespace cp {

const ClassInfo& LeftArrowEffect::Info() {
    static const ClassInfo info = ClassBuilder<LeftArrowEffect>("LeftArrowEffect").build();
    return info;
}

void LeftArrowEffect::Start() { StartArrowBob(object(), {kArrowBob, 0}); }

} // namespace cp
