#include "game/stages/filling/DragFilling.h"

#include <string_view>

#include "game/stages/filling/Filling.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace cp {

namespace {

// Per bottle: where the arrow points while it is held, the zone its world position must enter
// (strictly inside), its pouring pose, the controller's pour, and the arrow above it at rest.
struct Bottle {
    std::string_view name;
    Vec2 heldArrow;
    float minX, maxX, minY, maxY;
    Vec3 pouringPose;
    void (Filling::*pour)();
    Vec2 restArrow;
};

const Bottle kBottles[] = {
    {"StrawberryBottle", {-5.13f, 1.7f}, -6.46f, -3.27f, 0.02f, 3.07f, {-5.46f, 1.49f, 0}, &Filling::StrawbryBottleRot, {-5.17f, 0.47f}},
    {"MangoBottle", {3.01f, 1.7f}, 1.35f, 4.84f, 0.06f, 3.07f, {2.47f, 1.8f, 0}, &Filling::MangoBottleRot, {2.62f, 0.46f}},
    {"ChocoBottle", {10.93f, 1.7f}, 9.34f, 12.81f, 0.24f, 3.18f, {10.58f, 1.8f, 0}, &Filling::ChocoBottleRot, {10.586f, 0.47f}},
};

const Bottle* BottleNamed(const std::string& name) {
    for (const Bottle& b : kBottles)
        if (b.name == name) return &b;
    return nullptr;
}

void TurnArrow(float z) {
    if (SceneObject* arrow = Find("Arrow")) arrow->transform().SetLocalEulerAngles({0, 0, z});
}

} // namespace

const ClassInfo& DragFilling::Info() {
    static const ClassInfo info = ClassBuilder<DragFilling>("DragFilling", &DragHandler::Info()).build();
    return info;
}

void DragFilling::PressStep() {
    const Bottle* b = BottleNamed(name());
    if (!b) return;
    if (Filling* c = Controller()) c->leftArrow(b->heldArrow.x, b->heldArrow.y);
    TurnArrow(0);
    SetSortingOrder(kHeldOrder);
}

void DragFilling::DropStep() {
    const Bottle* b = BottleNamed(name());
    if (!b || !InsideRect(b->minX, b->minY, b->maxX, b->maxY)) return;
    AcceptDrop();
    transform().SetLocalPosition(b->pouringPose);
    if (Filling* c = Controller()) (c->*b->pour)();
}

bool DragFilling::DropAreaNow(DropArea& area) const {
    const Bottle* b = BottleNamed(name());
    return b && Rect(area, b->minX, b->minY, b->maxX, b->maxY);
}

void DragFilling::ReleaseStep() {
    const Bottle* b = BottleNamed(name());
    if (!b) return;
    DownArrow(b->restArrow.x, b->restArrow.y);
    TurnArrow(-90);
    ReturnToRest();
}

} // namespace cp
