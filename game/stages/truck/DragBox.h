#pragma once
// Carrying the current box of the truck loading stage onto the truck. While held the box stands
// upright, stops wobbling and the hint arrow over the loading area shows; as soon as the box is
// inside the loading area "BoxD" it is set down at the truck's door, this component and the
// box's collider go, and the controller slides it in. Let go anywhere else, it goes back to
// where it stood and wobbles again.
#include "game/presentation/interaction/StageDrag.h"

namespace cp {

class LoadingBox;

class DragBox : public StageDrag<LoadingBox> {
    CP_COMPONENT(DragBox)
public:
    static constexpr int kLoadedOrder = 3;  // on the truck, above its body

private:
    // The drag's steps, called by DragHandler only.
    void PressStep() override;
    void DropStep() override;
    void ReleaseStep() override;
    bool DropAreaNow(DropArea& area) const override;

    // Whether this is the box whose turn it is; only that one reacts.
    bool IsCurrentBox() const;
};

} // namespace cp
