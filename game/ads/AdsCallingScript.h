#pragma once
// The advert test panel: a button for every operation of the ad service, and two counters of
// how rewarded adverts ended.
#include <cstdint>

#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class AdsCallingScript : public Component {
    CP_COMPONENT(AdsCallingScript)
public:
    int32_t success = 0;
    int32_t fails = 0;
    ObjectRef successCount; // label showing `success`
    ObjectRef failCOunt;    // label showing `fails`

    void InitializeAds();
    void ShowIntersitial();
    void ShowBanner();
    void HideBanner();
    void ShowRewardedAd();
    void RewardSuccessfull();
    void RewardFailed();

private:
    void Show(const ObjectRef& label, const char* field, int32_t value);
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
