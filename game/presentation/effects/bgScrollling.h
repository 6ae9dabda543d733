#pragma once
// A scrolling texture: turns the main texture offset of the shared material `speed` times a
// second, and puts the offset back when disabled. The material is shared, so every object that
// uses it scrolls alike. Also brings the effects "collision" and "partical1" to the front and
// plays them.
#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class bgScrollling : public Component {
    CP_COMPONENT(bgScrollling)
public:
    float speed = 0; // texture turns per second

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    Vec2 savedOffset{};
    bool saved_ = false;
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
