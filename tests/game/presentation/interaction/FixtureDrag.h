#pragma once
// A drag component for tests only: one strict drop zone, a fixed drop pose, back to rest on
// release. Shows the skeleton the stage drag components share.
#include <string>

#include "game/presentation/interaction/DragHandler.h"

namespace cp::test {

class FixtureDrag : public DragHandler {
    CP_COMPONENT(FixtureDrag)
public:
    float minX = 1000, minY = 1000, maxX = 1001, maxY = 1001;
    Vec3 dropAt{};
    std::string target; // when set, the drop is on this object's sprite instead of the zone
    static constexpr int kHeldOrder = 50, kDroppedOrder = 7;

protected:
    void PressStep() override { SetSortingOrder(kHeldOrder); }
    void DropStep() override;
    void ReleaseStep() override { ReturnToRest(); }
};

// The same, guarded by `stop` like the mixing stage's Drag.
class FixtureGuardedDrag : public FixtureDrag {
    CP_COMPONENT(FixtureGuardedDrag)
public:
    FixtureGuardedDrag() { GuardWithStop(); }
};

void RegisterFixtureDrags();

} // namespace cp::test
