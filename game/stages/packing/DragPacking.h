#pragma once
// The drag of the packing stage. The controller adds one to the piece whose turn it is: the
// freezer mold (dropped on the table mold), a bar pulled out of the table mold (dropped on its
// wrapper) or a closed pack (dropped into the box). Which piece it is comes from its name and
// the stage's counters, read at every event.
#include "game/stages/FrozenMold.h"

namespace cp {

class Packing;

class DragPacking : public MoldDrag<Packing> {
    CP_COMPONENT(DragPacking)
private:
    // The drag's steps, called by DragHandler only.
    void PressStep() override;
    void DropStep() override;
    void ReleaseStep() override;
    bool DropAreaNow(DropArea& area) const override;

    enum Kind { kMold = 1, kBar = 2, kPack = 4 };
    int KindsOfThis() const; // the kinds whose current name is this object's
    void ArrowDown(float x, float y);
    void DropMold();
    void DropBar();
    void DropPack();
};

} // namespace cp
