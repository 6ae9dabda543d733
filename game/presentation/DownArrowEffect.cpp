/*
 * Makes an object bob without end, using a single ping-pong tween started from wherever the object
 * stands at Start.
 */
#include "game/presentation/DownArrowEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kBob = 0.2f;      // world units
constexpr float kBobTime = 0.5f;  // seconds each way
} // namespace

const ClassInfo& DownArrowEffect::Info() {
    static const ClassInfo info = ClassBuilder<DownArrowEffect>("DownArrowEffect").build();
    return info;
}

void DownArrowEffect::Start() {
    Vec3 p = transform().position();
    // The target is absolute, so it is worked out from the current position: an arrow at y 1.0
    // moves to 0.8 in half a second and back in the next. All three axes are tweened, so z heads
    // for 0 as well.
    Rt().tweens().Start(object(), TweenSpec::Move({p.x, p.y - kBob, 0}, kAxisX | kAxisY | kAxisZ)
                                      .In(TweenSpace::World)
                                      .Over(kBobTime)
                                      .Eased(Ease::EaseOutSine)
                                      .Looping(LoopType::PingPong));
}

} // namespace cp
