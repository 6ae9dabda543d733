/*
 * Start looks for a sprite renderer and, if there is one, leaves the rest to an endless coroutine
 * that switches the sprite's colour between opaque white and fully transparent.
 */
#include "game/presentation/effects/ReadyEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"

namespace cp {
namespace {
constexpr double kPhase = 0.2; // seconds
}

const ClassInfo& ReadyEffect::Info() {
    static const ClassInfo info = ClassBuilder<ReadyEffect>("ReadyEffect").build();
    return info;
}

void ReadyEffect::Start() {
    if (!GetComponent<SpriteRenderer>()) {
        LogWarning("ReadyEffect: \"" + name() + "\" has no sprite renderer; it does not flash");
        return;
    }
    StartCoroutine(Flash());
}

Sequence ReadyEffect::Flash() {
    for (;;) {
        co_await WaitSeconds{kPhase};
        // Looked up again after each wait, since the renderer may have gone meanwhile.
        if (auto* r = GetComponent<SpriteRenderer>()) r->color = {1, 1, 1, 1};
        co_await WaitSeconds{kPhase};
        if (auto* r = GetComponent<SpriteRenderer>()) r->color = {1, 1, 1, 0};
    }
}

} // namespace cp
