#pragma once
// A springy pulse: the x and y scale go to 1.1 and back.
// Started once when the component starts; the tween belongs to the object, so removing the
// component does not stop it (stop the object's tweens for that).
#include "platform/Component.h"

namespace cp {

class ScaleBtnEffect : public Component {
    CP_COMPONENT(ScaleBtnEffect)
public:
    void Start() override;
};

} // namespace cp
