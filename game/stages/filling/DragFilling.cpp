#include "game/stages/filling/DragFilling.h"

#include "game/stages/filling/Filling.h"
#include "game/stages/filling/FillingPlaces.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace cp {

using namespace filling;

namespace {

// The controller's pour for each bottle of filling::kBottles.
void (Filling::*const kPours[])() = {&Filling::StrawbryBottleRot, &Filling::MangoBottleRot, &Filling::ChocoBottleRot};

const Bottle* BottleNamed(const std::string& name) {
    for (const Bottle& b : kBottles)
        if (name == b.name) return &b;
    return nullptr;
}

} // namespace

const ClassInfo& DragFilling::Info() {
    static const ClassInfo info = ClassBuilder<DragFilling>("DragFilling", &DragHandler::Info()).build();
    return info;
}

void DragFilling::PressStep() {
    const Bottle* b = BottleNamed(name());
    if (!b) return;
    if (Filling* c = Controller()) {
        c->leftArrow(b->heldArrow.x, b->heldArrow.y);
        c->TurnArrow(0);
    }
    SetSortingOrder(kHeldOrder);
}

void DragFilling::DropStep() {
    const Bottle* b = BottleNamed(name());
    if (!b || !InsideRect(b->minX, b->minY, b->maxX, b->maxY)) return;
    AcceptDrop();
    transform().SetLocalPosition(b->pouringPose);
    if (Filling* c = Controller()) (c->*kPours[b - kBottles])();
}

bool DragFilling::DropAreaNow(DropArea& area) const {
    const Bottle* b = BottleNamed(name());
    return b && Rect(area, b->minX, b->minY, b->maxX, b->maxY);
}

void DragFilling::ReleaseStep() {
    const Bottle* b = BottleNamed(name());
    if (!b) return;
    if (Filling* c = Controller()) {
        c->downArrow(b->restArrow.x, b->restArrow.y);
        c->TurnArrow(-90);
    }
    ReturnToRest();
}

} // namespace cp
