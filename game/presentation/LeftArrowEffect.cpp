/*
 * Starts one endless ping-pong tween that carries the object 0.2 world units to the right of where
 * it stands and back.
 */
#include "game/presentation/LeftArrowEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kBob = 0.2f;      // world units
constexpr float kBobTime = 0.5f;  // seconds each way
} // namespace

const ClassInfo& LeftArrowEffect::Info() {
    static const ClassInfo info = ClassBuilder<LeftArrowEffect>("LeftArrowEffect").build();
    return info;
}

void LeftArrowEffect::Start() {
    Vec3 p = transform().position();
    // The target is fixed from the position read here: an arrow at x = 3 swings between 3 and 3.2.
    // Place the object before Start runs.
    Rt().tweens().Start(object(), TweenSpec::Move({p.x + kBob, p.y, 0}, kAxisX | kAxisY | kAxisZ)
                                      .In(TweenSpace::World)
                                      .Over(kBobTime)
                                      .Eased(Ease::EaseOutSine)
                                      .Looping(LoopType::PingPong));
}

} // namespace cp
