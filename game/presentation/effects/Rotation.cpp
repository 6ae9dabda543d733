/*
 * Tilts the object a little and then starts a single tween on it; the component does nothing after
 * Start.
 */
#include "game/presentation/effects/Rotation.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kTilt = 5;        // degrees, before the spin
constexpr float kTarget = -15000; // degrees
// About 15000 degrees at 20 a second take roughly 750 seconds.
constexpr float kSpeed = 20;      // degrees per second
} // namespace

const ClassInfo& Rotation::Info() {
    static const ClassInfo info = ClassBuilder<Rotation>("Rotation").build();
    return info;
}

void Rotation::Start() {
    transform().Rotate({0, 0, kTilt}, Space::Self);
    StartTween(object(), TweenSpec::Rotate(kTarget).In(TweenSpace::World).AtSpeed(kSpeed));
}

} // namespace cp
