#include "game/flow/SelectionS.h"

#include <string>

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/PersistentKeys.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/ParticleSystem.h"
#include "platform/PointerEvent.h"
#include "platform/PointerRouter.h"
#include "platform/PressFeedback.h"
#include "platform/Rendering.h"
#include "platform/Settings.h"
#include "platform/Ui.h"

namespace cp {
namespace {
const char* const kWho = "SelectionS";
constexpr int kDecorations = 5;             // "IceCream1".."IceCream5"
constexpr float kBarFull = 3.768829f;       // width of the full bar
constexpr float kBarHeight = 0.2562163f;
// A bar growing from zero width would need 3.768829 / 0.5, or about 7.5 seconds, to fill.
constexpr float kBarGrowth = 0.5f;          // world units per second
} // namespace

const ClassInfo& SelectionS::Info() {
    static const ClassInfo info = ClassBuilder<SelectionS>("SelectionS")
                                      .field("isOk", &SelectionS::isOk)
                                      .field("Fill", &SelectionS::Fill)
                                      .method("NextScene", &SelectionS::NextScene)
                                      .method("UnlockSettle", &SelectionS::UnlockSettle)
                                      .build();
    return info;
}

void SelectionS::Start() {
    ApplyDisplaySettings();
    isOk = false;
    lookup_.SetActive(Fill, false, "Fill");
    GameManager::Instance().IceCreams = 1;
    for (int i = 1; i <= kDecorations; ++i)
        if (auto* p = lookup_.ComponentOf<ParticleSystem>("IceCream" + std::to_string(i), "particle effect")) p->Play();
    const int lock = Rt().settings().GetInt(keys::lock);
    if (lock == 0) SetProductButton("Flavour2Btn", false);
    if (lock == 1) {
        SetProductButton("Flavour2Btn", true);
        HidePadlock();
        // The first time the second product shows open, it is celebrated (once per device).
        if (Rt().settings().GetInt(keys::UnlockShown) != 1) {
            CelebrateUnlock();
            Rt().settings().SetInt(keys::UnlockShown, 1);
        }
    }
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->showBanner();
}

void SelectionS::NextScene(int Number) {
    GameManager::Instance().IceCreams = Number;
    for (const char* name : {"Flavour1Btn", "Flavour2Btn"})
        if (auto* button = lookup_.ComponentOf<Button>(name, "button")) button->SetEnabled(false);
    isOk = true;
    lookup_.SetActive(Fill, true, "Fill");
}

void SelectionS::Update() {
    if (Rt().input().BackHeld() && !isOk) LoadScene(Scene::MainMenu);
    KeepLandscape();
    if (!isOk) return;
    // Without its bar the screen goes on as if the bar were full, so the child is never stuck.
    auto* bar = lookup_.ComponentOf<SpriteRenderer>("Bar", "sprite renderer");
    const float width = bar ? bar->size().x : kBarFull + 1;
    if (width <= kBarFull) {
        bar->SetSize({width + Rt().deltaTime() * kBarGrowth, kBarHeight});
        return;
    }
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->ShowInterstitial();
    LoadScene(SceneAfter(Scene::Selection)); // the first stage
    isOk = false;
}

// The newly opened card springs up and back with a burst of stars and a cheer.
void SelectionS::CelebrateUnlock() {
    Tween.Scales("Flavour2Btn", 1.18f, 1.18f, 0.4f, 0.1f, Ease::EaseOutBack, &SelectionS::UnlockSettle, &object());
    if (auto* sparkle = lookup_.ComponentOf<ParticleSystem>("UnlockSparkle", "particle effect")) sparkle->Play();
    if (auto* cheer = lookup_.ComponentOf<AudioSource>("UnlockPraise", "audio source")) cheer->Play();
}

void SelectionS::UnlockSettle() { Tween.Scales("Flavour2Btn", 1, 1, 0.35f, 0.15f, Ease::EaseOutBack); }

bool SelectionS::OnPointer(const PointerEvent& e) {
    if (!e.pressed() || !e.ui || (e.ui->name() != "Flavour2Btn" && e.ui->name() != "Lock")) return false;
    auto* button = lookup_.ComponentOf<Button>("Flavour2Btn", "button");
    if (!button || button->interactable) return false;
    // The card wiggles and says "not yet" (the router's answer); its padlock shakes on its own.
    if (SceneObject* padlock = Rt().Find("Lock")) Rt().pointer().feedback().Answer(*padlock, PressFeedback::Kind::Wiggle, Rt().time(), nullptr);
    return false;
}

// The padlock lies over a UI button, so it may be drawn as a UI image instead of a sprite.
void SelectionS::HidePadlock() {
    SceneObject* padlock = lookup_.Need("Lock");
    if (!padlock) return;
    constexpr Color kClear{1, 1, 1, 0};
    if (auto* sprite = padlock->GetComponent<SpriteRenderer>()) sprite->color = kClear;
    else if (auto* image = padlock->GetComponent<Image>()) image->color = kClear;
    else lookup_.ReportOnce("Lock picture", "\"Lock\" has neither a sprite renderer nor an image");
}

void SelectionS::SetProductButton(const std::string& name, bool interactable) {
    if (auto* button = lookup_.ComponentOf<Button>(name, "button")) button->interactable = interactable;
}

} // namespace cp
