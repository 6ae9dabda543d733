/*
 * Registers the two test drags by name with their numeric zone and drop pose, and decides when a
 * held piece counts as dropped.
 */
#include "FixtureDrag.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"

namespace cp::test {

const ClassInfo& FixtureDrag::Info() {
    // `target` is not registered as a field here; the tests set it in code.
    static const ClassInfo info = ClassBuilder<FixtureDrag>("FixtureDrag", &DragHandler::Info())
                                      .field("minX", &FixtureDrag::minX)
                                      .field("minY", &FixtureDrag::minY)
                                      .field("maxX", &FixtureDrag::maxX)
                                      .field("maxY", &FixtureDrag::maxY)
                                      .field("dropAt", &FixtureDrag::dropAt)
                                      .build();
    return info;
}

const ClassInfo& FixtureGuardedDrag::Info() {
    static const ClassInfo info = ClassBuilder<FixtureGuardedDrag>("FixtureGuardedDrag", &FixtureDrag::Info()).build();
    return info;
}

void FixtureDrag::DropStep() {
    // A non-empty `target` replaces the rectangle entirely. The rectangle's edges are outside:
    // with minX 2, a piece at x = 2 stays held.
    if (!target.empty() ? !InsideBoundsOf(target) : !InsideRect(minX, minY, maxX, maxY)) return;
    AcceptDrop();
    SetSortingOrder(kDroppedOrder);
    transform().SetLocalPosition(dropAt);
    Log("FixtureDrag: dropped " + name());
}

void RegisterFixtureDrags() {
    ClassRegistry::Get().Add(FixtureDrag::Info());
    ClassRegistry::Get().Add(FixtureGuardedDrag::Info());
}

} // namespace cp::test
