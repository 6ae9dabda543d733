/*
 * Turns the three pointer events into a fixed sequence: the derived class's own step first, then
 * the matching callback, so subscribers find the object already updated. The pointer handlers are
 * final, which keeps that order for every derived drag.
 */
#include "game/presentation/interaction/DragGesture.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& DragGesture::Info() {
    static const ClassInfo info = ClassBuilder<DragGesture>("DragGesture").build();
    return info;
}

void DragGesture::OnPointerDown(const PointerEvent& e) {
    Press(e);
    ActionDownEvent.Raise();
}

void DragGesture::OnPointerDrag(const PointerEvent& e) {
    if (DragFrame(e)) ActionMoveEvent.Raise();
}

void DragGesture::OnPointerUp(const PointerEvent& e) {
    Rt().input().SetCursorVisible(true);
    Release(e);
    ActionUpEvent.Raise();
}

PressReadiness DragGesture::ReadinessOf(const SceneObject& o) const {
    // Other objects get no say rather than a refusal.
    return &o == &object() ? PressReadiness::Ready : PressReadiness::NoSay;
}

bool DragGesture::HasWorldPoint(const PointerEvent& e) {
    if (e.hasWorld) return true;
    lookup_.ReportOnce("Main Camera", "the scene has no main camera; the drag does nothing");
    return false;
}

} // namespace cp
