/*
 * Reads the height of the milk bar's sprite every frame and turns it into a share from 0 to 1,
 * which sets the height and width of the bucket's milk. Start takes the bar's first height as the
 * zero point, so it has to run before the shares that Update works out mean anything. Both pass
 * the height to Follow, and Update starts the one-time celebration once the bar reaches
 * MilkFillingBal::kFullHeight.
 */
#include "game/stages/milking/MilkRewards.h"

#include <algorithm>

#include "game/presentation/SceneLookup.h"
#include "game/stages/milking/MilkFillingBal.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

namespace {
SpriteRenderer* BarRenderer(const std::string& name) {
    SceneObject* o = Find(name);
    return o ? o->GetComponent<SpriteRenderer>() : nullptr;
}
} // namespace

const ClassInfo& MilkRewards::Info() {
    static const ClassInfo info = ClassBuilder<MilkRewards>("MilkRewards")
                                      .field("bar", &MilkRewards::bar)
                                      .field("level", &MilkRewards::level)
                                      .field("emptyY", &MilkRewards::emptyY)
                                      .field("fullY", &MilkRewards::fullY)
                                      .field("emptyWidth", &MilkRewards::emptyWidth)
                                      .field("sparkle", &MilkRewards::sparkle)
                                      .field("praise", &MilkRewards::praise)
                                      .build();
    return info;
}

void MilkRewards::Start() {
    SpriteRenderer* r = BarRenderer(bar);
    // Without a bar the start height counts as 0 and nothing is said here; Update reports the
    // missing bar.
    startHeight_ = r ? r->size().y : 0;
    celebrated_ = false;
    Follow(startHeight_);
}

void MilkRewards::Update() {
    SpriteRenderer* r = BarRenderer(bar);
    if (!r) {
        lookup_.ReportOnce("bar", "no active \"" + bar + "\" with a sprite renderer; the bucket stays as it is");
        return;
    }
    const float height = r->size().y;
    Follow(height);
    if (!celebrated_ && height >= MilkFillingBal::kFullHeight) Celebrate();
}

void MilkRewards::Follow(float height) {
    const float span = MilkFillingBal::kFullHeight - startHeight_;
    // With a start height of 0.715 and the full height of 2.715 the span is 2, so a bar at 1.715
    // gives 0.5. A bar that starts full or higher leaves no span to divide by and counts as full.
    fill_ = span > 0 ? std::clamp((height - startHeight_) / span, 0.f, 1.f) : 1.f;
    SceneObject* o = level.get();
    if (!o) return;
    Transform& t = o->transform();
    const Vec3 p = t.localPosition();
    t.SetLocalPosition({p.x, emptyY + (fullY - emptyY) * fill_, p.z});
    const Vec3 s = t.localScale();
    t.SetLocalScale({emptyWidth + (1 - emptyWidth) * fill_, s.y, s.z});
}

void MilkRewards::Celebrate() {
    // Set whether or not the two objects are found, so a missing one is not looked for again each
    // frame.
    celebrated_ = true;
    if (auto* p = lookup_.ComponentOf<ParticleSystem>(sparkle, "sparkle", "particle effect")) p->Play();
    if (auto* a = lookup_.ComponentOf<AudioSource>(praise, "praise", "audio source")) a->Play();
}

} // namespace cp
