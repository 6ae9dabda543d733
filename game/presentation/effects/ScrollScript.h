#pragma once
// Moves the object along its own axes at a steady speed, without end.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class ScrollScript : public Component {
    CP_COMPONENT(ScrollScript)
public:
    Vec2 speed{3, 0};      // units per second, per axis
    Vec2 direction{-1, 0}; // multiplies speed, per axis

    void Update() override;
};

} // namespace cp
