/*
 * Registers the two drag component classes with the class registry, so that they can be looked up
 * there.
 */
#include "game/presentation/DragComponents.h"

#include "game/presentation/DragGesture.h"
#include "game/presentation/DragHandler.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterDragComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(DragGesture::Info());
    registry.Add(DragHandler::Info());
}

} // namespace cp
