/*
 * Keeps one ad service across scenes and passes requests on to the platform's ad interface. The
 * first Awake claims the class-wide instance, Reach hands it to callers, and OnDestroy gives it up
 * again. InitializeAds passes on the recorded consent and starts the SDK, whose completion
 * callback sets `initialized`. Showing and hiding work on the slots and do nothing while a slot is
 * empty.
 */
#include "game/ads/MobAdsNetwork.h"

#include "game/flow/PersistentKeys.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace cp {

const ClassInfo& MobAdsNetwork::Info() {
    static const ClassInfo info = ClassBuilder<MobAdsNetwork>("MobAdsNetwork")
                                      .field("PackageName", &MobAdsNetwork::PackageName)
                                      .method("InitializeAds", &MobAdsNetwork::InitializeAds)
                                      .method("showBanner", &MobAdsNetwork::showBanner)
                                      .method("HideBanner", &MobAdsNetwork::HideBanner)
                                      .method("ShowInterstitial", &MobAdsNetwork::ShowInterstitial)
                                      .method("RateUs", &MobAdsNetwork::RateUs)
                                      .build();
    return info;
}

MobAdsNetwork* MobAdsNetwork::Reach(const std::string& caller) {
    if (!instance) LogWarning(caller + ": there is no ad service in this run; no advert");
    return instance;
}

void MobAdsNetwork::Awake() {
    // A second copy leaves before it can replace the instance or be kept across scenes; callers go
    // on using the first.
    if (instance && instance != this) {
        object().Destroy();
        return;
    }
    instance = this;
    object().DontDestroyOnLoad();
}

void MobAdsNetwork::OnDestroy() {
    // A copy turned away by Awake must not clear the instance and the slots of the live service.
    if (instance != this) return;
    instance = nullptr;
    // The slots belong to the service and go with it (only at the end of a run).
    bannerView = nullptr;
    interstitial = nullptr;
    rewardedAd = nullptr;
}

void MobAdsNetwork::Start() {
    if (instance && instance->initialized) return;
    if (PackageName.empty()) LogError("Enter a valid package name in inspector view!");
    else Log("Package Name IS :" + object().runtime().app().Identifier());
}

void MobAdsNetwork::InitializeAds() {
    if (initialized) return;
    Runtime& rt = object().runtime();
    // A missing answer counts as no, just like a stored 0; only a stored 1 gives consent.
    const bool consent = rt.settings().HasKey(keys::ConsentSet) && rt.settings().GetInt(keys::ConsentSet) == 1;
    rt.ads().SetSecondNetworkConsent(consent);
    // Each call asks for an initialisation of its own; `initialized` is set only on completion.
    ComponentRef<MobAdsNetwork> self(this);
    // Completion may come after the service is gone; the reference then gives null and nothing is
    // touched.
    rt.ads().Initialize([self] {
        if (MobAdsNetwork* service = self.get()) service->OnInitialized();
    });
}

void MobAdsNetwork::OnInitialized() {
    initialized = true;
    // Loading adverts into the slots comes here, once the SDK has them.
}

void MobAdsNetwork::showBanner() {
    if (bannerView) bannerView->Show();
}

void MobAdsNetwork::HideBanner() {
    if (bannerView) bannerView->Hide();
}

void MobAdsNetwork::ShowInterstitial() {
    // An advert that is still loading is skipped, not waited for, and the caller is not told.
    if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

void MobAdsNetwork::RateUs() {
    auto& app = object().runtime().app();
    // The market scheme opens the store on Android. The page comes from the app's own identifier;
    // PackageName plays no part in it.
    app.OpenURL("market://details?id=" + app.Identifier());
}

} // namespace cp
