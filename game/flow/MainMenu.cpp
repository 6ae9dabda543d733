#include "game/flow/MainMenu.h"

#include "game/ads/GrownUpCheck.h"
#include "game/ads/MobAdsNetwork.h"
#include "game/flow/PersistentKeys.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/presentation/effects/ButtonEffect.h"
#include "game/presentation/SceneLookup.h"
#include "platform/Animator.h"
#include "platform/ClassBuilder.h"
#include "platform/Settings.h"

namespace cp {
namespace {
const char* const kWho = "MainMenu";
constexpr float kBannerDelay = 1.0f;     // seconds after the start or the box's OK
constexpr double kSwingDelay = 1.35;     // seconds after the Play button comes alive
} // namespace

const ClassInfo& MainMenu::Info() {
    static const ClassInfo info = ClassBuilder<MainMenu>("MainMenu")
                                      .field("PolicyBox", &MainMenu::PolicyBox)
                                      .method("Play", &MainMenu::Play)
                                      .method("Rate", &MainMenu::Rate)
                                      .method("OkBtn", &MainMenu::OkBtn)
                                      .method("PlicyBtn", &MainMenu::PlicyBtn)
                                      .method("ppBtn", &MainMenu::ppBtn)
                                      .method("okBtn", &MainMenu::okBtn)
                                      .method("TitleM", &MainMenu::TitleM)
                                      .method("BtnM", &MainMenu::BtnM)
                                      .method("Banner_Ad", &MainMenu::Banner_Ad)
                                      .build();
    return info;
}

void MainMenu::Start() {
    ApplyDisplaySettings();
    ShowPolicyBox(false);
    // The flag belongs to the class, not to one menu object, so each start sets it afresh. It
    // stays true even when the policy box is shown below for want of consent.
    ExitIsOk = true;
    StartFuntion();
    // A key never written reads 0, so a first run takes the else branch. The value turns 1 only
    // when Banner_Ad has run.
    if (Rt().settings().GetInt(keys::Concent) == 1) Invoke(&MainMenu::Banner_Ad, kBannerDelay);
    else ShowPolicyBox(true);
}

void MainMenu::Update() { KeepLandscape(); }

// ---- entrance: kid, then title, then the Play button ----

void MainMenu::StartFuntion() {
    Tween.Moves("Kid", 4.733489f, -0.6481304f, 1.0f, 0.5f, Ease::EaseOutBack, &MainMenu::TitleM, &object());
}

void MainMenu::TitleM() { Tween.Moves("Title", -3.92f, 1.18f, 1.0f, 0, Ease::EaseOutElastic, &MainMenu::BtnM, &object()); }

void MainMenu::BtnM() {
    SetPlayAnimating(true);
    StartCoroutine(BtnsAl());
}

Sequence MainMenu::BtnsAl() {
    co_await WaitSeconds{kSwingDelay};
    if (SceneObject* play = lookup_.Need("PlayBtn")) play->AddComponent<ButtonEffect>();
}

// ---- adverts ----

void MainMenu::Banner_Ad() {
    // The box's thumb confirms that the note was read, nothing more: the child may tap it. Whether
    // adverts may be picked for the child ("ConsentSet") is only ever written by a grown-up's
    // answer behind the grown-up check, so until then every request is not personalised.
    Rt().settings().SetInt(keys::Concent, 1);
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) {
        ads->InitializeAds();
        ads->showBanner();
    }
}

// ---- buttons ----

void MainMenu::Play() { LoadScene(Scene::Selection); }

void MainMenu::Rate() {
    // The store page leaves the game: the grown-up check first.
    GrownUpCheck::Ask([] {
        if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->RateUs();
    }, "the store page");
}

void MainMenu::OkBtn() {
    // Closes the box at once, while the consent is stored by Banner_Ad when the delay has passed.
    Invoke(&MainMenu::Banner_Ad, kBannerDelay);
    ExitIsOk = true;
    ShowPolicyBox(false);
}

// Besides opening the box this hides the banner and plays the entrance again from the kid. ppBtn
// also opens the box, but stops the Play button's animator instead and leaves the banner alone.
void MainMenu::PlicyBtn() {
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->HideBanner();
    ExitIsOk = false;
    ShowPolicyBox(true);
    StartFuntion();
}

void MainMenu::ppBtn() {
    ShowPolicyBox(true);
    SetPlayAnimating(false);
    ExitIsOk = false;
}

// Unlike OkBtn this touches neither consent nor adverts; it restarts the Play animator that ppBtn
// stopped.
void MainMenu::okBtn() {
    ShowPolicyBox(false);
    SetPlayAnimating(true);
    ExitIsOk = true;
}

void MainMenu::ShowPolicyBox(bool on) { lookup_.SetActive(PolicyBox, on, "PolicyBox"); }

void MainMenu::SetPlayAnimating(bool on) {
    if (auto* animator = lookup_.ComponentOf<Animator>("PlayBtn", "animator")) animator->SetEnabled(on);
}

} // namespace cp
