#pragma once
// What every drag component shares, whether it moves its object or turns it: the three
// callbacks raised at the end of press, drag-frame and release handling and the pointer cursor
// shown again on every release. The pointer comes as the runtime's event, world point included.
#include "game/presentation/SceneLookup.h"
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

    void OnPointerDown(const PointerEvent& e) final;
    void OnPointerDrag(const PointerEvent& e) final;
    void OnPointerUp(const PointerEvent& e) final;
    // Its own object takes presses while the drag is on it.
    PressReadiness ReadinessOf(const SceneObject& o) const override;
    bool SpeaksOnlyOfItsObject() const override { return true; }

    // The move this gesture waits for, as the idle hint's hand shows it: nothing unless this
    // object is the one the stage waits for now.
    struct WaitedMove {
        enum class Kind { None, Drag, Turn };
        Kind kind = Kind::None;
        Vec3 to{}; // a drag's drop point (world)
    };
    virtual WaitedMove Waited() const { return {}; }

protected:
    // The component's own handling; the callbacks are raised after it.
    virtual void Press(const PointerEvent& e) = 0;
    // False when the frame was ignored: then no move callback is raised either.
    virtual bool DragFrame(const PointerEvent& e) = 0;
    virtual void Release(const PointerEvent& e) = 0;

    // The event has a world point; false (reported once per component) when the scene has no
    // main camera.
    bool HasWorldPoint(const PointerEvent& e);

    // What this drag looks up; its lines start with the class on the object ("Drag on \"Cap\"").
    SceneLookup lookup_{*this};
};

} // namespace cp
