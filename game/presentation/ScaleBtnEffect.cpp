/*
 * Pulses the object's local x and y scale towards 1.1 and back without end, with an elastic
 * overshoot.
 */
#include "game/presentation/ScaleBtnEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kPulse = 1.1f;
constexpr float kPulseTime = 0.5f; // seconds each way
} // namespace

const ClassInfo& ScaleBtnEffect::Info() {
    static const ClassInfo info = ClassBuilder<ScaleBtnEffect>("ScaleBtnEffect").build();
    return info;
}

void ScaleBtnEffect::Start() {
    TweenSpec spec;
    spec.kind = TweenKind::Scale;
    spec.space = TweenSpace::Local;
    // The target is a scale, not a factor: an object at 2 would shrink to 1.1. The 0 for z is
    // unused because axes leaves z out.
    spec.to = {kPulse, kPulse, 0};
    spec.axes = kAxisX | kAxisY;
    spec.time = kPulseTime;
    spec.ease = Ease::EaseOutElastic;
    spec.loop = LoopType::PingPong;
    Rt().tweens().Start(object(), spec);
}

} // namespace cp
