#include "game/flow/FlowComponents.h"

#include "platform/ClassInfo.h"

namespace cp {

void RegisterFlowComponents() {
    [[maybe_unused]] auto& registry = ClassRegistry::Get();
}

} // namespace cp
