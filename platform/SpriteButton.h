#pragma once
// A button that lives in the scene rather than on the UI canvas: an object with a box collider
// (usually a sprite) that clicks when a press that began on it is released over it. Its enabled
// flag switches it: while off it takes no press and keeps its look, and a press made while it
// was off does not click once it is switched on again.
#include "platform/Component.h"
#include "platform/PointerEvent.h"
#include "platform/Ui.h"

namespace cp {

class SpriteButton : public Component {
    CP_COMPONENT(SpriteButton)
public:
    ClickBinding onClick;
    // Its click plays a sound of its own: the press is answered by the look alone (see Button).
    bool ownClickSound = false;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnDisable() override { pressed_ = false; }
    // Runs the binding (the click itself).
    void Click();

private:
    bool pressed_ = false;
};

} // namespace cp
