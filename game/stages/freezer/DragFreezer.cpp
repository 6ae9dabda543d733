/*
 * Drag steps for the freezer stage's pieces, chosen by matching the object's name against the
 * current mold and stick counters. A press moves the hint arrow to the target, a drop inside the
 * target fixes the piece's pose and hands on to the FreezerScene controller, and a release puts
 * the arrow and the piece back. The counters belong to GameManager and FreezerScene; this code
 * only reads them.
 */
#include "game/stages/freezer/DragFreezer.h"

#include "game/flow/GameManager.h"
#include "game/presentation/SceneLookup.h"
#include "game/stages/freezer/FreezerPlaces.h"
#include "game/stages/freezer/FreezerScene.h"
#include "platform/ClassBuilder.h"

namespace cp {

using namespace freezer;

namespace {
// Where the mold's world position must be for it to go into the freezer (strictly inside).
constexpr float kFreezerMinX = -2.57f, kFreezerMinY = -0.83f, kFreezerMaxX = 5.33f, kFreezerMaxY = 2.7f;
} // namespace

const ClassInfo& DragFreezer::Info() {
    static const ClassInfo info = ClassBuilder<DragFreezer>("DragFreezer", &DragHandler::Info()).build();
    return info;
}

// Worked out afresh at each step, so a piece answers only while the counters name it. With
// MoldCounter 2 and SticksCount 3, only mold 2, its stick holder and its third stick match; other
// objects get None and the steps do nothing.
DragFreezer::Piece DragFreezer::Which() const {
    const int c = GameManager::Instance().MoldCounter;
    const std::string& n = name();
    if (n == FreezerScene::StickPieceName(c)) return Piece::StickPiece;
    if (n == FreezerScene::StickName(c, FreezerScene::SticksCount)) return Piece::Stick;
    if (n == FreezerScene::MoldName(c)) return Piece::Mold;
    return Piece::None;
}

void DragFreezer::PressStep() {
    switch (Which()) {
    case Piece::StickPiece:
    case Piece::Stick:
        DownArrow(-4.04f, -0.67f);
        SetSortingOrder(kHeldOrder);
        break;
    case Piece::Mold:
        DownArrow(-0.48f, 1.2f);
        SetMoldOrders(kMoldHeld);
        break;
    case Piece::None: break;
    }
}

void DragFreezer::DropStep() {
    const int c = GameManager::Instance().MoldCounter;
    switch (Which()) {
    case Piece::StickPiece:
        // Outside the target nothing is accepted and the piece stays with the finger.
        if (!InsideBoundsOf(FreezerScene::MoldName(c))) return;
        AcceptDrop();
        SetSortingOrder(20);
        transform().SetLocalPosition({-0.004f, 0.7693127f, 0});
        transform().SetLocalScale({1.017347f, 1, 0});
        if (FreezerScene* scene = Controller()) scene->MildStickSet();
        break;
    case Piece::Stick:
        if (!InsideBoundsOf(FreezerScene::MoldName(c))) return;
        AcceptDrop();
        SetSortingOrder(16);
        // Local to the mold, since MoldDrag has made the stick its child by now. This is the point
        // above the slot; StickM then slides the stick down from here.
        transform().SetLocalPosition(kStickSteps[FreezerScene::SticksCount - 1].dropAt);
        if (FreezerScene* scene = Controller()) scene->StickM();
        break;
    case Piece::Mold:
        if (!InsideRect(kFreezerMinX, kFreezerMinY, kFreezerMaxX, kFreezerMaxY)) return;
        AcceptDrop();
        SetMoldOrders({9, 12, 11, 13, 10});
        transform().SetLocalPosition({-0.43f, 1.56f, 0});
        if (FreezerScene* scene = Controller()) scene->MoldSet();
        break;
    case Piece::None: break;
    }
}

void DragFreezer::ReleaseStep() {
    switch (Which()) {
    case Piece::StickPiece:
        DownArrow(kStickPieceArrow.x, kStickPieceArrow.y);
        ReturnToRest();
        break;
    case Piece::Stick: {
        const Vec2 a = kStickSteps[FreezerScene::SticksCount - 1].arrow;
        DownArrow(a.x, a.y);
        ReturnToRest();
        break;
    }
    case Piece::Mold:
        DownArrow(kMoldArrow.x, kMoldArrow.y);
        SetMoldOrders(kMoldAtRest);
        transform().SetLocalPosition(Pos);
        break;
    case Piece::None: break;
    }
}

// Must name the same areas that DropStep tests, or the reported target and the accepted one would
// differ.
bool DragFreezer::DropAreaNow(DropArea& area) const {
    switch (Which()) {
    case Piece::StickPiece:
    case Piece::Stick: return BoundsOf(area, FreezerScene::MoldName(GameManager::Instance().MoldCounter));
    case Piece::Mold: return Rect(area, kFreezerMinX, kFreezerMinY, kFreezerMaxX, kFreezerMaxY);
    case Piece::None: break;
    }
    return false;
}

} // namespace cp
