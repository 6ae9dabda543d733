/*
 * Picks one particle effect, one praise and one chime by random number and plays them together,
 * finding each by its scene name.
 */
#include "game/presentation/effects/Celebration.h"

#include <string>

#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"
#include "platform/ParticleSystem.h"

namespace cp {
namespace {
const char* const kWho = "task-done celebration";
}

void PlayTaskDone(float x, float y, float z) {
    // A missing holder is logged, and the celebration still plays.
    if (SceneObject* holder = FindOrReport("TaskParit", kWho)) holder->transform().SetLocalPosition({x, y, z});
    PlayTaskDoneInPlace();
}

void PlayTaskDoneInPlace() {
    auto& random = Rt().random();
    // The + 1 relies on an integer Range that leaves out its upper bound: Range(1, 15) gives 1 to
    // 14. The names must be numbered without gaps.
    const std::string effect = "TaskP" + std::to_string(random.Range(1, kTaskEffects + 1));
    if (auto* p = FindComponentOrReport<ParticleSystem>(effect, kWho, "particle effect")) p->Play();
    const std::string praise = "Front" + std::to_string(random.Range(1, kPraiseVoices + 1));
    if (auto* a = FindComponentOrReport<AudioSource>(praise, kWho, "audio source")) a->Play();
    const std::string chime = "Task" + std::to_string(random.Range(1, kChimes + 1));
    if (auto* a = FindComponentOrReport<AudioSource>(chime, kWho, "audio source")) a->Play();
}

} // namespace cp
