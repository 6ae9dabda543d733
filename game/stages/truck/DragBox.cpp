/*
 * Ties dragging a box to the loading stage's turn order. Each step first compares the object's own
 * name with the stage's class-wide BoxCount, so a box out of turn ignores the drag. A good drop
 * hands over to LoadingBox::BoxM, and the count moves on only when the slide that starts there has
 * ended.
 */
#include "game/stages/truck/DragBox.h"

#include "game/presentation/effects/ButtonEffect.h"
#include "game/stages/truck/LoadingBox.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {

const ClassInfo& DragBox::Info() {
    static const ClassInfo info = ClassBuilder<DragBox>("DragBox", &DragHandler::Info()).build();
    return info;
}

bool DragBox::IsCurrentBox() const { return name() == LoadingBox::BoxName(LoadingBox::BoxCount); }

void DragBox::PressStep() {
    if (!IsCurrentBox()) return;
    object().RemoveComponent<ButtonEffect>();
    Rt().tweens().StopAll(object());
    // The wobble may be cut off at any angle, so the rotation is zeroed once its tweens are
    // stopped.
    transform().SetLocalEulerAngles({0, 0, 0});
    lookup_.SetArrowAlpha(1);
    SetSortingOrder(kHeldOrder);
}

void DragBox::DropStep() {
    if (!IsCurrentBox() || !InsideBoundsOf("BoxD")) return;
    AcceptDrop(); // hides the arrow, removes this component and the collider
    SetSortingOrder(kLoadedOrder);
    transform().SetLocalPosition(LoadingBox::kAtTheDoor);
    if (LoadingBox* c = Controller()) c->BoxM();
}

bool DragBox::DropAreaNow(DropArea& area) const { return IsCurrentBox() && BoundsOf(area, "BoxD"); }

void DragBox::ReleaseStep() {
    if (!IsCurrentBox()) return;
    // PressStep removed the effect, so the box needs a new one to wobble again.
    object().AddComponent<ButtonEffect>();
    lookup_.HideArrow();
    ReturnToRest();
}

} // namespace cp
