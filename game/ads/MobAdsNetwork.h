#pragma once
// The game's single advert service. Every caller goes through MobAdsNetwork::instance, which the
// first scene of the app creates; it survives every scene change, and a copy in a scene loaded
// later removes itself. The instance and the slots are class-wide fields kept by the runtime.
#include <memory>
#include <string>

#include "platform/Ads.h"
#include "platform/Component.h"
#include "platform/SharedState.h"

namespace cp {

class MobAdsNetwork : public Component {
    CP_COMPONENT(MobAdsNetwork)
public:
    static inline ClassWide<MobAdsNetwork*> instance{nullptr};
    // The advert slots, owned by the service; empty until adverts are loaded into them.
    static inline ClassWide<std::shared_ptr<BannerView>> bannerView{nullptr};
    static inline ClassWide<std::shared_ptr<InterstitialAd>> interstitial{nullptr};
    static inline ClassWide<std::shared_ptr<RewardedAd>> rewardedAd{nullptr};

    bool initialized = false; // the SDK reported that it is ready
    std::string PackageName;

    // The live service, or nullptr with one log line naming the caller (a scene started on its
    // own, without the main menu, has none).
    static MobAdsNetwork* Reach(const std::string& caller);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void InitializeAds();
    void showBanner();
    void HideBanner();
    void ShowInterstitial();
    void RateUs();

private:
    void OnInitialized();
};

} // namespace cp
