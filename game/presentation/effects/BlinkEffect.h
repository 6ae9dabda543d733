#pragma once
// Blinks the sprite on and off at random moments (each phase up to a second long), for as long
// as the object is there.
#include "platform/Component.h"

namespace cp {

class BlinkEffect : public Component {
    CP_COMPONENT(BlinkEffect)
public:
    void Start() override;

private:
    Sequence Blink();
    float time = 0; // length of the current phase, seconds
};

} // namespace cp
