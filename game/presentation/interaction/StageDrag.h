#pragma once
// The base of a stage's drag components: a DragHandler that reports to its stage's controller C
// (found through C::kController, a missing one named once) and moves the controller's hint arrow.
// A stage drag derives from StageDrag<Controller> and fills in the DragHandler hooks.
#include "game/presentation/interaction/DragHandler.h"

namespace cp {

template <class C> class StageDrag : public DragHandler {
protected:
    C* Controller() { return lookup_.template Controller<C>(); }
    // The controller's hint arrow, bobbing down at a world point.
    void DownArrow(float x, float y) {
        if (C* c = Controller()) c->downArrow(x, y);
    }
};

} // namespace cp
