/*
 * A missing sound or a null `beforeLeaving` skips only its own step; the scene load is requested
 * last in every case.
 */
#include "game/stages/NextTap.h"

#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"

namespace cp {

void LeaveByNext(SceneLookup& lookup, const std::string& click, Scene stage, void (*beforeLeaving)()) {
    if (auto* pop = lookup.ComponentOf<AudioSource>("PopSound", "audio source")) pop->PlayOneShot(click);
    if (beforeLeaving) beforeLeaving();
    LoadScene(SceneAfter(stage));
}

} // namespace cp
