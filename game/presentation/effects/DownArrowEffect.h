#pragma once
// The hint arrow's bob: 0.2 units down and up again, in the plane z = 0.
// Started once when the component starts; the tween belongs to the object, so removing the
// component does not stop it (stop the object's tweens for that).
#include "platform/Component.h"

namespace cp {

class DownArrowEffect : public Component {
    CP_COMPONENT(DownArrowEffect)
public:
    void Start() override;
};

} // namespace cp
