#pragma once
// The main menu's leave-the-game box: the back key opens it (while the menu allows it), Yes quits,
// No closes it and makes the menu usable again.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class ExitPopUp : public Component {
    CP_COMPONENT(ExitPopUp)
public:
    ObjectRef ExitPopBg;          // the box with its Yes and No buttons
    ObjectRef blackTexture;       // dark overlay behind the box
    ObjectRef PrivacyOfMainPage;  // may be empty: hidden while the box is open
    ObjectRef buttonAudioSource;  // the object whose audio source plays the click
    std::string buttonClickSound; // clip of the click

    void Start() override;
    void Update() override;

    void YesButton();
    void NoButton();

private:
    void PlayClick();
    void SetButtonInteractable(const std::string& name, bool on);
    // A back key still held from the scene before does not count: it must be let go first.
    bool backReleased_ = false;
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
