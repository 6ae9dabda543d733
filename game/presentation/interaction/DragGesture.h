#pragma once
// What every drag component shares, whether it moves its object or turns it: the three
// callbacks raised at the end of press, drag-frame and release handling, the pointer cursor
// shown again on every release, and the pointer's point in the world.
#include "game/presentation/interaction/DragEvent.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class DragGesture : public Component {
    CP_COMPONENT(DragGesture)
public:
    DragEvent ActionDownEvent;
    DragEvent ActionMoveEvent;
    DragEvent ActionUpEvent;

    void OnMouseDown() final;
    void OnMouseDrag() final;
    void OnMouseUp() final;

protected:
    // The component's own handling; the callbacks are raised after it.
    virtual void Press() = 0;
    // False when the frame was ignored: then no move callback is raised either.
    virtual bool DragFrame() = 0;
    virtual void Release() = 0;

    // The main camera's screen-to-world of the pointer at `depth`; false (reported once per
    // component) when the scene has no main camera.
    bool PointerInWorld(float depth, Vec3& out);

private:
    bool reportedNoCamera_ = false;
};

} // namespace cp
