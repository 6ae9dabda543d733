#pragma once
// The grown-ups' answer to whether adverts may be chosen for the player ("ConsentSet": 1 yes,
// 0 no, absent not asked yet), and the privacy text. The question is shown while no answer is
// recorded, and again from "Adverts choice" so that an answer can be withdrawn as easily as it
// was given; an answer, and every later change of it, is given behind the grown-up check. A
// recorded answer starts the adverts as soon as the component starts (it sits on an object that is
// always active, not on the box that shows its panels); an answer starts them at once.
#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class ConcentAndPolicy : public Component {
    CP_COMPONENT(ConcentAndPolicy)
public:
    ObjectRef consentPanel; // the question, with an accept and a decline button
    ObjectRef privacyPanel; // the privacy text, with an OK button

    void Start() override;

    // Buttons. Accept and Decline ask the grown-up check first; ShowConsent opens the question
    // again so that the answer can be changed.
    void Accept();
    void Decline();
    void ShowPrivacy();
    void PrivacyOkay();
    void ShowConsent();

private:
    void Answer(int value);
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
