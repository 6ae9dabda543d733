#pragma once
// Keeps the left edge of a sliced sprite in place while its width changes, so a progress bar
// grows to the right instead of from its centre. Put it on the bar, after the code that sizes it
// in scene order (a child of the controller's object or of a later object).
#include "platform/Component.h"

namespace cp {

class KeepLeftEdge : public Component {
    CP_COMPONENT(KeepLeftEdge)
public:
    float LeftEdge = 0; // local x of the left edge

    void Start() override { Update(); }
    void Update() override;
};

} // namespace cp
