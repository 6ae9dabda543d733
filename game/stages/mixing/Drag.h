#pragma once
// The drag of the mixing stage's ingredients: the two milk bottles, the powder, sugar and cream
// spoons and the oil bottle, each known by its object's name. The controller adds one when it
// is an object's turn (again for a spoon's second trip); an accepted drop removes it and hands
// the step back to the controller. Drag frames count only after a press of this component.
#include "game/presentation/interaction/StageDrag.h"

namespace cp {

class Mixing;
namespace mixing {
struct Spoon;
struct Zone;
} // namespace mixing

class Drag : public StageDrag<Mixing> {
    CP_COMPONENT(Drag)
public:
    Drag() { GuardWithStop(); }

private:
    // The drag's steps, called by DragHandler only.
    void PressStep() override;
    void DropStep() override;
    void ReleaseStep() override;
    bool DropAreaNow(DropArea& area) const override;

    void Hold();
    // Part of an accepted drop: this component and the collider go, the arrow hides.
    void DropAt(float x, float y, int order);
    bool IsCurrentBottle() const;
    bool Inside(const mixing::Zone& z) const;
    void DropSpoon(const mixing::Spoon& s);
};

} // namespace cp
