#include "game/stages/milking/MilkingComponents.h"

#include "platform/ClassInfo.h"

namespace cp {

void RegisterMilkingComponents() {
    [[maybe_unused]] auto& registry = ClassRegistry::Get();
}

} // namespace cp
