#pragma once
// A slight horizontal breathing: the x scale goes to 0.98 and back.
// Started once when the component starts; the tween belongs to the object, so removing the
// component does not stop it (stop the object's tweens for that).
#include "platform/Component.h"

namespace cp {

class ArrowEffect : public Component {
    CP_COMPONENT(ArrowEffect)
public:
    void Start() override;
};

} // namespace cp
