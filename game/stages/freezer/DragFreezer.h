#pragma once
// Moves the freezer stage's pieces under the finger: the stick holder of the current mold onto
// the mold, the stick whose turn it is into the mold, and the mold into the freezer. The
// controller adds it to one piece at a time; it knows its piece by name (from the current mold
// and stick counters) and removes itself once the piece is dropped in place.
#include "game/stages/FrozenMold.h"

namespace cp {

class FreezerScene;

class DragFreezer : public MoldDrag<FreezerScene> {
    CP_COMPONENT(DragFreezer)
private:
    // The drag's steps, called by DragHandler only.
    void PressStep() override;
    void DropStep() override;
    void ReleaseStep() override;
    bool DropAreaNow(DropArea& area) const override;

    enum class Piece { None, StickPiece, Stick, Mold };
    // Which piece this object is right now, by the stage's counters.
    Piece Which() const;
};

} // namespace cp
