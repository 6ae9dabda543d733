/*
 * A press stores how far the pointer's angle is ahead of the object's, and each drag frame takes
 * that difference off the new pointer angle to get the rotation. Both steps measure through
 * PointerAngle and do nothing when it fails.
 */
#include "game/presentation/effects/RotateAxix.h"

#include <cmath>

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& RotateAxix::Info() {
    static const ClassInfo info = ClassBuilder<RotateAxix>("RotateAxix").build();
    return info;
}

bool RotateAxix::PointerAngle(const PointerEvent& e, float& degrees) const {
    Camera* cam = Rt().mainCamera();
    if (!cam) {
        LogWarning("RotateAxix: the scene has no main camera; \"" + name() + "\" does not turn");
        return false;
    }
    Vec3 c = cam->WorldToScreenPoint(transform().position());
    Vec2 d = e.pixel - Vec2{c.x, c.y};
    degrees = std::atan2(d.y, d.x) * kRadToDeg;
    return true;
}

void RotateAxix::OnPointerDown(const PointerEvent& e) {
    Log("123");
    float pointer;
    if (!PointerAngle(e, pointer)) return;
    Vec3 r = transform().right();
    // Pressed at 90 degrees with the object at 30, this stores 60; a drag to 120 then sets 60.
    baseAngle = pointer - std::atan2(r.y, r.x) * kRadToDeg;
}

void RotateAxix::OnPointerDrag(const PointerEvent& e) {
    float pointer;
    if (!PointerAngle(e, pointer)) return;
    transform().SetRotation(Quat::AngleAxis(pointer - baseAngle, {0, 0, 1}));
}

} // namespace cp
