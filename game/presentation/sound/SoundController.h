#pragma once
// Starts or stops the sound of a named object only when needed. A plain shared object, made on
// first use and kept by the runtime for the whole run.
#include <string>

#include "game/presentation/SceneLookup.h"

namespace cp {

class SharedState;

class SoundController {
public:
    static SoundController& Inst();

    // Plays the audio source of the active object `SName` from the start, unless it is playing.
    void SoundPlaying(const std::string& SName);
    // Stops the audio source of the active object `SName` if it is playing.
    void SoundStop(const std::string& SName);

private:
    friend class SharedState;
    SoundController() = default;
    SceneLookup lookup_{"SoundController"};
};

} // namespace cp
