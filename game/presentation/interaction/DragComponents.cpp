/*
 * Adds the descriptions of both drag classes to the class registry, which must happen before
 * anything looks them up by name.
 */
#include "game/presentation/interaction/DragComponents.h"

#include "game/presentation/interaction/DragGesture.h"
#include "game/presentation/interaction/DragHandler.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterDragComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(DragGesture::Info());
    registry.Add(DragHandler::Info());
}

} // namespace cp
