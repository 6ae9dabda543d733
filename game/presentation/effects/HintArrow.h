#pragma once
// The stages' one hint arrow moved to a new place: hidden while it moves, its bob stopped, and
// started again there, pointing down or (sideways) to the left.
#include "platform/SceneObject.h"

namespace cp {

void MoveHintArrow(SceneObject& arrow, float x, float y, bool sideways = false);

} // namespace cp
