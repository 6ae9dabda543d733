#include "game/presentation/sound/SoundController.h"

#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"

namespace cp {

SoundController* SoundController::inst = nullptr;

SoundController& SoundController::Inst() {
    if (!inst) inst = new SoundController(); // lives until the app ends
    return *inst;
}

void SoundController::SoundPlaying(const std::string& SName) {
    auto* source = FindComponentOrReport<AudioSource>(SName, "SoundPlaying", "audio source");
    if (source && !source->isPlaying()) source->Play();
}

void SoundController::SoundStop(const std::string& SName) {
    auto* source = FindComponentOrReport<AudioSource>(SName, "SoundStop", "audio source");
    if (source && source->isPlaying()) source->Stop();
}

} // namespace cp
