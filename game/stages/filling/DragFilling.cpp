/*
 * The object's name selects its row in kBottles, and every hook works from that row, so one class
 * serves all three bottles and ignores an object with another name. A hit in DropStep hands
 * control to the controller's pour for the same index, which starts the next part of the stage.
 */
#include "game/stages/filling/DragFilling.h"

#include <iterator>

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

// Which of filling::kBottles the named bottle is; -1 for none.
int BottleIndex(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kBottles)); ++i)
        if (name == kBottles[i].name) return i;
    return -1;
}

const Bottle* BottleNamed(const std::string& name) {
    const int i = BottleIndex(name);
    return i < 0 ? nullptr : &kBottles[i];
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
    // The index is needed here, not just the row, because kBottles and kPours are matched by
    // position: entry 1 pours through MangoBottleRot.
    const int i = BottleIndex(name());
    if (i < 0) return;
    const Bottle& b = kBottles[i];
    if (!InsideRect(b.minX, b.minY, b.maxX, b.maxY)) return;
    AcceptDrop();
    transform().SetLocalPosition(b.pouringPose);
    // Comes last, so that the tilt it starts finds the bottle already in its pouring place.
    if (Filling* c = Controller()) (c->*kPours[i])();
}

bool DragFilling::DropAreaNow(DropArea& area) const {
    const Bottle* b = BottleNamed(name());
    // For any other name the area is left untouched and the answer is false.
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
