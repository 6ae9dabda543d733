#pragma once
// The one pointer path. Each frame the runtime turns its input snapshot into at most one
// PointerEvent (press, drag or release), with the world point and what lies under the pointer
// found once, and hands it on in this order:
//   1. the UI: a press over an element is the UI's (a button clicks on release over itself);
//   2. the pressed collider: a press that the UI did not take goes to the components of the top
//      collider under the pointer (OnPointerDown), which then get OnPointerDrag every frame
//      while the pointer stays down and OnPointerUp when it comes up;
//   3. every active component's OnPointer, in scene order (stage controllers test their taps
//      there).
#include <memory>
#include <optional>
#include <vector>

#include "platform/Math.h"
#include "platform/PointerEvent.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace cp {

class Runtime;

class PointerRouter {
public:
    explicit PointerRouter(Runtime& rt) : rt_(rt) {}
    void Route();
    // This frame's event, once Route has made it (none in a frame without a press, drag or release).
    const std::optional<PointerEvent>& event() const { return event_; }
    // Canvas units under a window pixel (origin bottom-left).
    Vec2 PixelToCanvas(Vec2 pixel) const;
    Vec2 CanvasToPixel(Vec2 canvas) const;
    // The top UI element that takes presses at a canvas point, or nullptr.
    SceneObject* UiAt(Vec2 canvas) const;
    SceneObject* pressedObject() const { return pressed_.get(); }

private:
    std::optional<PointerEvent> MakeEvent() const;
    void ToUi(PointerEvent& e);
    void ToPressedCollider(PointerEvent& e);
    void ToListeners(PointerEvent& e);

    Runtime& rt_;
    std::optional<PointerEvent> event_;
    std::vector<Component*> listeners_; // kept for its capacity
    ObjectRef pressed_;       // scene object whose collider took the press
    ObjectRef pressedButton_; // UI button pressed
};

} // namespace cp
