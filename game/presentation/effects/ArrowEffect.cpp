/*
 * Starts one endless ping-pong tween on the object's x scale.
 */
#include "game/presentation/effects/ArrowEffect.h"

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
    // The zeros for y and z are masked out by kAxisX. From a scale of 1, each way takes 0.02 / 0.1
    // = 0.2 seconds.
    StartTween(object(), TweenSpec::Scale({kNarrowX, 0, 0}, kAxisX).AtSpeed(kSpeed).Looping(LoopType::PingPong));
}

} // namespace cp
