/*
 * Puts the component classes of the adverts into the shared class registry, one Info() record
 * each. A new component class of the adverts needs its own Add line here before scene files can
 * name it.
 */
#include "game/ads/AdsComponents.h"

#include "game/ads/AdsCallingScript.h"
#include "game/ads/ConcentAndPolicy.h"
#include "game/ads/GrownUpCheck.h"
#include "game/ads/GrownUpsBox.h"
#include "game/ads/LanguageChoice.h"
#include "game/ads/MobAdsNetwork.h"
#include "game/ads/StoreNotice.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterAdsComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(MobAdsNetwork::Info());
    registry.Add(ConcentAndPolicy::Info());
    registry.Add(AdsCallingScript::Info());
    registry.Add(GrownUpCheck::Info());
    registry.Add(GrownUpsBox::Info());
    registry.Add(StoreNotice::Info());
    registry.Add(LanguageChoice::Info());
}

} // namespace cp
