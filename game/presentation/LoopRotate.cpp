/*
 * Gives the object an endless clockwise spin about z at constant speed, handed to the tween system
 * once in Start.
 */
#include "game/presentation/LoopRotate.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {
namespace {
constexpr float kTarget = -1080; // degrees; the shorter-way rule makes it -720 from 0
constexpr float kSpeed = 45;     // degrees per second
} // namespace

const ClassInfo& LoopRotate::Info() {
    static const ClassInfo info = ClassBuilder<LoopRotate>("LoopRotate").build();
    return info;
}

void LoopRotate::Start() {
    TweenSpec spec;
    spec.kind = TweenKind::Rotate;
    spec.space = TweenSpace::World;
    spec.to = {0, 0, kTarget};
    spec.bySpeed = true;
    spec.speed = kSpeed;
    spec.ease = Ease::Linear;
    // Loop restarts from the first pose, so a lap must be whole turns: 720 degrees at 45 per
    // second is 16 seconds, without a visible jump.
    spec.loop = LoopType::Loop;
    Rt().tweens().Start(object(), spec);
}

} // namespace cp
