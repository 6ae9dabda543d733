#pragma once
// Where world and canvas units land in the render target. SDL pixels have their origin at the
// top-left corner with y going down; the runtime's pixels start bottom-left with y going up.
#include "platform/DrawList.h"
#include "platform/Math.h"

namespace cp::sdl {

struct ViewMapping {
    float pixelsPerUnit = 1;   // the same for world and canvas units
    float left = 0, bottom = 0; // world point at the viewport's bottom-left corner
    Viewport viewport;          // runtime pixels (bottom-left origin)
    int targetHeight = 1;       // render target height in pixels

    // `ui`: canvas units, centred on the view whatever the camera's position.
    static ViewMapping For(const DrawList& list, int targetHeight, bool ui);

    // A world (or canvas) point to SDL pixel coordinates (top-left origin, continuous).
    Vec2 ToTarget(Vec2 p) const {
        const float x = viewport.x + (p.x - left) * pixelsPerUnit;
        const float yUp = viewport.y + (p.y - bottom) * pixelsPerUnit;
        return {x, static_cast<float>(targetHeight) - yUp};
    }
};

} // namespace cp::sdl
