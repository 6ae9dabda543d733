#include "game/stages/mixing/Mixing.h"

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/presentation/effects/HintArrow.h"
#include "game/presentation/effects/Celebration.h"
#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "game/stages/NextTap.h"
#include "game/stages/mixing/Drag.h"
#include "game/stages/mixing/DragRotation.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/PointerEvent.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

namespace cp {

namespace {
const char* const kWho = "Mixing";

using E = Ease;

// What the child drags, each in its turn (its drag component is on it only then).
const char* const kPieces[] = {"MilkBottle1", "MilkBottle2", "PowderSpoon", "SugarSpoon", "CreamSpoon", "OilBottle", "Wheel1"};

// Where every finished step is celebrated on the bowl side.
constexpr float kBowlPartyX = -4.98f, kBowlPartyY = 0.53f;
// Where a used bottle or spoon is put away, off the left edge.
constexpr float kAwayX = -9.11f, kAwayY = -1.96f;
// Where the bowl content sits across, and its level after each ingredient.
constexpr float kBowlX = -4.89f;
constexpr float kMilkLevel[] = {0.21f, 0.46f};
constexpr float kMilkDelay[] = {0.0f, 0.2f};
constexpr float kPowderLevel[] = {0.5f, 0.53f};
constexpr float kSugarLevel[] = {0.59f, 0.65f};
constexpr float kCreamLevel[] = {0.69f, 0.73f};
constexpr float kOilLevel = 0.79f;
constexpr float kDrainedLevel = 0.21f;

const char* const kWaterBottle = "Mixing/water";
const char* const kWaterInBowl = "Mixing/water-1";
const char* const kMilkBottle = "Mixing/milk";
const char* const kMilkInBowl = "Mixing/milk 1";
const char* const kMixerFull = "Mixing/mixture-2 copy";
const char* const kMixerHalf = "Mixing/mixture-1";
const char* const kOnButtonOn = "Mixing/Vector Smart Object-2";
constexpr Color kWaterStream{0, 0.7137255f, 1, 1};
constexpr Color kMilkStream{1, 1, 1, 1};

std::string Bottle(int n) { return "MilkBottle" + std::to_string(n); }

// The level table has one row per spoonful (1 or 2); later counts keep the last row.
float Spoonful(const float (&levels)[2], int spoonCount) { return levels[spoonCount >= 2 ? 1 : 0]; }
} // namespace

const ClassInfo& Mixing::Info() {
    static const ClassInfo info = ClassBuilder<Mixing>("Mixing")
                                      .field("SoundClick", &Mixing::SoundClick)
                                      .field("SpoonCount", &Mixing::SpoonCount)
                                      .method("MilkBottleRot", &Mixing::MilkBottleRot)
                                      .method("MilkBottleP", &Mixing::MilkBottleP)
                                      .method("MilkBottleBM", &Mixing::MilkBottleBM)
                                      .method("AgainMilk", &Mixing::AgainMilk)
                                      .method("SpoonD", &Mixing::SpoonD)
                                      .method("TubSpoonRect", &Mixing::TubSpoonRect)
                                      .method("TubSpoonSet", &Mixing::TubSpoonSet)
                                      .method("PowderM", &Mixing::PowderM)
                                      .method("SpoonLayerSet", &Mixing::SpoonLayerSet)
                                      .method("TubAgainSpoon", &Mixing::TubAgainSpoon)
                                      .method("SugarSpoonM", &Mixing::SugarSpoonM)
                                      .method("SugarSpoonD", &Mixing::SugarSpoonD)
                                      .method("SpoonInSugar", &Mixing::SpoonInSugar)
                                      .method("SpoonOutSugar", &Mixing::SpoonOutSugar)
                                      .method("Sugar2SpoonD", &Mixing::Sugar2SpoonD)
                                      .method("SecondSugarSpoonWork", &Mixing::SecondSugarSpoonWork)
                                      .method("SugarParticle", &Mixing::SugarParticle)
                                      .method("AgainSugarSpoonD", &Mixing::AgainSugarSpoonD)
                                      .method("CreamSpoonM", &Mixing::CreamSpoonM)
                                      .method("CreamSpoonD", &Mixing::CreamSpoonD)
                                      .method("SpoonInCream", &Mixing::SpoonInCream)
                                      .method("SpoonOutCream", &Mixing::SpoonOutCream)
                                      .method("Cream2SpoonD", &Mixing::Cream2SpoonD)
                                      .method("SecondCreamSpoonWork", &Mixing::SecondCreamSpoonWork)
                                      .method("CreamM", &Mixing::CreamM)
                                      .method("SpoonCreamLayerSet", &Mixing::SpoonCreamLayerSet)
                                      .method("CreamAgainSpoon", &Mixing::CreamAgainSpoon)
                                      .method("OilDrag", &Mixing::OilDrag)
                                      .method("OilWork", &Mixing::OilWork)
                                      .method("OilBottleWork", &Mixing::OilBottleWork)
                                      .method("OilParti", &Mixing::OilParti)
                                      .method("OilBottleBM", &Mixing::OilBottleBM)
                                      .method("Wheel1RD", &Mixing::Wheel1RD)
                                      .method("BarBack", &Mixing::BarBack)
                                      .method("CamM", &Mixing::CamM)
                                      .method("CameraM", &Mixing::CameraM)
                                      .method("SecWheelAL", &Mixing::SecWheelAL)
                                      .method("TankParti", &Mixing::TankParti)
                                      .method("MilkPStop", &Mixing::MilkPStop)
                                      .method("MilkLevelLow", &Mixing::MilkLevelLow)
                                      .method("OnBtnAl", &Mixing::OnBtnAl)
                                      .method("OnB", &Mixing::OnB)
                                      .method("NextBtn", &Mixing::NextBtn)
                                      .method("NextAL", &Mixing::NextAL)
                                      .build();
    return info;
}

// ---------------------------------------------------------------- set-up

void Mixing::Start() {
    ApplyDisplaySettings();
    Next = false;
    EnableButton("OnBtn", false);
    GameManager& game = GameManager::Instance();
    const bool water = game.IceCreams == 1;
    SetSprite("MilkBottle1", water ? kWaterBottle : kMilkBottle);
    SetSprite("MilkBottle2", water ? kWaterBottle : kMilkBottle);
    for (const char* stream : {"MilkP1", "MilkP2"})
        With<ParticleSystem>(stream, "particle effect", [water](ParticleSystem& p) { p.startColor = water ? kWaterStream : kMilkStream; });
    SetSprite("MilkMixing", water ? kWaterInBowl : kMilkInBowl);
    SpoonCount = 1;
    FirstWheel = SecondWheel = ThirdWheel = false;
    SetColor("Rot", 0);
    game.Spoon1 = false;
    game.Spoon2 = false;
    EnableAnimator("MilkMixing", false);
    EnableAnimator("TankMilk", false);
    EnableAnimator("Mixer", false);
    game.MilkCount = 1;
    SetColor("PowderLayer", 0);
    SetMaterialColor("SugarSpoonL", 0);
    SetColor("SpoonCreamLayer", 0);
    StartCoroutine(MilkBD());
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->HideBanner();
}

Sequence Mixing::MilkBD() {
    co_await WaitSeconds{0.5};
    downArrow(-5.47f, -1.12f);
    AddDrag(Bottle(GameManager::Instance().MilkCount));
}

void Mixing::downArrow(float pX, float pY) {
    if (SceneObject* arrow = lookup_.Need("Arrow")) MoveHintArrow(*arrow, pX, pY);
}

// ---------------------------------------------------------------- milk bottles

void Mixing::MilkBottleRot() {
    const int n = GameManager::Instance().MilkCount;
    const std::string cap = "MilkCap" + std::to_string(n);
    Reparent(cap, kWho);
    Tween.Moves(cap, -8.11f, 0.84f, 0.5f, 0, E::Linear, {}, &object());
    Tween.Scales(Bottle(n), 0.6f, 0.6f, 0.5f, 0.5f, E::Linear, {}, &object());
    Tween.Rotations(Bottle(n), -99.28f, 0.5f, 0.5f, E::Linear, &Mixing::MilkBottleP, &object());
}

void Mixing::MilkBottleP() {
    const int n = GameManager::Instance().MilkCount;
    PlayEffect("MilkP" + std::to_string(n));
    PlaySound("WaterSoundLoop");
    if (n == 1 || n == 2) RaiseBowl(kMilkLevel[n - 1], kMilkDelay[n - 1]);
    StartCoroutine(MilkS());
}

Sequence Mixing::MilkS() {
    co_await WaitSeconds{1};
    const int n = GameManager::Instance().MilkCount;
    StopEffect("MilkP" + std::to_string(n));
    StopSound("WaterSoundLoop");
    Tween.Rotations(Bottle(n), 0, 0.5f, 0.5f, E::Linear, &Mixing::MilkBottleBM, &object());
}

void Mixing::MilkBottleBM() {
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    Tween.Moves(Bottle(GameManager::Instance().MilkCount), kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::AgainMilk, &object());
}

void Mixing::AgainMilk() {
    GameManager& game = GameManager::Instance();
    game.MilkCount += 1;
    if (game.MilkCount >= 3) {
        Tween.Moves("PowderSpoon", -5.2f, -3.1f, 1, 0, E::EaseOutElastic, &Mixing::SpoonD, &object());
        return;
    }
    downArrow(-4.97f, -1.12f);
    AddDrag(Bottle(game.MilkCount));
}

// ---------------------------------------------------------------- powder

void Mixing::SpoonD() {
    GameManager::Instance().Spoon1 = true;
    downArrow(-5.61f, -1.65f);
    AddDrag("PowderSpoon");
}

void Mixing::TubSpoonRect() {
    downArrow(-4.81f, 1.67f);
    GameManager::Instance().Spoon2 = true;
}

void Mixing::TubSpoonSet() { Tween.Rotations("PowderSpoon", -44.64f, 0.5f, 0, E::Linear, &Mixing::PowderM, &object()); }

void Mixing::PowderM() {
    Reparent("PowderLayer", "");
    Tween.Moves("PowderLayer", -5.14f, -0.26f, 0.5f, 0, E::Linear, &Mixing::SpoonLayerSet, &object());
    RaiseBowl(Spoonful(kPowderLevel, SpoonCount), 0.8f);
}

void Mixing::SpoonLayerSet() {
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    Reparent("PowderLayer", "PowderSpoon");
    if (SceneObject* layer = lookup_.Need("PowderLayer")) layer->transform().SetLocalPosition({0.02518749f, 0.04252654f, 0});
    SetColor("PowderLayer", 0);
    Tween.Rotations("PowderSpoon", 0, 0.5f, 0, E::Linear, &Mixing::TubAgainSpoon, &object());
}

void Mixing::TubAgainSpoon() {
    SpoonCount += 1;
    SortWithContent("PowderSpoon", 15);
    if (SpoonCount < 3) Tween.Moves("PowderSpoon", -5.2f, -3.1f, 1, 0, E::EaseOutElastic, &Mixing::SpoonD, &object());
    else Tween.Moves("PowderSpoon", kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::SugarSpoonM, &object());
}

// ---------------------------------------------------------------- sugar

void Mixing::SugarSpoonM() {
    GameManager& game = GameManager::Instance();
    game.Spoon1 = false;
    game.Spoon2 = false;
    SpoonCount = 1;
    Tween.Moves("SugarSpoon", -5.74f, -3.16f, 1, 0, E::EaseOutElastic, &Mixing::SugarSpoonD, &object());
}

void Mixing::SugarSpoonD() {
    GameManager::Instance().Spoon1 = true;
    downArrow(-5.46f, -1.78f);
    AddDrag("SugarSpoon");
}

void Mixing::SpoonInSugar() { Tween.Moves("SugarSpoon", -0.536f, -1.351f, 0.5f, 0, E::Linear, &Mixing::SpoonOutSugar, &object()); }

void Mixing::SpoonOutSugar() {
    PlaySound("SugarTaking");
    SetMaterialColor("SugarSpoonL", 1);
    Tween.Rotations("SugarSpoon", -42.7f, 0.5f, 0, E::Linear, {}, &object());
    Tween.Moves("SugarSpoon", 0.131f, -0.722f, 0.5f, 0, E::Linear, &Mixing::Sugar2SpoonD, &object());
}

void Mixing::Sugar2SpoonD() {
    GameManager::Instance().Spoon2 = true;
    downArrow(0.69f, 0.27f);
    AddDrag("SugarSpoon");
}

void Mixing::SecondSugarSpoonWork() { Tween.Rotations("SugarSpoon", 0, 0.5f, 0, E::Linear, &Mixing::SugarParticle, &object()); }

void Mixing::SugarParticle() {
    PlayEffect("SugarP");
    PlaySound("SugarPouring");
    Tween.FadeSlow("SugarSpoonL", 0, 1, 0.5f, E::Linear, &Mixing::AgainSugarSpoonD, &object());
    RaiseBowl(Spoonful(kSugarLevel, SpoonCount), 0.2f);
}

void Mixing::AgainSugarSpoonD() {
    StopSound("SugarPouring");
    StopEffect("SugarP");
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    SpoonCount += 1;
    SortWithContent("SugarSpoon", 15);
    if (SpoonCount < 3) Tween.Moves("SugarSpoon", -5.74f, -3.16f, 1, 0, E::EaseOutElastic, &Mixing::SugarSpoonD, &object());
    else Tween.Moves("SugarSpoon", kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::CreamSpoonM, &object());
}

// ---------------------------------------------------------------- cream

void Mixing::CreamSpoonM() {
    GameManager& game = GameManager::Instance();
    game.Spoon1 = false;
    game.Spoon2 = false;
    SpoonCount = 1;
    Tween.Moves("CreamSpoon", -5.74f, -3.16f, 1, 0, E::EaseOutElastic, &Mixing::CreamSpoonD, &object());
}

void Mixing::CreamSpoonD() {
    GameManager::Instance().Spoon1 = true;
    downArrow(-5.27f, -2.27f);
    AddDrag("CreamSpoon");
}

void Mixing::SpoonInCream() {
    Tween.Rotations("CreamSpoon", 60.25f, 0.5f, 0, E::Linear, {}, &object());
    Tween.Moves("CreamSpoon", 2.159f, -1.597f, 0.5f, 0, E::Linear, &Mixing::SpoonOutCream, &object());
}

void Mixing::SpoonOutCream() {
    PlaySound("BowlSound");
    SetColor("SpoonCreamLayer", 1);
    Tween.Rotations("CreamSpoon", 0, 0.5f, 0, E::Linear, {}, &object());
    Tween.Moves("CreamSpoon", 2.356f, -0.463f, 0.5f, 0, E::Linear, &Mixing::Cream2SpoonD, &object());
}

void Mixing::Cream2SpoonD() {
    GameManager::Instance().Spoon2 = true;
    downArrow(3.02f, 0.33f);
    AddDrag("CreamSpoon");
}

void Mixing::SecondCreamSpoonWork() { Tween.Rotations("CreamSpoon", 89.22f, 0.5f, 0, E::Linear, &Mixing::CreamM, &object()); }

void Mixing::CreamM() {
    Reparent("SpoonCreamLayer", "");
    Tween.Moves("SpoonCreamLayer", -5.14f, -0.26f, 0.5f, 0, E::Linear, &Mixing::SpoonCreamLayerSet, &object());
    RaiseBowl(Spoonful(kCreamLevel, SpoonCount), 0.8f);
}

void Mixing::SpoonCreamLayerSet() {
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    Reparent("SpoonCreamLayer", "CreamSpoon");
    if (SceneObject* layer = lookup_.Need("SpoonCreamLayer")) layer->transform().SetLocalPosition({0.09800051f, 0.2260001f, 0});
    SetColor("SpoonCreamLayer", 0);
    Tween.Rotations("CreamSpoon", 0, 0.5f, 0, E::Linear, &Mixing::CreamAgainSpoon, &object());
}

void Mixing::CreamAgainSpoon() {
    SpoonCount += 1;
    SortWithContent("CreamSpoon", 15);
    if (SpoonCount < 3) Tween.Moves("CreamSpoon", -5.74f, -3.16f, 1, 0, E::EaseOutElastic, &Mixing::CreamSpoonD, &object());
    else Tween.Moves("CreamSpoon", kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::OilDrag, &object());
}

// ---------------------------------------------------------------- oil

void Mixing::OilDrag() {
    downArrow(4.18f, -0.24f);
    AddDrag("OilBottle");
}

void Mixing::OilWork() {
    Reparent("BottleLid", kWho);
    Tween.Moves("BottleLid", -8.11f, 0.84f, 0.5f, 0, E::Linear, {}, &object());
    Tween.Scales("OilBottle", 0.6f, 0.6f, 0.5f, 0.5f, E::Linear, &Mixing::OilBottleWork, &object());
}

void Mixing::OilBottleWork() {
    Tween.Rotations("OilBottle", -110.79f, 0.5f, 0, E::Linear, {}, &object());
    Tween.Moves("OilBottle", -5.87f, 1.84f, 0.5f, 0, E::Linear, &Mixing::OilParti, &object());
}

void Mixing::OilParti() {
    PlayEffect("OilP");
    PlaySound("WaterSoundLoop");
    RaiseBowl(kOilLevel, 0.5f);
    StartCoroutine(OilPStop());
}

Sequence Mixing::OilPStop() {
    co_await WaitSeconds{1};
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    StopEffect("OilP");
    StopSound("WaterSoundLoop");
    Tween.Rotations("OilBottle", 0, 0.5f, 0.5f, E::Linear, &Mixing::OilBottleBM, &object());
}

void Mixing::OilBottleBM() { Tween.Moves("OilBottle", kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::Wheel1RD, &object()); }

// ---------------------------------------------------------------- wheel, valves, tank, mixer

void Mixing::Wheel1RD() {
    Tween.Moves("Bar1", -6.32f, 0.26f, 1, 0, E::EaseOutElastic, {}, &object());
    SetColor("Rot", 1);
    if (SceneObject* wheel = lookup_.Need("Wheel1")) wheel->AddComponent<DragRotation>();
}

void Mixing::BarBack() {
    if (GameManager::Instance().IceCreams == 1) SetSprite("MilkMixing", kMilkInBowl);
    SetColor("Rot", 0);
    Tween.Moves("Bar1", kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::CamM, &object());
}

void Mixing::CamM() {
    downArrow(-0.5f, 1.9f);
    FirstWheel = true;
}

void Mixing::TapFirstValve() {
    PlaySound("PopSound");
    lookup_.HideArrow();
    Tween.Moves("MilkMixing", kBowlX, kDrainedLevel, 1, 0.5f, E::Linear, {}, &object());
    Tween.Rotations("F1Wheel", -119.99f, 2, 0.1f, E::Linear, &Mixing::CameraM, &object());
    FirstWheel = false;
}

void Mixing::CameraM() {
    PlayTaskDone(1.98f, -0.26f);
    Tween.Moves("Main Camera", 13.61f, 0, 2, 0, E::Linear, &Mixing::SecWheelAL, &object());
}

void Mixing::SecWheelAL() {
    downArrow(9.13f, 2.1f);
    SecondWheel = true;
}

void Mixing::TapSecondValve() {
    PlaySound("PopSound");
    lookup_.HideArrow();
    Tween.Rotations("F2Wheel", -119.99f, 2, 0.1f, E::Linear, &Mixing::TankParti, &object());
    Log("OK");
    SecondWheel = false;
}

void Mixing::TankParti() {
    PlayEffect("TankP1");
    PlayEffect("TankP2");
    PlaySound("WaterSoundLoop");
    Tween.Scales("TankMilk", 1, 1, 4, 0.5f, E::Linear, &Mixing::MilkPStop, &object());
}

void Mixing::MilkPStop() {
    StopEffect("TankP1");
    StopEffect("TankP2");
    PlayTaskDone(11.33f, -1.73f);
    StopSound("WaterSoundLoop");
    EnableAnimator("TankMilk", true);
    SetSprite("Mixer", kMixerFull);
    EnableAnimator("Mixer", true);
    PlaySound("ShineBrushSound");
    StartCoroutine(ThirdWheelAl());
}

Sequence Mixing::ThirdWheelAl() {
    co_await WaitSeconds{3};
    StopSound("ShineBrushSound");
    PlayTaskDone(11.33f, -1.73f);
    EnableAnimator("TankMilk", false);
    EnableAnimator("Mixer", false);
    downArrow(18.86f, 2);
    ThirdWheel = true;
}

void Mixing::TapThirdValve() {
    PlaySound("PopSound");
    lookup_.HideArrow();
    Tween.Rotations("F3Wheel", -119.99f, 2, 0.1f, E::Linear, &Mixing::MilkLevelLow, &object());
    Log("OK");
    ThirdWheel = false;
}

void Mixing::MilkLevelLow() {
    SetSprite("Mixer", kMixerHalf);
    Tween.Scales("TankMilk", 1, 0.5f, 3, 0.5f, E::Linear, &Mixing::OnBtnAl, &object());
}

void Mixing::OnBtnAl() {
    downArrow(18.82f, -0.31f);
    EnableButton("OnBtn", true);
}

void Mixing::OnB() {
    lookup_.HideArrow();
    EnableButton("OnBtn", false);
    With<Image>("OnBtn", "image", [](Image& image) { image.sprite = kOnButtonOn; });
    NextBtn();
}

void Mixing::NextBtn() {
    PlayTaskDone(15.39f, -0.29f);
    Tween.Moves("NextBtn", 18.66f, -2.62f, 1, 0.5f, E::EaseOutElastic, &Mixing::NextAL, &object());
}

void Mixing::NextAL() { Next = true; }

void Mixing::TapNext() { cp::TapNext(lookup_, SoundClick, Scene::Mixing, Next); }

// ---------------------------------------------------------------- every frame

PressReadiness Mixing::ReadinessOf(const SceneObject& o) const {
    const std::string& n = o.name();
    if (n == "F1Wheel") return ReadyWhen(FirstWheel);
    if (n == "F2Wheel") return ReadyWhen(SecondWheel);
    if (n == "F3Wheel") return ReadyWhen(ThirdWheel);
    if (n == "NextBtn") return ReadyWhen(Next);
    for (const char* piece : kPieces)
        if (n == piece) return PressReadiness::NotYet;
    return PressReadiness::NoSay;
}

void Mixing::Update() { KeepLandscape(); }

bool Mixing::OnPointer(const PointerEvent& e) {
    if (!e.pressed()) return false;
    if (!e.hasWorld) {
        lookup_.ReportOnce("Main Camera", "the scene has no main camera; taps are not seen");
        return false;
    }
    return Pressed(e);
}

bool Mixing::Pressed(const PointerEvent& e) {
    bool used = false;
    if (FirstWheel && Over("F1Wheel", e)) { TapFirstValve(); used = true; }
    if (SecondWheel && Over("F2Wheel", e)) { TapSecondValve(); used = true; }
    if (ThirdWheel && Over("F3Wheel", e)) { TapThirdValve(); used = true; }
    if (Over("NextBtn", e) && Next) { TapNext(); used = true; }
    return used;
}

// ---------------------------------------------------------------- helpers

void Mixing::RaiseBowl(float level, float delay) { Tween.Moves("MilkMixing", kBowlX, level, 1, delay, E::Linear, {}, &object()); }

void Mixing::AddDrag(const std::string& objectName) {
    if (SceneObject* o = lookup_.Need(objectName)) o->AddComponent<Drag>();
}

void Mixing::SortWithContent(const std::string& objectName, int order) {
    SpriteRenderer* r = lookup_.RendererOf(objectName);
    if (!r) return;
    r->sortingOrder = order;
    Transform* child = r->transform().GetChild(0);
    auto* content = child ? child->object().GetComponent<SpriteRenderer>() : nullptr;
    if (content) content->sortingOrder = order + 1;
    else lookup_.ReportOnce(objectName + " child", "\"" + objectName + "\" has no child 0 with a sprite renderer");
}

bool Mixing::Over(const std::string& objectName, const PointerEvent& e) {
    SpriteRenderer* r = lookup_.RendererOf(objectName);
    return r && e.Over(*r);
}

void Mixing::SetColor(const std::string& objectName, float alpha) {
    if (SpriteRenderer* r = lookup_.RendererOf(objectName)) r->color = {1, 1, 1, alpha};
}

void Mixing::SetMaterialColor(const std::string& objectName, float alpha) {
    if (SpriteRenderer* r = lookup_.RendererOf(objectName)) r->material().color = {1, 1, 1, alpha};
}

void Mixing::SetSprite(const std::string& objectName, const std::string& sprite) {
    if (SpriteRenderer* r = lookup_.RendererOf(objectName)) r->SetSprite(sprite);
}

template <class T, class F> void Mixing::With(const std::string& objectName, const char* what, F&& use) {
    if (T* c = lookup_.ComponentOf<T>(objectName, what)) use(*c);
}

void Mixing::PlayEffect(const std::string& objectName) {
    With<ParticleSystem>(objectName, "particle effect", [](ParticleSystem& p) { p.Play(); });
}

void Mixing::StopEffect(const std::string& objectName) {
    With<ParticleSystem>(objectName, "particle effect", [](ParticleSystem& p) { p.Stop(); });
}

void Mixing::PlaySound(const std::string& objectName) {
    With<AudioSource>(objectName, "audio source", [](AudioSource& a) { a.Play(); });
}

void Mixing::StopSound(const std::string& objectName) {
    With<AudioSource>(objectName, "audio source", [](AudioSource& a) { a.Stop(); });
}

void Mixing::EnableAnimator(const std::string& objectName, bool on) {
    With<Animator>(objectName, "animator", [on](Animator& a) { a.SetEnabled(on); });
}

void Mixing::EnableButton(const std::string& objectName, bool on) {
    With<Button>(objectName, "button", [on](Button& b) { b.SetEnabled(on); });
}

void Mixing::Reparent(const std::string& objectName, const std::string& parentName) {
    SceneObject* o = lookup_.Need(objectName);
    if (!o) return;
    if (parentName.empty()) {
        o->transform().SetParent(nullptr);
        return;
    }
    if (SceneObject* parent = lookup_.Need(parentName)) o->transform().SetParent(&parent->transform());
}

} // namespace cp
