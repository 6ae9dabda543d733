/*
 * Starts one endless tween that narrows the object's local x scale and widens it again; with no
 * Update of its own, the tween system does the rest.
 */
#include "game/presentation/ArrowEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kNarrowX = 0.98f;
constexpr float kSpeed = 0.1f; // scale units per second
} // namespace

const ClassInfo& ArrowEffect::Info() {
    static const ClassInfo info = ClassBuilder<ArrowEffect>("ArrowEffect").build();
    return info;
}

void ArrowEffect::Start() {
    TweenSpec spec;
    spec.kind = TweenKind::Scale;
    spec.space = TweenSpace::Local;
    // Only x is tweened, so the zeros for y and z are not applied. From a scale of 1 the way to
    // 0.98 takes 0.02 / 0.1, or 0.2 seconds.
    spec.to = {kNarrowX, 0, 0};
    spec.axes = kAxisX;
    spec.bySpeed = true;
    spec.speed = kSpeed;
    spec.ease = Ease::Linear;
    spec.loop = LoopType::PingPong;
    Rt().tweens().Start(object(), spec);
}

} // namespace cp
