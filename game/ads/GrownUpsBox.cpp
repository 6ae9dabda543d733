/*
 * Counts the boxes for grown-ups that are enabled and tells the ad service at each change.
 */
#include "game/ads/GrownUpsBox.h"

#include "game/ads/MobAdsNetwork.h"
#include "platform/ClassBuilder.h"

namespace cp {

const ClassInfo& GrownUpsBox::Info() {
    static const ClassInfo info = ClassBuilder<GrownUpsBox>("GrownUpsBox").build();
    return info;
}

void GrownUpsBox::Count(bool on) {
    // Being disabled and then destroyed calls this twice with false; the flag makes the box count
    // down only once.
    if (on == counted_) return;
    counted_ = on;
    open = open + (on ? 1 : -1);
    // Told after the count has changed, because the service reads AnyOpen to place the banner.
    if (MobAdsNetwork::instance) MobAdsNetwork::instance->GrownUpsBoxesChanged();
}

} // namespace cp
