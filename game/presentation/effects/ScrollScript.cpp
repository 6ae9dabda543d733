/*
 * Each frame moves the object by speed times direction times the frame's duration, so the pace
 * does not depend on the frame rate.
 */
#include "game/presentation/effects/ScrollScript.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& ScrollScript::Info() {
    static const ClassInfo info = ClassBuilder<ScrollScript>("ScrollScript")
                                      .field("speed", &ScrollScript::speed)
                                      .field("direction", &ScrollScript::direction)
                                      .build();
    return info;
}

void ScrollScript::Update() {
    // The defaults give 3 * -1 = -3 units per second along x.
    Vec3 step{speed.x * direction.x, speed.y * direction.y, 0};
    transform().Translate(step * Rt().deltaTime(), Space::Self);
}

} // namespace cp
