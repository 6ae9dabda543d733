#pragma once
// A button's way to another scene: `Open(n)` loads scene n. Stages that are still being built
// use it so that a child who reaches them can always go home.
#include "platform/Component.h"

namespace cp {

class SceneLink : public Component {
    CP_COMPONENT(SceneLink)
public:
    void Open(int buildIndex);
};

} // namespace cp
