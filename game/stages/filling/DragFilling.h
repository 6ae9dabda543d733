#pragma once
// Carrying a flavour bottle of the filling stage up to its machine's inlet. The controller adds
// this to the bottle whose turn it is once the bottle has arrived; while held, the hint arrow
// points at the inlet; as soon as the bottle is inside the inlet's zone it snaps into its
// pouring pose, this component and the bottle's collider go, and the controller pours. Let go
// anywhere else, the bottle goes back to where it waited and the arrow points at it again.
#include "game/presentation/interaction/StageDrag.h"

namespace cp {

class Filling;

class DragFilling : public StageDrag<Filling> {
    CP_COMPONENT(DragFilling)
private:
    // The drag's steps, called by DragHandler only.
    void PressStep() override;
    void DropStep() override;
    void ReleaseStep() override;
    bool DropAreaNow(DropArea& area) const override;
};

} // namespace cp
