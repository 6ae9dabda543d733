/*
 * Start launches one endless back-and-forth scale tween on the object, and the component has no
 * further work.
 */
#include "game/presentation/effects/ScaleBtnEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kPulse = 1.1f;
// Out and back together make a cycle of one second.
constexpr float kPulseTime = 0.5f; // seconds each way
} // namespace

const ClassInfo& ScaleBtnEffect::Info() {
    static const ClassInfo info = ClassBuilder<ScaleBtnEffect>("ScaleBtnEffect").build();
    return info;
}

void ScaleBtnEffect::Start() {
    StartTween(object(), TweenSpec::Scale({kPulse, kPulse, 0}).Over(kPulseTime).Eased(Ease::EaseOutElastic).Looping(LoopType::PingPong));
}

} // namespace cp
