/*
 * Asks whether adverts may be personalised, keeps the answer in the settings and starts the ad
 * service from it. At the start a recorded answer closes the question and initialises the adverts,
 * while a missing one opens the question. Accept and Decline go through GrownUpCheck, and Answer
 * runs only when that check is passed. The privacy text and the reopened question just switch
 * panels and change no setting.
 */
#include "game/ads/ConcentAndPolicy.h"

#include "game/ads/GrownUpCheck.h"
#include "game/ads/MobAdsNetwork.h"
#include "game/flow/PersistentKeys.h"
#include "game/presentation/SceneLookup.h"
#include "platform/Ads.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"

namespace cp {
namespace {
const char* const kWho = "ConcentAndPolicy";
}

const ClassInfo& ConcentAndPolicy::Info() {
    static const ClassInfo info = ClassBuilder<ConcentAndPolicy>("ConcentAndPolicy")
                                      .field("consentPanel", &ConcentAndPolicy::consentPanel)
                                      .field("privacyPanel", &ConcentAndPolicy::privacyPanel)
                                      .method("Accept", &ConcentAndPolicy::Accept)
                                      .method("Decline", &ConcentAndPolicy::Decline)
                                      .method("ShowPrivacy", &ConcentAndPolicy::ShowPrivacy)
                                      .method("PrivacyOkay", &ConcentAndPolicy::PrivacyOkay)
                                      .method("ShowConsent", &ConcentAndPolicy::ShowConsent)
                                      .build();
    return info;
}

void ConcentAndPolicy::Start() {
    // The presence of the key decides, not its value: a recorded 0 starts the adverts too, and
    // they are then requested as not personalised.
    if (object().runtime().settings().HasKey(keys::ConsentSet)) {
        if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->InitializeAds();
        lookup_.SetActive(consentPanel, false, "consentPanel");
    } else {
        lookup_.SetActive(consentPanel, true, "consentPanel");
    }
}

void ConcentAndPolicy::Accept() {
    // This component may be gone by the time the number is typed, so the callback holds a
    // reference and tests it before answering.
    ComponentRef<ConcentAndPolicy> self(this);
    GrownUpCheck::Ask([self] { if (auto* s = self.get()) s->Answer(1); }, "personalised adverts: yes");
}

void ConcentAndPolicy::Decline() {
    ComponentRef<ConcentAndPolicy> self(this);
    GrownUpCheck::Ask([self] { if (auto* s = self.get()) s->Answer(0); }, "personalised adverts: no");
}

void ConcentAndPolicy::Answer(int value) {
    // Stored before the service is started, because InitializeAds reads the answer from the
    // settings.
    object().runtime().settings().SetInt(keys::ConsentSet, value);
    lookup_.SetActive(consentPanel, false, "consentPanel");
    // A changed answer counts from the next request on, for the mediated network too.
    object().runtime().ads().SetSecondNetworkConsent(value == 1);
    // Once the service is initialised this call returns at once, so the consent call above is what
    // carries a changed answer to the second network.
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->InitializeAds();
}

void ConcentAndPolicy::ShowPrivacy() { lookup_.SetActive(privacyPanel, true, "privacyPanel"); }

void ConcentAndPolicy::PrivacyOkay() { lookup_.SetActive(privacyPanel, false, "privacyPanel"); }

void ConcentAndPolicy::ShowConsent() { lookup_.SetActive(consentPanel, true, "consentPanel"); }

} // namespace cp
