#pragma once
// The sideways hint arrow's bob: 0.2 units right and back, in the plane z = 0.
// Started once when the component starts; the tween belongs to the object, so removing the
// component does not stop it (stop the object's tweens for that).
#include "platform/Component.h"

namespace cp {

class LeftArrowEffect : public Component {
    CP_COMPONENT(LeftArrowEffect)
public:
    void Start() override;
};

} // namespace cp
