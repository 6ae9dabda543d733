/*
 * Runs the mixing stage as a chain of steps in which a tween or a timed coroutine leads to the
 * method that comes next. Where the child must act the chain pauses: a drag component is added, a
 * valve flag is raised or a button is enabled, and the drop, the turning, the tap or the click
 * carries it on. Milk comes first, then the spoons, the oil, the wheel, the three valves, the
 * "OnBtn" button and Next. GameManager holds the progress shared with Drag, while the valve flags
 * and Next decide which presses OnPointer accepts.
 */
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
#include "game/stages/mixing/MixingPlaces.h"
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

using namespace mixing;

namespace {
// Serves both as the name given to the ads and as the name of the object that caps and lids are
// moved under, so a change here affects both.
const char* const kWho = "Mixing";

using E = Ease;

// What the child drags, each in its turn (its drag component is on it only then).
const char* const kPieces[] = {"MilkBottle1", "MilkBottle2", "PowderSpoon", "SugarSpoon", "CreamSpoon", "OilBottle", "Wheel1"};

// Where the bowl content sits across, and its level after each ingredient.
constexpr float kBowlX = -4.89f;
// Indexed by MilkCount - 1: the first bottle lifts the bowl content to 0.21 at once, the second to
// 0.46 after 0.2 seconds.
constexpr float kMilkLevel[] = {0.21f, 0.46f};
constexpr float kMilkDelay[] = {0.0f, 0.2f};
constexpr float kOilLevel = 0.79f;
// The same height as after the first milk bottle, so draining lowers the content from the oil
// level of 0.79 to there.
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

// The three valves, each opened by its flag and turned by a tap; the next step when it has turned.
struct Valve {
    // Pointers to members, so that one table serves the taps, the readiness answers and the
    // tweens: the flag is read and cleared through `open`, and `turned` is handed to the tween as
    // its callback.
    bool Mixing::*open;
    const char* wheel;
    void (Mixing::*turned)();
};
// The order counts: TapValve treats entry 0 as the one that drains the bowl. Pressed loops over
// exactly three entries, so a fourth valve needs that bound raised as well.
const Valve kValves[] = {
    {&Mixing::FirstWheel, "F1Wheel", &Mixing::CameraM},
    {&Mixing::SecondWheel, "F2Wheel", &Mixing::TankParti},
    {&Mixing::ThirdWheel, "F3Wheel", &Mixing::MilkLevelLow},
};

std::string Bottle(int n) { return "MilkBottle" + std::to_string(n); }

} // namespace

const ClassInfo& Mixing::Info() {
    static const ClassInfo info = StageClass<Mixing>("Mixing")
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
    PrepareTaskDone();
    Next = false;
    lookup_.EnableButton("OnBtn", false);
    // The spoon flags and MilkCount live in GameManager and not in this component, so they are set
    // afresh here; values left over from earlier play would otherwise carry into this run.
    GameManager& game = GameManager::Instance();
    // Product 1 starts with water: both bottles, both streams and the bowl content take the water
    // look. Other products use milk throughout.
    const bool water = game.IceCreams == 1;
    lookup_.SetSprite("MilkBottle1", water ? kWaterBottle : kMilkBottle);
    lookup_.SetSprite("MilkBottle2", water ? kWaterBottle : kMilkBottle);
    for (const char* stream : {"MilkP1", "MilkP2"})
        With<ParticleSystem>(stream, "particle effect", [water](ParticleSystem& p) { p.startColor = water ? kWaterStream : kMilkStream; });
    lookup_.SetSprite("MilkMixing", water ? kWaterInBowl : kMilkInBowl);
    SpoonCount = 1;
    FirstWheel = SecondWheel = ThirdWheel = false;
    lookup_.SetAlpha("Rot", 0);
    game.Spoon1 = false;
    game.Spoon2 = false;
    lookup_.EnableAnimator("MilkMixing", false);
    lookup_.EnableAnimator("TankMilk", false);
    lookup_.EnableAnimator("Mixer", false);
    // Has to come before MilkBD is started, which builds the name of the bottle to drag from it.
    game.MilkCount = 1;
    lookup_.SetAlpha("PowderLayer", 0);
    lookup_.SetMaterialAlpha("SugarSpoonL", 0);
    lookup_.SetAlpha("SpoonCreamLayer", 0);
    StartCoroutine(MilkBD());
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->HideBanner();
}

Sequence Mixing::MilkBD() {
    co_await WaitSeconds{0.5};
    downArrow(kMilkRestArrow[0].x, kMilkRestArrow[0].y);
    // The bottle can be dragged only from here on, half a second after the start and together with
    // its arrow.
    AddDrag(Bottle(GameManager::Instance().MilkCount));
}

// ---------------------------------------------------------------- milk bottles

void Mixing::MilkBottleRot() {
    const int n = GameManager::Instance().MilkCount;
    const std::string cap = "MilkCap" + std::to_string(n);
    // The cap leaves the bottle first; as its child it would be shrunk and tilted along with it.
    lookup_.Reparent(cap, kWho);
    Tween.Moves(cap, -8.11f, 0.84f, 0.5f, 0, E::Linear, {}, &object());
    // Both tweens wait 0.5 seconds, until the cap has flown off, and then run together for another
    // 0.5. Only the rotation carries the callback, so MilkBottleP runs once, when the bottle is
    // tilted.
    Tween.Scales(Bottle(n), 0.6f, 0.6f, 0.5f, 0.5f, E::Linear, {}, &object());
    Tween.Rotations(Bottle(n), -99.28f, 0.5f, 0.5f, E::Linear, &Mixing::MilkBottleP, &object());
}

void Mixing::MilkBottleP() {
    const int n = GameManager::Instance().MilkCount;
    lookup_.PlayEffect("MilkP" + std::to_string(n));
    lookup_.PlaySound("WaterSoundLoop");
    // The test keeps the index within the two-entry tables. No step waits for the rise: for bottle
    // 2 it takes 0.2 + 1 seconds and so ends a little after the one-second stream that MilkS
    // stops.
    if (n == 1 || n == 2) RaiseBowl(kMilkLevel[n - 1], kMilkDelay[n - 1]);
    StartCoroutine(MilkS());
}

Sequence Mixing::MilkS() {
    co_await WaitSeconds{1};
    // Still the bottle that began to pour, since the count goes up only in AgainMilk, after this
    // bottle has left.
    const int n = GameManager::Instance().MilkCount;
    lookup_.StopEffect("MilkP" + std::to_string(n));
    lookup_.StopSound("WaterSoundLoop");
    Tween.Rotations(Bottle(n), 0, 0.5f, 0.5f, E::Linear, &Mixing::MilkBottleBM, &object());
}

void Mixing::MilkBottleBM() {
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    Tween.Moves(Bottle(GameManager::Instance().MilkCount), kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::AgainMilk, &object());
}

void Mixing::AgainMilk() {
    GameManager& game = GameManager::Instance();
    game.MilkCount += 1;
    // After bottle 1 the count becomes 2 and the second bottle gets its turn; after bottle 2 it
    // becomes 3 and the spoons follow. With the count at 3, Drag no longer takes either bottle for
    // the current one.
    if (game.MilkCount >= 3) {
        Enter(kPowder);
        return;
    }
    downArrow(kMilkRestArrow[1].x, kMilkRestArrow[1].y);
    AddDrag(Bottle(game.MilkCount));
}

// ---------------------------------------------------------------- oil

void Mixing::OilDrag() {
    downArrow(kOilRestArrow.x, kOilRestArrow.y);
    AddDrag("OilBottle");
}

void Mixing::OilWork() {
    lookup_.Reparent("BottleLid", kWho);
    Tween.Moves("BottleLid", -8.11f, 0.84f, 0.5f, 0, E::Linear, {}, &object());
    // Starts when the lid's half second is over and carries the callback, so the bottle tilts only
    // after it has shrunk.
    Tween.Scales("OilBottle", 0.6f, 0.6f, 0.5f, 0.5f, E::Linear, &Mixing::OilBottleWork, &object());
}

void Mixing::OilBottleWork() {
    Tween.Rotations("OilBottle", -110.79f, 0.5f, 0, E::Linear, {}, &object());
    // Runs alongside the rotation for the same half second. Only one of the two may name OilParti,
    // or the oil would be poured twice.
    Tween.Moves("OilBottle", -5.87f, 1.84f, 0.5f, 0, E::Linear, &Mixing::OilParti, &object());
}

void Mixing::OilParti() {
    lookup_.PlayEffect("OilP");
    lookup_.PlaySound("WaterSoundLoop");
    // The content starts to rise half a second after the stream and takes one second, so it is
    // still rising for about half a second after OilPStop has ended the stream.
    RaiseBowl(kOilLevel, 0.5f);
    StartCoroutine(OilPStop());
}

Sequence Mixing::OilPStop() {
    co_await WaitSeconds{1};
    PlayTaskDone(kBowlPartyX, kBowlPartyY);
    lookup_.StopEffect("OilP");
    lookup_.StopSound("WaterSoundLoop");
    Tween.Rotations("OilBottle", 0, 0.5f, 0.5f, E::Linear, &Mixing::OilBottleBM, &object());
}

void Mixing::OilBottleBM() { Tween.Moves("OilBottle", kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::Wheel1RD, &object()); }

// ---------------------------------------------------------------- wheel, valves, tank, mixer

void Mixing::Wheel1RD() {
    Tween.Moves("Bar1", -6.32f, 0.26f, 1, 0, E::EaseOutElastic, {}, &object());
    lookup_.SetAlpha("Rot", 1);
    // From here the wheel's own component has control; it calls BarBack once its bar is full.
    if (SceneObject* wheel = lookup_.Need("Wheel1")) wheel->AddComponent<DragRotation>();
}

void Mixing::BarBack() {
    // Product 1 began with the water picture in the bowl, which turns to the milk picture once
    // mixed; the other products have shown that one since Start.
    if (GameManager::Instance().IceCreams == 1) lookup_.SetSprite("MilkMixing", kMilkInBowl);
    lookup_.SetAlpha("Rot", 0);
    Tween.Moves("Bar1", kAwayX, kAwayY, 1, 0, E::EaseInElastic, &Mixing::CamM, &object());
}

// Moves no camera: it only points at the first valve and lets it be tapped. The camera moves in
// CameraM, after that valve has turned.
void Mixing::CamM() {
    downArrow(-0.5f, 1.9f);
    FirstWheel = true;
}

// Valve v (0..2) turns open; the first drains the bowl into the pipe.
void Mixing::TapValve(int v) {
    lookup_.PlaySound("PopSound");
    lookup_.HideArrow();
    // Starts after 0.5 seconds and takes 1, so the bowl has drained at 1.5 seconds, before the
    // valve finishes turning at 2.1 and CameraM moves the view away.
    if (v == 0) Tween.Moves("MilkMixing", kBowlX, kDrainedLevel, 1, 0.5f, E::Linear, {}, &object());
    Tween.Rotations(kValves[v].wheel, -119.99f, 2, 0.1f, E::Linear, kValves[v].turned, &object());
    if (v > 0) Log("OK");
    // Closes the valve to taps while it turns; a second tap would start the rotation again and run
    // the next step twice.
    this->*kValves[v].open = false;
}

void Mixing::CameraM() {
    PlayTaskDone(1.98f, -0.26f);
    Tween.Moves("Main Camera", 13.61f, 0, 2, 0, E::Linear, &Mixing::SecWheelAL, &object());
}

// Runs when the camera has arrived, so the second valve cannot be tapped before it is in view.
void Mixing::SecWheelAL() {
    downArrow(9.13f, 2.1f);
    SecondWheel = true;
}

void Mixing::TankParti() {
    lookup_.PlayEffect("TankP1");
    lookup_.PlayEffect("TankP2");
    lookup_.PlaySound("WaterSoundLoop");
    // The tank fills over 4 seconds after a wait of 0.5, and its end triggers MilkPStop, so the
    // streams and their sound last about 4.5 seconds without a timer of their own.
    Tween.Scales("TankMilk", 1, 1, 4, 0.5f, E::Linear, &Mixing::MilkPStop, &object());
}

void Mixing::MilkPStop() {
    lookup_.StopEffect("TankP1");
    lookup_.StopEffect("TankP2");
    PlayTaskDone(11.33f, -1.73f);
    lookup_.StopSound("WaterSoundLoop");
    lookup_.EnableAnimator("TankMilk", true);
    lookup_.SetSprite("Mixer", kMixerFull);
    lookup_.EnableAnimator("Mixer", true);
    lookup_.PlaySound("ShineBrushSound");
    // The animations and the sound started above run until this coroutine ends them after 3
    // seconds; only then does the third valve open.
    StartCoroutine(ThirdWheelAl());
}

Sequence Mixing::ThirdWheelAl() {
    co_await WaitSeconds{3};
    lookup_.StopSound("ShineBrushSound");
    PlayTaskDone(11.33f, -1.73f);
    lookup_.EnableAnimator("TankMilk", false);
    lookup_.EnableAnimator("Mixer", false);
    downArrow(18.86f, 2);
    ThirdWheel = true;
}

void Mixing::MilkLevelLow() {
    lookup_.SetSprite("Mixer", kMixerHalf);
    // Only the height shrinks, to half, to go with the half-full mixer picture; the button comes
    // on when the level has dropped.
    Tween.Scales("TankMilk", 1, 0.5f, 3, 0.5f, E::Linear, &Mixing::OnBtnAl, &object());
}

void Mixing::OnBtnAl() {
    downArrow(18.82f, -0.31f);
    lookup_.EnableButton("OnBtn", true);
}

void Mixing::OnB() {
    lookup_.HideArrow();
    // Off again at the first click, so that further clicks cannot bring the Next button in a
    // second time.
    lookup_.EnableButton("OnBtn", false);
    With<Image>("OnBtn", "image", [](Image& image) { image.sprite = kOnButtonOn; });
    NextBtn();
}

void Mixing::NextBtn() {
    PlayTaskDone(15.39f, -0.29f);
    // Next is raised by NextAL when the slide ends, 1.5 seconds from now; a tap on the button
    // while it is still moving does nothing.
    Tween.Moves("NextBtn", 18.66f, -2.62f, 1, 0.5f, E::EaseOutElastic, &Mixing::NextAL, &object());
}

void Mixing::NextAL() { Next = true; }

// The cp:: is needed: inside the class the plain name finds this member, which takes no arguments,
// and hides the free function.
void Mixing::TapNext() { cp::TapNext(lookup_, SoundClick, Scene::Mixing, Next); }

// ---------------------------------------------------------------- every frame

PressReadiness Mixing::ReadinessOf(const SceneObject& o) const {
    const std::string& n = o.name();
    for (const Valve& valve : kValves)
        if (n == valve.wheel) return ReadyWhen(this->*valve.open);
    if (n == "NextBtn") return ReadyWhen(Next);
    // The stage answers "not yet" for a piece even when it is that piece's turn, because the turn
    // shows only in the drag component the piece then carries.
    for (const char* piece : kPieces)
        if (n == piece) return PressReadiness::NotYet;
    return PressReadiness::NoSay;
}

bool Mixing::OnPointer(const PointerEvent& e) {
    // Tested before the camera check, so only a press can lead to the report, not a move or a
    // release.
    if (!e.pressed()) return false;
    if (!e.hasWorld) {
        lookup_.ReportOnce("Main Camera", "the scene has no main camera; taps are not seen");
        return false;
    }
    return Pressed(e);
}

bool Mixing::Pressed(const PointerEvent& e) {
    bool used = false;
    for (int v = 0; v < 3; ++v) {
        // The flag is tested first, so a closed valve's place is not looked up at all. The loop
        // goes on after a hit, and the result tells whether any tap was used.
        if (!(this->*kValves[v].open) || !lookup_.Over(kValves[v].wheel, e)) continue;
        TapValve(v);
        used = true;
    }
    if (lookup_.Over("NextBtn", e) && Next) { TapNext(); used = true; }
    return used;
}

// ---------------------------------------------------------------- helpers

void Mixing::RaiseBowl(float level, float delay) { Tween.Moves("MilkMixing", kBowlX, level, 1, delay, E::Linear, {}, &object()); }

void Mixing::AddDrag(const std::string& objectName) {
    // If the object is not found no drag is added and the stage waits at this step, since the next
    // one is called from the drop.
    if (SceneObject* o = lookup_.Need(objectName)) o->AddComponent<Drag>();
}

// Calls `use` only when the component is found, so callers need no null check. The body stands in
// this source file, so calls with new types can be instantiated only here.
template <class T, class F> void Mixing::With(const std::string& objectName, const char* what, F&& use) {
    if (T* c = lookup_.ComponentOf<T>(objectName, what)) use(*c);
}

} // namespace cp
