#pragma once
// A scrolling background tile: slides left at `scrollSpeed` and jumps back to its start every
// `tileSizeZ` units, in step with the time since the app started.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class Done_BGScroller : public Component {
    CP_COMPONENT(Done_BGScroller)
public:
    float scrollSpeed = 0; // world units per second, leftwards
    float tileSizeZ = 0;   // distance after which the tile is back at its start

    void Start() override;
    void Update() override;

private:
    Vec3 startPosition{};
};

} // namespace cp
