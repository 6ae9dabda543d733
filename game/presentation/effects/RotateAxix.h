#pragma once
// Turns an object by dragging around its centre: the object keeps the angle between the grab
// point and its own x axis, so the press itself never turns it.
#include "platform/Component.h"

namespace cp {

class RotateAxix : public Component {
    CP_COMPONENT(RotateAxix)
public:
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;

private:
    // The pointer's angle around the object's screen position, degrees; false without a camera.
    bool PointerAngle(const PointerEvent& e, float& degrees) const;
    float baseAngle = 0; // pointer angle minus object angle at the press, degrees
};

} // namespace cp
