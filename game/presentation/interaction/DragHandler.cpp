/*
 * Turns pointer events into movement of the object and hands each phase to a stage hook. A press
 * stores the grab offset, each drag frame places the object from it and then runs the drop test,
 * and a release runs the stage's release step. Start has to run before ReturnToRest is used,
 * because it fills the rest pose and order.
 */
#include "game/presentation/interaction/DragHandler.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& DragHandler::Info() {
    static const ClassInfo info = ClassBuilder<DragHandler>("DragHandler", &DragGesture::Info()).build();
    return info;
}

void DragHandler::Start() {
    if (auto* r = GetComponent<SpriteRenderer>()) Sort = r->sortingOrder;
    Pos = transform().localPosition();
}

void DragHandler::Press(const PointerEvent& e) {
    if (!HasWorldPoint(e)) return;
    // With the object at x = 2 and the press at x = 2.5 the offset is -0.5, so a pointer later at
    // x = 4 puts the object at 3.5 and it does not jump to the pointer.
    offset = transform().position() - e.world;
    PressStep();
    if (guardedByStop_) stop = false;
}

bool DragHandler::DragFrame(const PointerEvent& e) {
    if (stopped() || !HasWorldPoint(e)) return false;
    Vec3 q = e.world + offset;
    transform().SetPosition({q.x, q.y, 0});
    // Comes after the move because InsideRect and InsideBoundsOf test the object's current
    // position, not the pointer's.
    DropStep();
    return true;
}

void DragHandler::Release(const PointerEvent&) {
    if (guardedByStop_) stop = true;
    ReleaseStep();
}

bool DragHandler::InsideRect(Vec3 p, float minX, float minY, float maxX, float maxY) {
    return minX < p.x && minY < p.y && p.x < maxX && p.y < maxY;
}

bool DragHandler::InsideRect(float minX, float minY, float maxX, float maxY) const {
    return InsideRect(transform().position(), minX, minY, maxX, maxY);
}

bool DragHandler::InsideBoundsOf(const std::string& target) {
    SceneObject* o = Find(target);
    auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
    if (!r) {
        lookup_.ReportOnce("drop on " + target, "no active \"" + target + "\" with a sprite renderer to drop on");
        return false;
    }
    return r->bounds().contains(transform().position());
}

// The drag shown goes to the middle of the drop area (quietly nothing when its target is gone).
DragGesture::WaitedMove DragHandler::Waited() const {
    WaitedMove m;
    DropArea a;
    if (!DropAreaNow(a)) return m;
    if (a.target.empty()) {
        m.to = {(a.minX + a.maxX) / 2, (a.minY + a.maxY) / 2, 0};
    } else {
        SceneObject* o = Find(a.target);
        auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
        // The kind is still None here, so the caller sees no move to show.
        if (!r) return m;
        const Vec3 c = r->bounds().center();
        m.to = {c.x, c.y, 0};
    }
    m.kind = WaitedMove::Kind::Drag;
    return m;
}

bool DragHandler::DropArea::Contains(Vec3 world) const {
    if (target.empty()) return InsideRect(world, minX, minY, maxX, maxY);
    SceneObject* o = Find(target);
    auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
    return r && r->bounds().contains(world);
}

bool DragHandler::Rect(DropArea& a, float minX, float minY, float maxX, float maxY) {
    // The empty target is what marks the area as a rectangle for Contains and Waited.
    a = {{}, minX, minY, maxX, maxY};
    return true;
}

bool DragHandler::BoundsOf(DropArea& a, const std::string& target) {
    a = {target};
    return true;
}

void DragHandler::AcceptDrop() {
    lookup_.HideArrow();
    // The object is fetched before this component is removed from it, so the second removal does
    // not go through the removed component.
    SceneObject& o = object();
    o.RemoveComponent(this);
    o.RemoveComponent<BoxCollider2D>();
}

void DragHandler::ReturnToRest() {
    SetSortingOrder(Sort);
    transform().SetLocalPosition(Pos);
}

void DragHandler::SetSortingOrder(int order) {
    if (auto* r = GetComponent<SpriteRenderer>()) r->sortingOrder = order;
}

void DragHandler::SetChildSortingOrder(int index, int order) {
    Transform* child = transform().GetChild(index);
    auto* r = child ? child->object().GetComponent<SpriteRenderer>() : nullptr;
    if (!r) {
        lookup_.ReportOnce("child " + std::to_string(index), "no child " + std::to_string(index) + " with a sprite renderer");
        return;
    }
    r->sortingOrder = order;
}

} // namespace cp
