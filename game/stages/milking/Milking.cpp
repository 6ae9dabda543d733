#include "game/stages/milking/Milking.h"

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/stages/NextTap.h"
#include "game/stages/milking/MilkFillingBal.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/PressFeedback.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

namespace {
const char* const kTeats[] = {"C1", "C2", "C3"};
const char* const kMilkIntro = "Milking/intro-milk";
} // namespace

const ClassInfo& Milking::Info() {
    static const ClassInfo info = StageClass<Milking>("Milking")
                                      .method("textB", &Milking::textB)
                                      .method("CowAl", &Milking::CowAl)
                                      .method("NextAL", &Milking::NextAL)
                                      .method("NextBtn", &Milking::NextBtn)
                                      .build();
    return info;
}

void Milking::Start() {
    ApplyDisplaySettings();
    // The flags go back to their opening values before the tween below is started, since its chain
    // ends in CowAl setting CowAlert.
    CowAlert = false;
    FinalBtn = true;
    Next = false;
    // A teat that is not found is skipped and the others still get their idle state.
    for (const char* teat : kTeats)
        if (SceneObject* o = lookup_.Need(teat)) Play(*o, "MilkStopAnim");
    // The picture of what to do shows the chosen product's milk: a white drop for the milk bar.
    if (GameManager::Instance().IceCreams == 2)
        if (SpriteRenderer* text = lookup_.RendererOf("Text")) text->SetSprite(kMilkIntro);
    // The picture grows in, stays a moment and shrinks away (textB); only then do the teats react (CowAl).
    Tween.Scales("Text", 1, 1, 1, 0.5f, Ease::EaseOutElastic, &Milking::textB, &object());
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach("Milking")) ads->showBanner();
}

void Milking::textB() { Tween.Scales("Text", 0, 0, 1, 0.5f, Ease::EaseInElastic, &Milking::CowAl, &object()); }

void Milking::CowAl() { CowAlert = true; }

bool Milking::OnPointer(const PointerEvent& e) {
    if (!e.hasWorld) {
        lookup_.ReportOnce("Main Camera", "the scene has no main camera; presses are not seen");
        return false;
    }
    if (e.pressed()) {
        const bool milked = CowAlert && PressTeats(e);
        if (!milked) WobbleCow(e);
        return PressNext(e) || milked;
    }
    if (e.released() && CowAlert) {
        MilkFillingBal::Bars = false; // every growing sequence ends at its next step
        if (SceneObject* played = currentPlayed.get()) Play(*played, "CowMilk1BAnim");
        return true;
    }
    return false;
}

PressReadiness Milking::ReadinessOf(const SceneObject& o) const {
    for (const char* teat : kTeats)
        if (o.name() == teat) return ReadyWhen(CowAlert);
    if (o.name() == "NextBtn") return ReadyWhen(Next);
    // The cow herself is never what to press: she wobbles, and the teat to hold is shown.
    if (o.name() == "CowBody" || o.name() == "CowHead") return PressReadiness::NotYet;
    return PressReadiness::NoSay;
}

void Milking::Update() {
    KeepLandscape();
    // FinalBtn makes this happen once. The bar stays full afterwards, and without the flag NextBtn
    // would start its tween again every frame.
    if (FinalBtn) {
        if (SpriteRenderer* bar = lookup_.RendererOf("Bar1"); bar && bar->size().y >= MilkFillingBal::kFullHeight) {
            NextBtn();
            FinalBtn = false;
        }
    }
}

// A press on the cow but not on a teat: the whole cow wobbles (the router's wiggle and "not yet"
// go to the body or head pressed; the rest of her follows here).
void Milking::WobbleCow(const PointerEvent& e) {
    if (e.collider) return; // on a teat
    for (const char* part : {"CowBody", "CowHead"}) {
        SceneObject* o = Find(part);
        auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
        if (!r || !e.Over(*r)) continue;
        if (Transform* cow = o->transform().parent()) Rt().pointer().feedback().Answer(cow->object(), PressFeedback::Kind::Wiggle, Rt().time(), nullptr);
        return;
    }
}

bool Milking::PressTeats(const PointerEvent& e) {
    // The collider under the pointer is the one that later gets the release animation; every
    // teat drawn under the pointer starts milking.
    bool any = false;
    for (const char* teat : kTeats) {
        SpriteRenderer* r = lookup_.RendererOf(teat);
        if (!r || !e.Over(*r)) continue;
        Play(r->object(), "CowMilk1Anim");
        // A sprite can lie under the pointer with no collider there, so the pointer is tested
        // first; currentPlayed then stays as it was.
        if (e.collider) currentPlayed = &e.collider->object();
        any = true;
    }
    return any;
}

bool Milking::PressNext(const PointerEvent& e) {
    // Tested before the lookup, so a press on the button while it is still sliding in does
    // nothing.
    if (!Next) return false;
    SpriteRenderer* button = lookup_.RendererOf("NextBtn");
    if (!button || !e.Over(*button)) return false;
    TapNext(lookup_, SoundClick, Scene::Milking, Next);
    return true;
}

void Milking::NextBtn() { Tween.Moves("NextBtn", 4.9f, -3.05f, 1, 0.5f, Ease::EaseOutElastic, &Milking::NextAL, &object()); }

void Milking::NextAL() { Next = true; }

void Milking::Play(SceneObject& o, const std::string& state) {
    if (auto* animator = o.GetComponent<Animator>()) {
        animator->Play(state);
        return;
    }
    // The object's name is part of the key, so each teat without an animator gets its own report.
    lookup_.ReportOnce(o.name() + " animator", "\"" + o.name() + "\" has no animator; \"" + state + "\" is not played");
}

} // namespace cp
