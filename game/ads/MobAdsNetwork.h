#pragma once
// The game's single advert service. Every caller goes through MobAdsNetwork::instance, which the
// first scene of the app creates; it survives every scene change.
#include <string>

#include "platform/Component.h"

namespace cp {

class MobAdsNetwork : public Component {
    CP_COMPONENT(MobAdsNetwork)
public:
    static MobAdsNetwork* instance;

    bool initialized = false;
    std::string PackageName;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void InitializeAds();
    void showBanner();
    void HideBanner();
    void ShowInterstitial();
    void RateUs();
};

} // namespace cp
