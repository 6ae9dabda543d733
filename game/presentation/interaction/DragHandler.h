#pragma once
// The skeleton of every drag component that moves its object (Drag, DragFilling, DragFreezer,
// DragPacking, DragBox). The object is picked up with the grab offset kept, follows the pointer
// in the z = 0 plane, is offered to the stage's drop test on every drag frame, and on a release
// without a drop goes wherever the stage's release step puts it (usually back to rest).
//
// A stage component fills in three hooks:
//   PressStep()   after the grab offset is taken (raise the sorting order, move the hint arrow);
//   DropStep()    after the object moved this frame: test its drop zone, and on a hit drop it
//                 (AcceptDrop(), fixed sorting orders, the drop pose, the controller's method);
//   ReleaseStep() on release: ReturnToRest() for the objects it knows, arrow placement.
#include <string>

#include "game/presentation/interaction/DragGesture.h"
#include "platform/Math.h"

namespace cp {

class DragHandler : public DragGesture {
    CP_COMPONENT(DragHandler)
public:
    // The sorting order of a held piece, above everything else in a stage.
    static constexpr int kHeldOrder = 50;

    Vec3 Pos{}; // rest pose: local position when the component started
    int Sort = 0; // rest sorting order of the object's own sprite renderer

    // Remembers the rest pose. A stage component that needs its own Start calls this first.
    void Start() override;

    // Whether drag frames are ignored right now (only for components guarded by `stop`).
    bool stopped() const { return guardedByStop_ && stop; }

    // A drag to the stage's drop point, when the stage names one for this object now.
    WaitedMove Waited() const final;

    // Where a drop of this object is taken: strictly inside a world rectangle, or inside the
    // renderer bounds of the active object `target`, as the stage's drop step tests it.
    struct DropArea {
        std::string target; // empty: the rectangle
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool Contains(Vec3 world) const;
    };
    // The drop area of this object's turn now; false when the stage does not wait for it. Read
    // by the idle hint and the tests only: it changes nothing.
    virtual bool DropAreaNow(DropArea& area) const { (void)area; return false; }

protected:
    // Components built with this guard ignore drag frames until a press of their own, so one
    // added while the pointer is already down does not move.
    void GuardWithStop() { guardedByStop_ = true; }

    virtual void PressStep() {}
    virtual void DropStep() {}
    virtual void ReleaseStep() {}

    // The object's world position, strictly inside the rectangle (an edge does not count).
    bool InsideRect(float minX, float minY, float maxX, float maxY) const;
    static bool InsideRect(Vec3 p, float minX, float minY, float maxX, float maxY);
    // The object's world position inside the renderer bounds of the active object `target`;
    // false, with one log line, when there is no such object or it has no sprite renderer.
    bool InsideBoundsOf(const std::string& target);
    // Drop areas: a rectangle, or the renderer bounds of the active object `target`.
    static bool Rect(DropArea& a, float minX, float minY, float maxX, float maxY);
    static bool BoundsOf(DropArea& a, const std::string& target);

    // The usual core of an accepted drop: the hint arrow ("Arrow") made transparent, then this
    // component and the object's box collider removed, so nothing more reaches it from the
    // pointer. The stage sets the drop pose and calls its controller afterwards.
    void AcceptDrop();
    // The object's sorting order back to `Sort` and its local position back to `Pos`.
    void ReturnToRest();
    // Sorting order of the object's own renderer, or of its child `index` (skipped, with one log
    // line, when there is none).
    void SetSortingOrder(int order);
    void SetChildSortingOrder(int index, int order);

private:
    void Press(const PointerEvent& e) final;
    bool DragFrame(const PointerEvent& e) final;
    void Release(const PointerEvent& e) final;

    Vec3 offset{}; // object minus the pointer's world point (depth 0), at the press
    bool guardedByStop_ = false;
    bool stop = true;
};

} // namespace cp
