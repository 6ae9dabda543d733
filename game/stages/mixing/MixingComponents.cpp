/*
 * Adds the class descriptions of the stage component and its two drag components to the one shared
 * class registry.
 */
#include "game/stages/mixing/MixingComponents.h"

#include "game/stages/mixing/Drag.h"
#include "game/stages/mixing/DragRotation.h"
#include "game/stages/mixing/Mixing.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterMixingComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(Mixing::Info());
    registry.Add(Drag::Info());
    registry.Add(DragRotation::Info());
}

} // namespace cp
