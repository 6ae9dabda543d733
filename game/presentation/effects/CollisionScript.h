#pragma once
// A trigger area that removes whatever enters it.
#include "platform/Component.h"

namespace cp {

class CollisionScript : public Component {
    CP_COMPONENT(CollisionScript)
public:
    void OnTriggerEnter2D(BoxCollider2D& other) override;
};

} // namespace cp
