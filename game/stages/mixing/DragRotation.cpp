/*
 * Turns the wheel to the pointer's angle and lets that turning fill "Bar2". Press stores the angle
 * between pointer and wheel, and DragFrame applies it while comparing the wheel's pose with a
 * sample kept in vpos. flag1 says that a sample is held and flag2 that its change has been paid
 * out to the bar. AdvanceBar grows the bar and, once it is full, ends the drag and calls
 * Mixing::BarBack.
 */
#include "game/stages/mixing/DragRotation.h"

#include <cmath>

#include "game/stages/mixing/Mixing.h"
#include "platform/Animator.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/PointerEvent.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

namespace {
// Compared with a squared length, so it stands for a difference of 1e-5.
constexpr float kChangedSquared = 1e-10f; // smaller differences of angles are the same pose
}

const ClassInfo& DragRotation::Info() {
    static const ClassInfo info = ClassBuilder<DragRotation>("DragRotation", &DragGesture::Info()).build();
    return info;
}

bool DragRotation::PointerAngle(const PointerEvent& e, float& degrees) {
    Camera* cam = Rt().mainCamera();
    if (!cam) {
        lookup_.ReportOnce("Main Camera", "the scene has no main camera; the wheel does not turn");
        return false;
    }
    // The centre is taken to screen space because the pointer is read in pixels; both points must
    // be in the same space for the angle to mean anything.
    Vec3 s = cam->WorldToScreenPoint(transform().position());
    degrees = std::atan2(e.pixel.y - s.y, e.pixel.x - s.x) * kRadToDeg;
    return true;
}

void DragRotation::Press(const PointerEvent& e) {
    float a;
    if (!PointerAngle(e, a)) return;
    Vec3 r = transform().right();
    // Keeps the wheel from jumping at the press. With the pointer at 90 degrees and the wheel at
    // 30 this is 60, so a pointer moved to 100 turns the wheel to 40.
    baseAngle = a - std::atan2(r.y, r.x) * kRadToDeg;
}

bool DragRotation::DragFrame(const PointerEvent& e) {
    float a;
    if (!PointerAngle(e, a)) return false;
    // During steady turning the frames alternate. One takes a sample, finds no difference and
    // leaves the bar alone; the next finds the wheel moved by the previous frame, clears both
    // flags and lets the bar advance.
    if (flag1 == 0) {
        vpos = transform().eulerAngles();
        EnableBowlAnimation(false);
        flag1 = 1;
    }
    Vec3 d = vpos - transform().eulerAngles();
    // Only whether the pose differs matters, not by how much, so a jump from 359 to 1 degree
    // counts as one change like any other.
    if (d.x * d.x + d.y * d.y + d.z * d.z >= kChangedSquared) {
        EnableBowlAnimation(true);
        flag1 = 0;
        flag2 = 0;
    }
    transform().SetRotation(Quat::AngleAxis(a - baseAngle, {0, 0, 1}));
    if (flag2 == 0) {
        if (name() == "Wheel1") AdvanceBar();
        flag2 = 1;
    }
    return true;
}

void DragRotation::AdvanceBar() {
    EnableBowlAnimation(true);
    SceneObject* barObject = Find("Bar2");
    auto* bar = barObject ? barObject->GetComponent<SpriteRenderer>() : nullptr;
    if (!bar) {
        lookup_.ReportOnce("Bar2", "no active \"Bar2\" with a sprite renderer; the bar cannot fill");
        return;
    }
    Vec2 size = bar->size();
    // The last growth may pass the limit: 2.335 plus 0.01 gives 2.345, and the next advance then
    // takes the finishing path below.
    if (size.y <= kFullHeight) {
        bar->SetSize({kBarWidth, size.y + kGrowthPerSecond * Rt().deltaTime()});
        return;
    }
    // The object is fetched before this component is taken off it, as the collider has to go too.
    SceneObject& o = object();
    o.RemoveComponent(this);
    o.RemoveComponent<BoxCollider2D>();
    if (auto* mixing = lookup_.Controller<Mixing>("Mixing", "Mixing controller", "the stage cannot go on")) mixing->BarBack();
}

void DragRotation::Release(const PointerEvent&) { EnableBowlAnimation(false); }

void DragRotation::EnableBowlAnimation(bool on) {
    SceneObject* bowl = Find("MilkMixing");
    if (auto* animator = bowl ? bowl->GetComponent<Animator>() : nullptr) animator->SetEnabled(on);
    else lookup_.ReportOnce("MilkMixing", "no active \"MilkMixing\" with an animator; the bowl does not swirl");
}

} // namespace cp
