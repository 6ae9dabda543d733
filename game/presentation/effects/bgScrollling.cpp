/*
 * The offset is worked out from the game clock rather than added up frame by frame, so it depends
 * on the time alone and gathers no rounding error. Start has to copy the material's offset before
 * the first Update overwrites it, since OnDisable writes that copy back.
 */
#include "game/presentation/effects/bgScrollling.h"

#include <cmath>
#include <sstream>

#include "game/presentation/SceneLookup.h"
#include "platform/ClassBuilder.h"
#include "platform/ParticleSystem.h"
#include "platform/Rendering.h"

namespace cp {
namespace {
constexpr int kEffectsOnTop = 50; // sorting order of the two effects
const char* const kEffects[] = {"collision", "partical1"};
} // namespace

const ClassInfo& bgScrollling::Info() {
    static const ClassInfo info = ClassBuilder<bgScrollling>("bgScrollling").field("speed", &bgScrollling::speed).build();
    return info;
}

void bgScrollling::Start() {
    if (auto* r = GetComponent<SpriteRenderer>()) {
        savedOffset = r->sharedMaterial().mainTextureOffset;
        saved_ = true;
    } else {
        LogWarning("bgScrollling: \"" + name() + "\" has no sprite renderer; nothing scrolls");
    }
    for (const char* effect : kEffects) {
        if (auto* p = lookup_.ComponentOf<ParticleSystem>(effect, "particle effect")) {
            p->sortingOrder = kEffectsOnTop;
            p->Play();
        }
    }
}

void bgScrollling::Update() {
    auto* r = GetComponent<SpriteRenderer>();
    if (!r) return;
    double turns = Rt().time() * speed;
    // Only the fraction of a turn is kept, so a long run never builds up a large offset: 2.75
    // turns give 0.75, and with a negative speed -0.25 turns give -0.25 - (-1) = 0.75.
    float u = static_cast<float>(turns - std::floor(turns));
    if (DebugLogOn()) { // a line every frame: only where debug lines are wanted
        std::ostringstream line;
        line << "X1 :" << u;
        LogDebug(line.str());
    }
    r->sharedMaterial().mainTextureOffset = {u, 0};
}

void bgScrollling::OnDisable() {
    if (!saved_) return; // never started: the material was never touched
    if (auto* r = GetComponent<SpriteRenderer>()) r->sharedMaterial().mainTextureOffset = savedOffset;
}

} // namespace cp
