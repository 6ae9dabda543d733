/*
 * Runs a coroutine that switches the sprite between transparent and opaque white, drawing a new
 * random wait before each switch.
 */
#include "game/presentation/effects/BlinkEffect.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& BlinkEffect::Info() {
    static const ClassInfo info = ClassBuilder<BlinkEffect>("BlinkEffect").build();
    return info;
}

void BlinkEffect::Start() {
    // Checked once: a renderer added after Start does not begin the blinking.
    if (!GetComponent<SpriteRenderer>()) {
        LogWarning("BlinkEffect: \"" + name() + "\" has no sprite renderer; it does not blink");
        return;
    }
    StartCoroutine(Blink());
}

Sequence BlinkEffect::Blink() {
    for (;;) {
        // Fetched again after each wait, since the renderer may have been removed meanwhile.
        // Writing white drops any tint.
        if (auto* r = GetComponent<SpriteRenderer>()) r->color = {1, 1, 1, 0};
        time = Rt().random().Range(0.0f, 1.0f);
        co_await WaitSeconds{time};
        if (auto* r = GetComponent<SpriteRenderer>()) r->color = {1, 1, 1, 1};
        time = Rt().random().Range(0.0f, 1.0f);
        co_await WaitSeconds{time};
    }
}

} // namespace cp
