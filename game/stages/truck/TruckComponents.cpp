/*
 * Puts the loading controller and the box drag into the one shared registry, each by its class
 * info.
 */
#include "game/stages/truck/TruckComponents.h"

#include "game/stages/truck/DragBox.h"
#include "game/stages/truck/LoadingBox.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterTruckComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(LoadingBox::Info());
    registry.Add(DragBox::Info());
}

} // namespace cp
