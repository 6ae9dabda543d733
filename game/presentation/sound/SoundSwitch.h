#pragma once
// Sound on or off, as the grown-ups chose it (the menu's speaker button, or M in a window), kept
// on the device under keys::Muted so that the next start is as quiet as this one.
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class Runtime;
class Settings;

namespace sound {
// Only a stored 1 is "off"; a missing or damaged value (any other number) means the sound is on.
bool StoredMuted(const Settings& settings);
// The sound device follows the stored choice (a front end calls this once it has its device).
void ApplyStoredMute(Runtime& rt);
// Turns the sound off or on and stores the choice.
void SetMuted(Runtime& rt, bool muted);
void ToggleMute(Runtime& rt);
} // namespace sound

// The speaker button of the main menu: its picture shows whether the sound is on ("on") or off
// ("off", both sprite paths set in the scene); its click calls Toggle.
class SoundButton : public Component {
    CP_COMPONENT(SoundButton)
public:
    std::string on = "Menu/sound-on";
    std::string off = "Menu/sound-off";

    void Start() override { ShowState(); }
    // The M key may change the sound while the menu is up.
    void Update() override { ShowState(); }
    void Toggle();

private:
    void ShowState();
};

} // namespace cp
