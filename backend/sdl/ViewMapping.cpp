/*
 * Works out the scale and bottom-left corner that ToTarget applies to points; the scale comes from
 * the heights alone, while list.aspect only moves the left edge.
 */
#include "backend/sdl/ViewMapping.h"

namespace cp::sdl {

ViewMapping ViewMapping::For(const DrawList& list, int targetHeight, bool ui) {
    ViewMapping m;
    m.viewport = list.viewport;
    m.targetHeight = targetHeight;
    const float viewHeight = list.viewHeight > 0 ? list.viewHeight : kViewHeight;
    m.pixelsPerUnit = list.viewport.height / viewHeight;
    const Vec2 centre = ui ? Vec2{} : list.viewCenter;
    m.left = centre.x - viewHeight * list.aspect / 2;
    m.bottom = centre.y - viewHeight / 2;
    return m;
}

} // namespace cp::sdl
