#pragma once
// One slow clockwise spin of about twelve minutes, after which the object stays still.
// Started once when the component starts; the tween belongs to the object, so removing the
// component does not stop it (stop the object's tweens for that).
#include "platform/Component.h"

namespace cp {

class Rotation : public Component {
    CP_COMPONENT(Rotation)
public:
    void Start() override;
};

} // namespace cp
