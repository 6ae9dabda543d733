#include "game/flow/RateUs.h"

#include "game/ads/GrownUpCheck.h"
#include "game/ads/MobAdsNetwork.h"
#include "game/flow/PersistentKeys.h"
#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Settings.h"
#include "platform/Ui.h"

namespace cp {
namespace {
const char* const kWho = "RateUs";
}

const ClassInfo& RateUs::Info() {
    static const ClassInfo info = ClassBuilder<RateUs>("RateUs")
                                      .field("rateUsBox", &RateUs::rateUsBox)
                                      .field("nextBtn", &RateUs::nextBtn)
                                      .field("buttonAudioSource", &RateUs::buttonAudioSource)
                                      .contentField("buttonClickSound", &RateUs::buttonClickSound)
                                      .method("BtnYes", &RateUs::BtnYes)
                                      .method("BtnNo", &RateUs::BtnNo)
                                      .build();
    return info;
}

void RateUs::Start() {
    // The answers click by themselves, when there is a source to click on.
    if (SceneObject* box = rateUsBox.get(); box && buttonAudioSource.get()) MarkOwnClickSound(*box);
}

void RateUs::BtnYes() {
    PlayClick();
    // The store page leaves the game: only a grown-up goes there, and only then is the rating
    // recorded. A child who closes the check is back at the prompt, which No still closes.
    ComponentRef<RateUs> self(this);
    GrownUpCheck::Ask([self] {
        RateUs* s = self.get();
        if (!s) return;
        Rt().settings().SetInt(keys::rated, 1);
        if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->RateUs();
        s->ReleaseNextButton();
        s->lookup_.SetActive(s->rateUsBox, false, "rateUsBox");
    }, "the store page");
}

void RateUs::BtnNo() {
    PlayClick();
    lookup_.SetActive(rateUsBox, false, "rateUsBox");
    ReleaseNextButton();
}

void RateUs::ReleaseNextButton() {
    lookup_.SetActive(nextBtn, true, "nextBtn");
    lookup_.SetButtonEnabled(nextBtn, true, "nextBtn");
}

void RateUs::PlayClick() {
    if (!buttonAudioSource.get()) return;
    if (auto* source = lookup_.ComponentOf<AudioSource>(buttonAudioSource, "buttonAudioSource", "audio source"))
        source->PlayOneShot(buttonClickSound);
}

} // namespace cp
