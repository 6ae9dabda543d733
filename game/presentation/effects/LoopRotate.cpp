#include "game/presentation/effects/LoopRotate.h"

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
    StartTween(object(), TweenSpec::Rotate(kTarget).In(TweenSpace::World).AtSpeed(kSpeed).Looping(LoopType::Loop));
}

} // namespace cp
