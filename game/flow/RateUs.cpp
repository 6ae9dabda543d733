#include "game/flow/RateUs.h"

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/PersistentKeys.h"
#include "game/presentation/SceneLookup.h"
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
                                      .method("BtnYes", &RateUs::BtnYes)
                                      .method("BtnNo", &RateUs::BtnNo)
                                      .build();
    return info;
}

void RateUs::BtnYes() {
    Rt().settings().SetInt(keys::rated, 1);
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->RateUs();
    ReleaseNextButton();
    SetActiveOrReport(rateUsBox, false, "rateUsBox", kWho);
}

void RateUs::BtnNo() {
    SetActiveOrReport(rateUsBox, false, "rateUsBox", kWho);
    ReleaseNextButton();
}

void RateUs::ReleaseNextButton() {
    SetActiveOrReport(nextBtn, true, "nextBtn", kWho);
    if (auto* button = ComponentOrReport<Button>(nextBtn, "nextBtn", kWho, "button")) button->SetEnabled(true);
}

} // namespace cp
