#include "game/ads/MobAdsNetwork.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace cp {

MobAdsNetwork* MobAdsNetwork::instance = nullptr;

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

void MobAdsNetwork::Awake() {
    if (instance && instance != this) {
        object().Destroy();
        return;
    }
    instance = this;
    object().DontDestroyOnLoad();
}

void MobAdsNetwork::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MobAdsNetwork::Start() {
    if (instance && instance->initialized) return;
    if (PackageName.empty()) LogError("Enter a valid package name in inspector view!");
    else Log("Package Name IS :" + Rt().app().Identifier());
}

// Filled in with the ads SDK: until adverts are loaded, showing and hiding do nothing.
void MobAdsNetwork::InitializeAds() {}
void MobAdsNetwork::showBanner() {}
void MobAdsNetwork::HideBanner() {}
void MobAdsNetwork::ShowInterstitial() {}
void MobAdsNetwork::RateUs() { Rt().app().OpenURL("market://details?id=" + Rt().app().Identifier()); }

} // namespace cp
