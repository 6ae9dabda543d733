/*
 * Tilts the object once and then swings it through a ping-pong tween. IdleHint also takes this
 * component as the mark of a button to press.
 */
#include "game/presentation/effects/ButtonEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kSwing = 5;        // degrees each side
constexpr float kSwingSpeed = 45;  // degrees per second
} // namespace

const ClassInfo& ButtonEffect::Info() {
    static const ClassInfo info = ClassBuilder<ButtonEffect>("ButtonEffect").build();
    return info;
}

void ButtonEffect::Start() {
    transform().Rotate({0, 0, kSwing}, Space::Self);
    // The tilt was relative but this target is absolute: from 0 degrees, the swing covers 10
    // degrees in about 0.22 seconds.
    StartTween(object(), TweenSpec::Rotate(-kSwing).In(TweenSpace::World).AtSpeed(kSwingSpeed).Looping(LoopType::PingPong));
}

} // namespace cp
