#pragma once
// The game's single advert service. Every caller goes through MobAdsNetwork::instance, which the
// first scene of the app creates; it survives every scene change, and a copy in a scene loaded
// later removes itself. The instance and the slots are class-wide fields kept by the runtime.
//
// Once the SDK is ready the service loads a banner, an interstitial (ids in rotation) and a
// rewarded advert and keeps them loaded: a used advert is replaced at once, a failed load is
// tried again after a pause that doubles from 1 s up to a minute (with no network an immediate
// retry would spin for ever). Every request says whether a grown-up agreed to personalised
// adverts ("ConsentSet" = 1); otherwise it carries "npa" = "1". Every request also says that it
// is for a child: "tag_for_child_directed_treatment" = "1" and "max_ad_content_rating" = "G".
// No advert comes over a box for grown-ups (GrownUpsBox): a full-screen advert asked for meanwhile
// is not shown, and the banner steps aside until the box has gone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/Component.h"
#include "platform/SharedState.h"

namespace cp {

class MobAdsNetwork : public Component {
    CP_COMPONENT(MobAdsNetwork)
public:
    // The ad network's published test units.
    static constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* kTestRewardedId = "ca-app-pub-3940256099942544/5224354917";
    static constexpr float kFirstRetry = 1.0f;  // seconds before the first retry of a failed load
    static constexpr float kLongestRetry = 60.0f;

    static inline ClassWide<MobAdsNetwork*> instance{nullptr};
    // The advert slots, owned by the service; empty until adverts are loaded into them.
    static inline ClassWide<std::shared_ptr<BannerView>> bannerView{nullptr};
    static inline ClassWide<std::shared_ptr<InterstitialAd>> interstitial{nullptr};
    static inline ClassWide<std::shared_ptr<RewardedAd>> rewardedAd{nullptr};

    bool initialized = false; // the SDK reported that it is ready
    std::string PackageName;
    std::string BannerID = kTestBannerId;
    std::string RewardedVideoId = kTestRewardedId;
    std::vector<std::string> InterstitialIds;
    int interstitialCounter = -1;
    bool bannerUsed = true, intersitialUsed = true, rewardedAdUsed = true;
    std::function<void()> successAction, failAction;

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
    void ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail);
    // A box for grown-ups came or went (GrownUpsBox): the banner steps aside or comes back.
    void GrownUpsBoxesChanged();

    AdRequest CreateAdRequest();
    void loadBanner();
    void LoadInterstitial(int id);
    void LoadInterstitial();
    void CreateAndLoadRewardedAd();
    void RemoveRewardedEvents();

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleRewardedAdClosed();
    void OnSuccess();

    // The pause before the next retry of a failed load, in seconds.
    float interstitialRetry() const { return interstitialRetry_; }
    float rewardedRetry() const { return rewardedRetry_; }

private:
    void OnInitialized();
    void UnsubscribeInterstitial();
    void RetryInterstitial();
    void RetryRewarded();
    // A handler of this service that does nothing once the service is gone.
    AdHandler Bound(void (MobAdsNetwork::*handler)());
    AdMessageHandler Bound(void (MobAdsNetwork::*handler)(const std::string&));

    // Shows or hides the banner: on screen when the game wants it and no box for grown-ups is up.
    void PlaceBanner();

    // What the game last asked of the banner (a loaded banner is on screen until hidden).
    bool bannerWanted_ = false;
    float interstitialRetry_ = kFirstRetry;
    float rewardedRetry_ = kFirstRetry;
    bool warnedNoInterstitialIds_ = false;
};

} // namespace cp
