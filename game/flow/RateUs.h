#pragma once
// The freezer scene's rating prompt: Yes records the answer and opens the store page, No just
// closes it; both release the freezer's Next button.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class RateUs : public Component {
    CP_COMPONENT(RateUs)
public:
    ObjectRef rateUsBox;
    ObjectRef nextBtn;
    ObjectRef buttonAudioSource; // where the answers click (none: silent)
    std::string buttonClickSound;

    void Start() override;
    void BtnYes();
    void BtnNo();

private:
    void ReleaseNextButton();
    void PlayClick();
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
