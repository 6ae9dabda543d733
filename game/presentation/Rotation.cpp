/*
 * Tilts the object by 5 degrees, then starts one long linear clockwise turn about z.
 */
#include "game/presentation/Rotation.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kTilt = 5;        // degrees, before the spin
constexpr float kTarget = -15000; // degrees
constexpr float kSpeed = 20;      // degrees per second
} // namespace

const ClassInfo& Rotation::Info() {
    static const ClassInfo info = ClassBuilder<Rotation>("Rotation").build();
    return info;
}

void Rotation::Start() {
    // The tilt adds to the object's present rotation and comes before the tween, so that the spin
    // sets out from the tilted pose.
    transform().Rotate({0, 0, kTilt}, Space::Self);
    TweenSpec spec;
    spec.kind = TweenKind::Rotate;
    spec.space = TweenSpace::World;
    spec.to = {0, 0, kTarget};
    spec.bySpeed = true;
    spec.speed = kSpeed;
    spec.ease = Ease::Linear;
    // No loop type is set, unlike in LoopRotate, so the spec's default applies.
    Rt().tweens().Start(object(), spec);
}

} // namespace cp
