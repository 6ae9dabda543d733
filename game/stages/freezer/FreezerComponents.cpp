/*
 * Registers the stage's controller and the drag component that the controller adds to pieces while
 * the stage runs.
 */
#include "game/stages/freezer/FreezerComponents.h"

#include "game/stages/freezer/DragFreezer.h"
#include "game/stages/freezer/FreezerScene.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterFreezerComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(FreezerScene::Info());
    registry.Add(DragFreezer::Info());
}

} // namespace cp
