#pragma once
// The hint arrow's bob, shared by its two directions: from where the arrow is, `step` away and
// back in the plane z = 0, half a second each way, for as long as the object's tweens run.
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {

constexpr float kArrowBob = 0.2f;     // world units
constexpr float kArrowBobTime = 0.5f; // seconds each way

inline void StartArrowBob(SceneObject& arrow, Vec2 step) {
    Vec3 p = arrow.transform().position();
    StartTween(arrow, TweenSpec::Move({p.x + step.x, p.y + step.y, 0}, kAxisX | kAxisY | kAxisZ)
                                   .In(TweenSpace::World)
                                   .Over(kArrowBobTime)
                                   .Eased(Ease::EaseOutSine)
                                   .Looping(LoopType::PingPong));
}

} // namespace cp
