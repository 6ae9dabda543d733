#pragma once
// Turns the pointer into calls: a press goes to the UI first (buttons click on release over the
// button pressed), otherwise to the top collider under the pointer, which then gets drag calls
// every frame while the pointer stays down and the release call when it comes up.
#include <memory>

#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace cp {

class Runtime;

class PointerRouter {
public:
    explicit PointerRouter(Runtime& rt) : rt_(rt) {}
    void Route();
    // Canvas units under a window pixel (origin bottom-left).
    Vec2 PixelToCanvas(Vec2 pixel) const;
    Vec2 CanvasToPixel(Vec2 canvas) const;
    // The top UI element that takes presses at a canvas point, or nullptr.
    SceneObject* UiAt(Vec2 canvas) const;
    SceneObject* pressedObject() const { return pressed_.get(); }

private:
    Runtime& rt_;
    ObjectRef pressed_;       // scene object whose collider took the press
    ObjectRef pressedButton_; // UI button pressed
    bool uiTookPress_ = false;
};

} // namespace cp
