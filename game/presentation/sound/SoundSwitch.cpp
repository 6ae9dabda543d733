/*
 * The audio device's muted flag is the working state and the stored setting is its copy for the
 * next start: a toggle flips what the device reports, sets the device first and then writes the
 * setting. The speaker button keeps no state of its own and takes its picture from the device, so
 * it also follows a change made elsewhere.
 */
#include "game/presentation/sound/SoundSwitch.h"

#include "game/flow/PersistentKeys.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "platform/Ui.h"

namespace cp {

namespace sound {

bool StoredMuted(const Settings& settings) { return settings.GetInt(keys::Muted) == 1; }

void ApplyStoredMute(Runtime& rt) { rt.audio().SetMuted(StoredMuted(rt.settings())); }

void SetMuted(Runtime& rt, bool muted) {
    rt.audio().SetMuted(muted);
    if (!rt.settings().SetInt(keys::Muted, muted ? 1 : 0))
        LogWarning("sound: could not store the sound switch; it holds until the game ends");
    Log(muted ? "sound: off" : "sound: on");
}

void ToggleMute(Runtime& rt) { SetMuted(rt, !rt.audio().muted()); }

} // namespace sound

const ClassInfo& SoundButton::Info() {
    static const ClassInfo info = ClassBuilder<SoundButton>("SoundButton")
                                      .field("on", &SoundButton::on)
                                      .field("off", &SoundButton::off)
                                      .method("Toggle", &SoundButton::Toggle)
                                      .build();
    return info;
}

void SoundButton::Toggle() {
    sound::ToggleMute(Rt());
    ShowState();
}

void SoundButton::ShowState() {
    auto* image = object().GetComponent<Image>();
    if (!image) return;
    const std::string& look = Rt().audio().muted() ? off : on;
    // This runs every frame, so the path is assigned only when the look changes.
    if (image->sprite != look) image->sprite = look;
}

} // namespace cp
