#include "game/ads/AdsComponents.h"

#include "platform/ClassInfo.h"

namespace cp {

void RegisterAdsComponents() {
    [[maybe_unused]] auto& registry = ClassRegistry::Get();
}

} // namespace cp
