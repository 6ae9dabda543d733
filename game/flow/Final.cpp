#include "game/flow/Final.h"


#include <string>

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/PersistentKeys.h"
#include "game/flow/Scenes.h"
#include "game/presentation/effects/Celebration.h"
#include "game/presentation/Display.h"
#include "game/presentation/SceneLookup.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Rendering.h"
#include "platform/Settings.h"
#include "platform/Tween.h"

namespace cp {
namespace {
const char* const kWho = "Final";
constexpr int kTyres = 2;
constexpr float kTyreTarget = -1080;  // degrees; two clockwise turns a cycle from 0
constexpr float kTyreSpeed = 200;     // degrees per second
constexpr float kDriveOnX = 13.46f;   // where truck and camera stop
// Made once: the drive starts while the scene idles, and a name built for each call would take
// the heap where the library keeps only short strings inline.
const std::string kCamera = "Main Camera";
} // namespace

const ClassInfo& Final::Info() {
    // TruckNM and FinalBtn are reached by name when a tween completes, so they must stay
    // registered here along with the button handlers.
    static const ClassInfo info = ClassBuilder<Final>("Final")
                                      .method("TruckNM", &Final::TruckNM)
                                      .method("FinalBtn", &Final::FinalBtn)
                                      .method("Home", &Final::Home)
                                      .method("Replay", &Final::Replay)
                                      .method("Rate", &Final::Rate)
                                      .build();
    return info;
}

void Final::Start() {
    ApplyDisplaySettings();
    PrepareTaskDone();
    SetCanvasAnimating(false);
    for (int i = 1; i <= kTyres; ++i) {
        SceneObject* tyre = lookup_.Need("Tyre" + std::to_string(i));
        if (!tyre) continue;
        StartTween(*tyre, TweenSpec::Rotate(kTyreTarget).In(TweenSpace::World).AtSpeed(kTyreSpeed).Looping(LoopType::Loop));
    }
    if (auto* motor = lookup_.ComponentOf<AudioSource>("Truck", "audio source")) motor->Play();
    Tween.Moves("Truck", 0, 0, 3.0f, 0.5f, Ease::Linear, &Final::TruckNM, &object());
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->showBanner();
    DressMadeBars();
}

// The three bars the child made (strawberry, mango, chocolate), of the product just made; they
// wait at no size until the truck has stopped.
void Final::DressMadeBars() {
    static constexpr const char* kSprites[2][3] = {{"Filling/Layer 1", "Filling/Layer 3", "Filling/Layer 2"},
                                                   {"Filling/ice-cream-1", "Filling/ice-cream-3", "Filling/ice-cream-2"}};
    const int product = GameManager::Instance().IceCreams;
    if (product != 1 && product != 2) return;
    for (int k = 1; k <= 3; ++k)
        if (SceneObject* bar = Rt().Find(MadeBar(k)))
            if (auto* r = bar->GetComponent<SpriteRenderer>()) r->SetSprite(kSprites[product - 1][k - 1]);
}

std::string Final::MadeBar(int k) { return "MadeBar" + std::to_string(k); }

void Final::Update() { KeepLandscape(); }

void Final::TruckNM() {
    Tween.Moves(kCamera, kDriveOnX, 0, 3.0f, 0, Ease::Linear);
    Tween.Moves("Truck", kDriveOnX, -0.1054467f, 3.0f, 0, Ease::Linear, &Final::FinalBtn, &object());
}

void Final::FinalBtn() {
    if (auto* motor = lookup_.ComponentOf<AudioSource>("Truck", "audio source")) motor->Stop();
    for (int i = 1; i <= kTyres; ++i)
        if (SceneObject* tyre = lookup_.Need("Tyre" + std::to_string(i))) Rt().tweens().StopAll(*tyre);
    Tween.Moves("Kid", 17.96f, -0.82f, 1.0f, 0.5f, Ease::EaseOutBack);
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->ShowInterstitial();
    PlayTaskDoneInPlace();
    SetCanvasAnimating(true);
    // The bars the child made pop up one after another beside the truck.
    for (int k = 1; k <= 3; ++k)
        if (Rt().Find(MadeBar(k))) Tween.Scales(MadeBar(k), 1, 1, 0.5f, 0.3f + 0.2f * k, Ease::EaseOutBack);
}

void Final::Home() {
    Rt().settings().SetInt(keys::lock, 1);
    LoadScene(Scene::MainMenu);
}

void Final::Replay() {
    // SelectionS::Start reads this key to decide whether the second product can be pressed, so it
    // is stored before that scene is requested.
    Rt().settings().SetInt(keys::lock, 1);
    LoadScene(Scene::Selection);
}

void Final::Rate() {}

void Final::SetCanvasAnimating(bool on) {
    if (auto* animator = lookup_.ComponentOf<Animator>("Canvas", "animator")) animator->SetEnabled(on);
}

} // namespace cp
