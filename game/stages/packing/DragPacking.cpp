/*
 * Lets the child carry the piece whose turn it is and passes each accepted drop on to the packing
 * controller. The object's name, compared with the controller's counters, decides at every event
 * which piece this is, which target counts and where the hint arrow goes. A press points the arrow
 * at the target and raises the piece. A drop on the target settles the piece or swaps it for
 * others, then calls the controller's next step. A release puts position and draw order back.
 */
#include "game/stages/packing/DragPacking.h"

#include "game/presentation/SceneLookup.h"
#include "game/presentation/effects/Celebration.h"
#include "game/stages/packing/Packing.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

namespace {
constexpr Color kClear{1, 1, 1, 0};
constexpr Color kShown{1, 1, 1, 1};
} // namespace

const ClassInfo& DragPacking::Info() {
    static const ClassInfo info = ClassBuilder<DragPacking>("DragPacking", &DragHandler::Info()).build();
    return info;
}

// Nothing is stored, so the answer changes with the counters: with MoldCount 1 and Ice 2 only the
// second bar and second wrapper of mold 1 match, and a piece left over from an earlier turn gets
// 0, which makes all the steps below do nothing.
int DragPacking::KindsOfThis() const {
    const int m = Packing::MoldCount, k = Packing::Ice;
    int kinds = 0;
    if (name() == Packing::FreezerMold(m)) kinds |= kMold;
    if (name() == Packing::TableBar(m, k)) kinds |= kBar;
    if (name() == Packing::Wrapper(m, k)) kinds |= kPack;
    return kinds;
}

void DragPacking::ArrowDown(float x, float y) {
    if (Packing* c = Controller()) c->ArrowDown(x, y);
}

void DragPacking::PressStep() {
    const int kinds = KindsOfThis();
    if (kinds & kMold) {
        ArrowDown(-3.65f, -1.49f);
        // PointAtFreezerMold leaves the arrow flipped and ArrowDown does not touch the flip, so it
        // has to be taken back here.
        if (SpriteRenderer* r = lookup_.RendererOf("Arrow")) r->flipY = false;
        SetMoldOrders(kMoldHeld);
    }
    if (kinds & kBar) {
        ArrowDown(1.47f, -1.12f);
        SetSortingOrder(kHeldOrder);
        SetChildSortingOrder(0, 49);
    }
    if (kinds & kPack) {
        ArrowDown(4.32f, 1.47f);
        SetSortingOrder(kHeldOrder);
    }
}

// A drop outside the target changes nothing here. The targets must stay the same as those in
// DropAreaNow.
void DragPacking::DropStep() {
    const int m = Packing::MoldCount, k = Packing::Ice;
    const int kinds = KindsOfThis();
    if ((kinds & kMold) && InsideBoundsOf(Packing::TableMold(m))) {
        DropMold();
        return;
    }
    if ((kinds & kBar) && InsideBoundsOf(Packing::Wrapper(m, k))) {
        DropBar();
        return;
    }
    if ((kinds & kPack) && InsideBoundsOf(Packing::Box(m))) DropPack();
}

bool DragPacking::DropAreaNow(DropArea& area) const {
    const int m = Packing::MoldCount, k = Packing::Ice;
    const int kinds = KindsOfThis();
    if (kinds & kMold) return BoundsOf(area, Packing::TableMold(m));
    if (kinds & kBar) return BoundsOf(area, Packing::Wrapper(m, k));
    if (kinds & kPack) return BoundsOf(area, Packing::Box(m));
    return false;
}

void DragPacking::DropMold() {
    const std::string m = std::to_string(Packing::MoldCount);
    Packing* controller = Controller();
    AcceptDrop();
    PlayTaskDone(-3.86f, -1.99f);
    // The freezer mold goes and the table mold with its bars, sticks and cover shows instead.
    if (auto* r = GetComponent<SpriteRenderer>()) r->color = kClear;
    // The freezer mold is only made transparent, not removed; a child that is null or has no
    // renderer is skipped.
    for (int i = 0; i < 8; ++i) {
        Transform* child = transform().GetChild(i);
        if (auto* r = child ? child->object().GetComponent<SpriteRenderer>() : nullptr) r->color = kClear;
    }
    // For MoldCount 2 this gives D2Mold, D2Mold2F, D2Mold2Ice1, D2M2stick-1 and, last,
    // D2MoldStickCover2; the scene's objects must carry exactly these names to appear.
    const std::string table = "D" + m + "Mold";
    const std::string shown[] = {table, table + m + "F", table + m + "Ice1", "D" + m + "M" + m + "stick-1",
                                 table + m + "Ice2", "D" + m + "M" + m + "stick-2", table + m + "Ice3",
                                 "D" + m + "M" + m + "stick-3", table + "StickCover" + m};
    for (const std::string& piece : shown)
        if (SpriteRenderer* r = lookup_.RendererOf(piece)) r->color = kShown;
    if (controller) controller->Mold1Stick1Al();
}

void DragPacking::DropBar() {
    Packing* controller = Controller();
    PlayTaskDone(Packing::kWrapperParty.x, Packing::kWrapperParty.y);
    AcceptDrop();
    transform().SetLocalPosition({4.12f, 0.29f, 0});
    transform().SetLocalEulerAngles({0, 0, -90});
    if (controller) controller->WrapAl();
}

void DragPacking::DropPack() {
    Packing* controller = Controller();
    PlayTaskDone(Packing::kBoxParty.x, Packing::kBoxParty.y);
    AcceptDrop();
    // kPackX is also the x Wrap1Set moves to, so the pack then falls straight down: for bar 1 from
    // y 1.56 to 0.1.
    transform().SetLocalPosition({Packing::kPackX, 1.56f, 0});
    transform().SetLocalScale({0.8f, 0.8f, 0});
    if (controller) controller->Wrap1Set();
}

void DragPacking::ReleaseStep() {
    const int kinds = KindsOfThis();
    if (kinds & kMold) {
        if (Packing* c = Controller()) c->PointAtFreezerMold();
        SetMoldOrders(kMoldAtRest);
        transform().SetLocalPosition(Pos);
    }
    if (kinds & kBar) {
        const Vec2 arrow = Packing::PlacesOf(Packing::Ice).dragArrow;
        ArrowDown(arrow.x, arrow.y);
        SetSortingOrder(Sort);
        // The bar's first child is its stick, kept one layer behind the bar.
        SetChildSortingOrder(0, Sort - 1);
        transform().SetLocalPosition(Pos);
    }
    if (kinds & kPack) {
        ArrowDown(Packing::kPackArrow.x, Packing::kPackArrow.y);
        SetSortingOrder(Sort);
        transform().SetLocalPosition(Pos);
    }
}

} // namespace cp
