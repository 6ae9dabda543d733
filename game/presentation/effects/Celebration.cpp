/*
 * Builds numbered object names from random picks and plays the star effect, praise and chime found
 * under them, all through one SceneLookup kept in the runtime's shared store.
 */
#include "game/presentation/effects/Celebration.h"

#include <string>

#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"
#include "platform/ParticleSystem.h"

namespace cp {
namespace {
// The celebration's own lookups, kept by the runtime: each missing piece is named once a run.
struct TaskDoneLookup {
    SceneLookup lookup_{"task-done celebration"};
};
SceneLookup& Lookup() { return Rt().shared().Get<TaskDoneLookup>().lookup_; }
} // namespace

void PrepareTaskDone() { (void)Lookup(); }

void PlayTaskDone(float x, float y, float z) {
    // Moved before anything plays, so the burst starts at the new place; without a holder only the
    // move is skipped.
    if (SceneObject* holder = Lookup().Need("TaskParit")) holder->transform().SetLocalPosition({x, y, z});
    PlayTaskDoneInPlace();
}

void PlayTaskDoneInPlace() {
    auto& random = Rt().random();
    // The upper bound is exclusive: with kTaskEffects at 14, Range(1, 15) gives 1 to 14, so the
    // last name is "TaskP14".
    const std::string effect = "TaskP" + std::to_string(random.Range(1, kTaskEffects + 1));
    // Each of the three pieces is checked by itself, so a missing one leaves the others playing.
    if (auto* p = Lookup().ComponentOf<ParticleSystem>(effect, "particle effect")) p->Play();
    const std::string praise = "Front" + std::to_string(random.Range(1, kPraiseVoices + 1));
    if (auto* a = Lookup().ComponentOf<AudioSource>(praise, "audio source")) a->Play();
    const std::string chime = "Task" + std::to_string(random.Range(1, kChimes + 1));
    if (auto* a = Lookup().ComponentOf<AudioSource>(chime, "audio source")) a->Play();
}

} // namespace cp
