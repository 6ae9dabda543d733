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
    TweenSpec spec;
    spec.kind = TweenKind::Move;
    spec.space = TweenSpace::World;
    spec.to = {p.x, p.y - kBob, 0};
    spec.axes = kAxisX | kAxisY | kAxisZ;
    spec.time = kBobTime;
    spec.ease = Ease::EaseOutSine;
    spec.loop = LoopType::PingPong;
    Rt().tweens().Start(object(), spec);
}

} // namespace cp
