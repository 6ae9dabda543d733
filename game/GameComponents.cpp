#include "game/GameComponents.h"

#include "platform/ClassInfo.h"

namespace cp {

void RegisterGameComponents() {
    [[maybe_unused]] auto& r = ClassRegistry::Get();
}

} // namespace cp
