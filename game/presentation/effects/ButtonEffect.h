#pragma once
// A swinging wobble that invites a press: +5 degrees, then between +5 and -5 about z.
// Started once when the component starts; the tween belongs to the object, so removing the
// component does not stop it (stop the object's tweens for that).
#include "platform/Component.h"

namespace cp {

class ButtonEffect : public Component {
    CP_COMPONENT(ButtonEffect)
public:
    void Start() override;
};

} // namespace cp
