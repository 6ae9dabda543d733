#pragma once
// A steady clockwise spin without end (two turns a cycle, restarting from the start angle).
// Started once when the component starts; the tween belongs to the object, so removing the
// component does not stop it (stop the object's tweens for that).
#include "platform/Component.h"

namespace cp {

class LoopRotate : public Component {
    CP_COMPONENT(LoopRotate)
public:
    void Start() override;
};

} // namespace cp
