/*
 * Both calls look up the audio source by name each time and act only when its playing state would
 * change, so a request repeated every frame neither restarts a sound nor stops it twice.
 */
#include "game/presentation/sound/SoundController.h"

#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"
#include "platform/Runtime.h"

namespace cp {

SoundController& SoundController::Inst() { return Rt().shared().Get<SoundController>(); }

void SoundController::SoundPlaying(const std::string& SName) {
    auto* source = lookup_.ComponentOf<AudioSource>(SName, "audio source");
    if (source && !source->isPlaying()) source->Play();
}

void SoundController::SoundStop(const std::string& SName) {
    auto* source = lookup_.ComponentOf<AudioSource>(SName, "audio source");
    if (source && source->isPlaying()) source->Stop();
}

} // namespace cp
