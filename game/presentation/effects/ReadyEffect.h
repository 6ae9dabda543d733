#pragma once
// A steady "ready" flash: after 0.2 s the sprite is shown and hidden by turns, 0.2 s each.
#include "platform/Component.h"

namespace cp {

class ReadyEffect : public Component {
    CP_COMPONENT(ReadyEffect)
public:
    void Start() override;

private:
    Sequence Flash();
};

} // namespace cp
