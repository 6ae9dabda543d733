#include "game/ads/AdsComponents.h"

#include "game/ads/MobAdsNetwork.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterAdsComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(MobAdsNetwork::Info());
}

} // namespace cp
