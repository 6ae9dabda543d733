/*
 * Enters the stage's controller and its bottle drag in the one shared class registry, each through
 * its Info().
 */
#include "game/stages/filling/FillingComponents.h"

#include "game/stages/filling/DragFilling.h"
#include "game/stages/filling/Filling.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterFillingComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(Filling::Info());
    registry.Add(DragFilling::Info());
}

} // namespace cp
