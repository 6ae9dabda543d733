#include "game/presentation/PresentationComponents.h"

#include "platform/ClassInfo.h"

namespace cp {

void RegisterPresentationComponents() {
    [[maybe_unused]] auto& registry = ClassRegistry::Get();
}

} // namespace cp
