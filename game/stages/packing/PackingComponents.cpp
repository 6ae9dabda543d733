/*
 * Hands the class info of the packing controller and of its drag component to the one shared
 * registry.
 */
#include "game/stages/packing/PackingComponents.h"

#include "game/stages/packing/DragPacking.h"
#include "game/stages/packing/Packing.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterPackingComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(Packing::Info());
    registry.Add(DragPacking::Info());
}

} // namespace cp
