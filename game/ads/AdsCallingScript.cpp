/*
 * Passes a scene's ad requests on to MobAdsNetwork and counts how rewarded ads end. Each request
 * looks the network up afresh through Reach, so no pointer to it is kept between calls. The
 * outcome of a rewarded ad comes back through two callbacks, which raise a count and write it to a
 * text label.
 */
#include "game/ads/AdsCallingScript.h"

#include <string>

#include "game/ads/MobAdsNetwork.h"
#include "game/presentation/SceneLookup.h"
#include "platform/ClassBuilder.h"
#include "platform/Ui.h"

namespace cp {
namespace {
const char* const kWho = "AdsCallingScript";
}

const ClassInfo& AdsCallingScript::Info() {
    // Built on the first call and shared afterwards. The two label references are listed as
    // fields, but the running counts are not.
    static const ClassInfo info = ClassBuilder<AdsCallingScript>("AdsCallingScript")
                                      .field("successCount", &AdsCallingScript::successCount)
                                      .field("failCOunt", &AdsCallingScript::failCOunt)
                                      .method("InitializeAds", &AdsCallingScript::InitializeAds)
                                      .method("ShowIntersitial", &AdsCallingScript::ShowIntersitial)
                                      .method("ShowBanner", &AdsCallingScript::ShowBanner)
                                      .method("HideBanner", &AdsCallingScript::HideBanner)
                                      .method("ShowRewardedAd", &AdsCallingScript::ShowRewardedAd)
                                      .method("RewardSuccessfull", &AdsCallingScript::RewardSuccessfull)
                                      .method("RewardFailed", &AdsCallingScript::RewardFailed)
                                      .build();
    return info;
}

void AdsCallingScript::InitializeAds() {
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->InitializeAds();
    // Only the labels start again; the counts go on from where they were.
    Show(successCount, "successCount", 0);
    // With two failures counted, the label now reads 0 and the next failure writes 3, not 1.
    Show(failCOunt, "failCOunt", 0);
}

void AdsCallingScript::ShowIntersitial() {
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->ShowInterstitial();
}

void AdsCallingScript::ShowBanner() {
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->showBanner();
}

void AdsCallingScript::HideBanner() {
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->HideBanner();
}

void AdsCallingScript::ShowRewardedAd() {
    MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho);
    if (!ads) {
        // Without a network no callback would ever come, so the failure is counted at once.
        RewardFailed();
        return;
    }
    // The callbacks hold this reference instead of a bare this and test get() first, so an outcome
    // that arrives after the component is gone is dropped.
    ComponentRef<AdsCallingScript> self(this);
    ads->ShowRewardedAd([self] { if (auto* s = self.get()) s->RewardSuccessfull(); },
                        [self] { if (auto* s = self.get()) s->RewardFailed(); });
}

void AdsCallingScript::RewardSuccessfull() {
    success = success + 1;
    Show(successCount, "successCount", success);
}

void AdsCallingScript::RewardFailed() {
    fails = fails + 1;
    Show(failCOunt, "failCOunt", fails);
}

void AdsCallingScript::Show(const ObjectRef& label, const char* field, int32_t value) {
    // A label that yields no Text is skipped; the count was raised before this call and is kept.
    if (auto* text = lookup_.ComponentOf<Text>(label, field, "text label")) text->text = std::to_string(value);
}

} // namespace cp
