/*
 * Runs three filling machines in turn as one chain of tween callbacks and coroutines. A bottle
 * arrives and gets its drag; the drop tips it, the tank fills, the bottle leaves and the fill
 * buttons wake. Each tap fills one mold and sets its flag, and Update, seeing all three flags,
 * starts the move to the next machine or, after the last, brings the Next button. The numbered and
 * flavour-named methods only forward a machine index from 0 to 2 to the shared ones, which read
 * their differences from kMachines. A link that never calls back stops the chain there.
 */
#include "game/stages/filling/Filling.h"

#include <algorithm>

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/presentation/effects/HintArrow.h"
#include "game/presentation/effects/Celebration.h"
#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "game/stages/NextTap.h"
#include "game/stages/filling/DragFilling.h"
#include "game/stages/filling/FillingPlaces.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/PointerEvent.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Ui.h"

namespace cp {

using namespace filling;

namespace {

// The bottles' names as the lookups take them, made as the game starts ("StrawberryBottle" is
// past a short string's room: made at each arrival it would ask the heap).
const std::string kBottleNames[3] = {kBottles[0].name, kBottles[1].name, kBottles[2].name};
const std::string& BottleName(int m) { return kBottleNames[m]; }

// What differs from one machine to the next. Names built from a machine's number N and a mold's
// number k follow one pattern for all three: "Mold" N "Ice" k, "M" N "MeltingLayer" k,
// "Machine" N "FillBtn" k, "Machine" N "TimerPin" k and "Arrow" N k.
// The bottle's places are filling::kBottles[m].
struct Machine {
    const char* section; // tank section k is section + k + "L"
    Vec2 leaving;        // where the bottle goes once it has poured
    float celebrationX[3];
    // Once the machine's three molds are full: what moves where, and what is called after.
    const char* onward;
    // Target of the object named in `onward`: the camera pans to x = 6.82 for the second machine
    // and 13.62 for the third, while the last entry moves the conveyor instead.
    Vec2 onwardTo;
    float onwardTime;
    Ease onwardEase;
    // Completion callbacks.
    void (Filling::*ready)();
    // Called when the tilt ends, so the stream starts with the bottle already at its pouring
    // angle.
    void (Filling::*pour)();
    // Called when the emptied bottle is upright again.
    void (Filling::*leave)();
    // Called once the bottle has gone, which keeps the fill buttons dead until then.
    void (Filling::*buttonsLit)();
    void (Filling::*moldFilled[3])();
    void (Filling::*afterOnward)();
    // One flag per mold, with mold k at index k - 1. Start clears them, MoldFill sets them and
    // MoveOnIfFull reads them.
    bool Filling::*molds[3];
    // Set when the onward move is started, so that the check made every frame starts it only once.
    bool Filling::*all;
};

const Machine kMachines[3] = {
    {"Strawbery", {-9.13f, -1.12f}, {-2.35f, -0.96f, 0.47f},
     "Main Camera", {6.82f, 0}, 1, Ease::EaseOutElastic,
     &Filling::StrawbryBtlD, &Filling::StrawbryParticle, &Filling::StrawbryBottleBack, &Filling::MachineBtnsAL,
     {&Filling::M1MoldFill1, &Filling::M1MoldFill2, &Filling::M1MoldFill3}, &Filling::MangoM, {&Filling::M1Mold1, &Filling::M1Mold2, &Filling::M1Mold3}, &Filling::M1MoldAll},
    {"Mango", {2.47f, -5.84f}, {5.6f, 6.96f, 8.35f},
     "Main Camera", {13.62f, 0}, 1, Ease::EaseOutElastic,
     &Filling::MangoBtlD, &Filling::MangoParticle, &Filling::MangoBottleBack, &Filling::Machine2BtnsAL,
     {&Filling::M2MoldFill1, &Filling::M2MoldFill2, &Filling::M2MoldFill3}, &Filling::ChocoM, {&Filling::M2Mold1, &Filling::M2Mold2, &Filling::M2Mold3}, &Filling::M2MoldAll},
    // The chocolate bottle leaves the way the mango bottle did. Its molds' celebrations play where
    // they stand, in the view the camera has panned to.
    {"Choco", {2.47f, -5.84f}, {13.6f, 15.04f, 16.3f},
     "ConvairBelt", {26.31f, 0}, 5, Ease::Linear,
     &Filling::ChocoBtlD, &Filling::ChocoParticle, &Filling::ChocoBottleBack, &Filling::Machine3BtnsAL,
     {&Filling::M3MoldFill1, &Filling::M3MoldFill2, &Filling::M3MoldFill3}, &Filling::NextBtnM, {&Filling::M3Mold1, &Filling::M3Mold2, &Filling::M3Mold3}, &Filling::M3MoldAll},
};

// Sprites by product: tank sections of machines 1-3, then molds of machines 1-3.
const char* const kProductSprites[2][6] = {
    {"Filling/strbry", "Filling/ornge", "Filling/choco", "Filling/Layer 1", "Filling/Layer 3", "Filling/Layer 2"},
    {"Filling/strawbery", "Filling/mango", "Filling/chocolt", "Filling/ice-cream-1", "Filling/ice-cream-3", "Filling/ice-cream-2"},
};

constexpr float kBottleArrival = 1, kBottleArrivalDelay = 0.5f;
// The tip time serves both turns of the bottle, down to the pouring angle and back to 0.
constexpr float kPouringAngle = -62.29f, kTipTime = 0.5f, kLeaveTime = 1;
constexpr float kPinAngle = -112.9f, kPinTime = 3.2f;
constexpr float kSectionWidth = 1.05f, kMoldWidth = 0.96f;
constexpr float kLayerLength = 1.85f, kLayerTime = 0.2f;
// The step is only the wait between two growths. StepGrowth measures the time that really passed,
// so a slow frame gives a bigger step, not a slower fill.
constexpr double kFillStartWait = 0.5, kFillStep = 0.01;
constexpr float kCelebrationY = -2.22f, kCelebrationZ = 10;
// Leaves half a second between the last mold's completion and the move to the next place.
constexpr float kOnwardDelay = 0.5f;

std::string Num(int n) { return std::to_string(n); }
// Section(0, 3) gives "Strawbery3L". The spelling comes from the table and has to match the scene,
// since the lookups go by name.
std::string Section(int m, int k) { return kMachines[m].section + Num(k) + "L"; }
// Machines count from 0 in code but from 1 in the scene's names, while molds count from 1 in both:
// Mold(1, 3) gives "Mold2Ice3".
std::string Mold(int m, int k) { return "Mold" + Num(m + 1) + "Ice" + Num(k); }
std::string Layer(int m, int k) { return "M" + Num(m + 1) + "MeltingLayer" + Num(k); }
std::string FillButton(int m, int k) { return "Machine" + Num(m + 1) + "FillBtn" + Num(k); }
std::string TimerPin(int m, int k) { return "Machine" + Num(m + 1) + "TimerPin" + Num(k); }
// The two numbers stand side by side with the machine first: ButtonArrow(2, 1) gives "Arrow31".
std::string ButtonArrow(int m, int k) { return "Arrow" + Num(m + 1) + Num(k); }

} // namespace

const ClassInfo& Filling::Info() {
    static const ClassInfo info = StageClass<Filling>("Filling")
                                      .method("StrawbryBottleM", &Filling::StrawbryBottleM)
                                      .method("StrawbryBtlD", &Filling::StrawbryBtlD)
                                      .method("StrawbryBottleRot", &Filling::StrawbryBottleRot)
                                      .method("StrawbryParticle", &Filling::StrawbryParticle)
                                      .method("StrawbryBottleBack", &Filling::StrawbryBottleBack)
                                      .method("MachineBtnsAL", &Filling::MachineBtnsAL)
                                      .method("Machine1Btns", &Filling::Machine1Btns)
                                      .method("M1MoldFill1", &Filling::M1MoldFill1)
                                      .method("M1MoldFill2", &Filling::M1MoldFill2)
                                      .method("M1MoldFill3", &Filling::M1MoldFill3)
                                      .method("MangoM", &Filling::MangoM)
                                      .method("MangoBtlD", &Filling::MangoBtlD)
                                      .method("MangoBottleRot", &Filling::MangoBottleRot)
                                      .method("MangoParticle", &Filling::MangoParticle)
                                      .method("MangoBottleBack", &Filling::MangoBottleBack)
                                      .method("Machine2BtnsAL", &Filling::Machine2BtnsAL)
                                      .method("Machine2Btns", &Filling::Machine2Btns)
                                      .method("M2MoldFill1", &Filling::M2MoldFill1)
                                      .method("M2MoldFill2", &Filling::M2MoldFill2)
                                      .method("M2MoldFill3", &Filling::M2MoldFill3)
                                      .method("ChocoM", &Filling::ChocoM)
                                      .method("ChocoBtlD", &Filling::ChocoBtlD)
                                      .method("ChocoBottleRot", &Filling::ChocoBottleRot)
                                      .method("ChocoParticle", &Filling::ChocoParticle)
                                      .method("ChocoBottleBack", &Filling::ChocoBottleBack)
                                      .method("Machine3BtnsAL", &Filling::Machine3BtnsAL)
                                      .method("Machine3Btns", &Filling::Machine3Btns)
                                      .method("M3MoldFill1", &Filling::M3MoldFill1)
                                      .method("M3MoldFill2", &Filling::M3MoldFill2)
                                      .method("M3MoldFill3", &Filling::M3MoldFill3)
                                      .method("NextBtnM", &Filling::NextBtnM)
                                      .method("NextAl", &Filling::NextAl)
                                      .build();
    return info;
}

// ---------------------------------------------------------------- the names reached from outside

void Filling::StrawbryBottleM() { BottleArrives(0); }
void Filling::StrawbryBtlD() { BottleReady(0); }
void Filling::StrawbryBottleRot() { BottleTips(0); }
void Filling::StrawbryParticle() { PourStarts(0); }
void Filling::StrawbryBottleBack() { BottleLeaves(0); }
void Filling::MachineBtnsAL() { ButtonsLightUp(0); }
void Filling::Machine1Btns(int num) { FillButtonTapped(0, num); }
// A tween's completion callback takes no arguments, so each mold needs a method of its own that
// starts the shared coroutine with its numbers filled in.
void Filling::M1MoldFill1() { StartCoroutine(MoldFill(0, 1)); }
void Filling::M1MoldFill2() { StartCoroutine(MoldFill(0, 2)); }
void Filling::M1MoldFill3() { StartCoroutine(MoldFill(0, 3)); }

void Filling::MangoM() { BottleArrives(1); }
void Filling::MangoBtlD() { BottleReady(1); }
void Filling::MangoBottleRot() { BottleTips(1); }
void Filling::MangoParticle() { PourStarts(1); }
void Filling::MangoBottleBack() { BottleLeaves(1); }
void Filling::Machine2BtnsAL() { ButtonsLightUp(1); }
void Filling::Machine2Btns(int num) { FillButtonTapped(1, num); }
void Filling::M2MoldFill1() { StartCoroutine(MoldFill(1, 1)); }
void Filling::M2MoldFill2() { StartCoroutine(MoldFill(1, 2)); }
void Filling::M2MoldFill3() { StartCoroutine(MoldFill(1, 3)); }

void Filling::ChocoM() { BottleArrives(2); }
void Filling::ChocoBtlD() { BottleReady(2); }
void Filling::ChocoBottleRot() { BottleTips(2); }
void Filling::ChocoParticle() { PourStarts(2); }
void Filling::ChocoBottleBack() { BottleLeaves(2); }
void Filling::Machine3BtnsAL() { ButtonsLightUp(2); }
void Filling::Machine3Btns(int num) { FillButtonTapped(2, num); }
void Filling::M3MoldFill1() { StartCoroutine(MoldFill(2, 1)); }
void Filling::M3MoldFill2() { StartCoroutine(MoldFill(2, 2)); }
void Filling::M3MoldFill3() { StartCoroutine(MoldFill(2, 3)); }

// ---------------------------------------------------------------- set-up

void Filling::Start() {
    ApplyDisplaySettings();
    PrepareTaskDone();
    for (const Machine& machine : kMachines) {
        // The flags are cleared here because a leftover true in all three would make the next
        // Update move on before anything was poured.
        for (bool Filling::*mold : machine.molds) this->*mold = false;
        this->*machine.all = false;
    }
    Next = false;
    SetSprites(GameManager::Instance().IceCreams);
    for (int m = 0; m < 3; ++m)
        for (int k = 1; k <= 3; ++k) {
            // The fill buttons ignore taps until their machine's tank is full.
            if (auto* button = lookup_.ComponentOf<Button>(FillButton(m, k), "button")) button->SetEnabled(false);
            // Hidden through alpha until ButtonsLightUp sets it to 1.
            SetArrowAlpha(ButtonArrow(m, k), 0);
        }
    // The conveyor brings the molds in; then the first bottle comes.
    Tween.Moves("ConvairBelt", 0, 0, 5, 0.5f, Ease::Linear, &Filling::StrawbryBottleM, &object());
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach("Filling")) ads->showBanner();
}

void Filling::SetSprites(int product) {
    if (product != 1 && product != 2) return; // the scene's own sprites stay
    // Products count from 1 and rows from 0, so product 2 reads row 1.
    const auto& sprites = kProductSprites[product - 1];
    for (int k = 1; k <= 3; ++k) {
        for (int m = 0; m < 3; ++m)
            if (SpriteRenderer* r = lookup_.RendererOf(Section(m, k))) r->SetSprite(sprites[m]);
        // The mold sprites follow the three tank sprites in the row: for product 1 the second
        // machine (m = 1) takes entry 4, "Filling/Layer 3".
        for (int m = 0; m < 3; ++m)
            if (SpriteRenderer* r = lookup_.RendererOf(Mold(m, k))) r->SetSprite(sprites[3 + m]);
    }
}

// ---------------------------------------------------------------- hint arrow

// ---------------------------------------------------------------- bottle and tank

void Filling::BottleArrives(int m) {
    const Machine& machine = kMachines[m];
    // The bottle waits half a second, then travels for one second. Only when it has arrived does
    // the callback make it draggable, so it cannot be grabbed on the way.
    Tween.Moves(BottleName(m), kBottles[m].arrival.x, kBottles[m].arrival.y, kBottleArrival, kBottleArrivalDelay, Ease::EaseOutElastic,
                machine.ready, &object());
}

void Filling::BottleReady(int m) {
    // The same angle and place that DragFilling's ReleaseStep uses, so the arrow looks alike
    // before the first try and after a failed one.
    TurnArrow(-90);
    downArrow(kBottles[m].restArrow.x, kBottles[m].restArrow.y);
    if (SceneObject* bottle = lookup_.Need(BottleName(m))) {
        // Added once: a bottle that somehow still has its drag keeps that one.
        if (!bottle->GetComponent<DragFilling>()) bottle->AddComponent<DragFilling>();
    }
}

void Filling::BottleTips(int m) {
    // Reached from DragFilling's DropStep, after the bottle has been put into its pouring pose.
    // The pour begins only when this turn completes.
    Tween.Rotations(BottleName(m), kPouringAngle, kTipTime, 0, Ease::Linear, kMachines[m].pour, &object());
}

void Filling::PourStarts(int m) {
    if (SceneObject* bottle = lookup_.Need(BottleName(m))) {
        // The stream effect is expected on the bottle's first child. If it is missing, only the
        // visible stream is lost: the sound and the tank below still start, so the stage can go
        // on.
        Transform* stream = bottle->transform().GetChild(0);
        auto* effect = stream ? stream->object().GetComponent<ParticleSystem>() : nullptr;
        if (effect) effect->Play();
        else lookup_.ReportOnce(std::string(kBottles[m].name) + " stream",
                                std::string("\"") + kBottles[m].name + "\" has no stream effect on its child 0");
    }
    if (auto* sound = lookup_.ComponentOf<AudioSource>("WaterSoundLoop", "audio source")) sound->Play();
    StartCoroutine(TankFill(m));
}

// Gives the height to add for the time since the caller's previous step, and moves that caller's
// clock on. Steps at 4.00 s and 4.03 s give 0.03 times kFillRate. Each coroutine owns its
// `lastStep`, so molds that fill at the same time do not disturb each other.
float Filling::StepGrowth(double& lastStep) {
    const double now = Rt().time();
    // A negative value marks the first step, which has no earlier time to measure from and takes
    // the length of the current frame.
    const double elapsed = lastStep < 0 ? Rt().deltaTime() : now - lastStep;
    lastStep = now;
    return kFillRate * static_cast<float>(elapsed);
}

// Grows the machine's three tank sections together until section 3 passes the full height, then
// shuts off the stream and the sound and turns the bottle upright. It is a coroutine, so the rest
// of the stage keeps running between steps.
Sequence Filling::TankFill(int m) {
    const Machine& machine = kMachines[m];
    co_await WaitSeconds{kFillStartWait};
    // The timer pins turn together and take the same time however long the tank takes.
    for (int k = 3; k >= 1; --k) Tween.Rotations(TimerPin(m, k), kPinAngle, kPinTime, 0, Ease::Linear);
    double lastStep = -1;
    while (true) {
        // Looked up again on every pass, so no renderer pointer is kept across the wait. Section 3
        // stands for all three, which grow by the same amount.
        SpriteRenderer* measured = lookup_.RendererOf(Section(m, 3));
        if (!measured || measured->size().y > kTankFull) break; // without section 3 the tank counts as full
        // Taken once for the whole pass. A call for each section would find no time passed after
        // the first one, and the other two would not grow.
        const float growth = StepGrowth(lastStep);
        for (int k = 3; k >= 1; --k)
            if (SpriteRenderer* r = lookup_.RendererOf(Section(m, k))) r->SetSize({kSectionWidth, r->size().y + growth});
        co_await WaitSeconds{kFillStep};
    }
    if (SceneObject* bottle = lookup_.Need(BottleName(m))) {
        Transform* stream = bottle->transform().GetChild(0);
        if (auto* effect = stream ? stream->object().GetComponent<ParticleSystem>() : nullptr) effect->Stop();
    }
    if (auto* sound = lookup_.ComponentOf<AudioSource>("WaterSoundLoop", "audio source")) sound->Stop();
    // The bottle's exit hangs on this turn's completion, so it leaves upright and only after the
    // tank is full.
    Tween.Rotations(BottleName(m), 0, kTipTime, 0, Ease::Linear, machine.leave, &object());
}

void Filling::BottleLeaves(int m) {
    const Machine& machine = kMachines[m];
    // The buttons' wake-up is chained to the end of this move, so no mold can be filled from a
    // tank that is still filling.
    Tween.Moves(BottleName(m), machine.leaving.x, machine.leaving.y, kLeaveTime, 0, Ease::EaseInElastic, machine.buttonsLit,
                &object());
}

void Filling::ButtonsLightUp(int m) {
    for (int k = 1; k <= 3; ++k) {
        // Undoes what Start did to this machine's buttons; the other machines' buttons stay as
        // they are.
        if (auto* button = lookup_.ComponentOf<Button>(FillButton(m, k), "button")) button->SetEnabled(true);
        SetArrowAlpha(ButtonArrow(m, k), 1);
    }
}

// ---------------------------------------------------------------- fill buttons and molds

void Filling::FillButtonTapped(int m, int num) {
    SetArrowAlpha(ButtonArrow(m, num), 0);
    const std::string name = FillButton(m, num);
    // One tap only: nothing enables the button again.
    if (auto* button = lookup_.ComponentOf<Button>(name, "button")) button->SetEnabled(false);
    // The lit picture stays until MoldFill has finished and puts the "off" one back.
    if (auto* image = lookup_.ComponentOf<Image>(name, "image")) image->sprite = "Filling/on-filler";
    // Guards the index below: a num of 0 would read moldFilled[-1], and 4 would read past the end.
    if (num < 1 || num > 3) return;
    // Stretches the melting layer first, and its completion starts the mold: num = 2 uses
    // moldFilled[1], which on the first machine is M1MoldFill2.
    Tween.Scales(Layer(m, num), 1, kLayerLength, kLayerTime, 0, Ease::Linear, kMachines[m].moldFilled[num - 1], &object());
}

// Moves the product from tank section k into mold k: the mold grows while the section shrinks,
// until the mold passes its full height. Up to three of these can run at once, one for each tapped
// button, and they may end in any order.
Sequence Filling::MoldFill(int m, int k) {
    const Machine& machine = kMachines[m];
    co_await WaitSeconds{kFillStartWait};
    auto* melting = lookup_.ComponentOf<AudioSource>(Layer(m, k), "audio source");
    if (melting) melting->Play();
    double lastStep = -1;
    while (true) {
        SpriteRenderer* mold = lookup_.RendererOf(Mold(m, k));
        if (!mold || mold->size().y > kMoldFull) break; // a missing mold counts as full
        const float growth = StepGrowth(lastStep);
        // The mold gains what the section below loses, in the same step, so the two levels move at
        // one rate. The section's height is held at 0 if it runs out before the mold is full.
        mold->SetSize({kMoldWidth, mold->size().y + growth});
        if (SpriteRenderer* section = lookup_.RendererOf(Section(m, k)))
            section->SetSize({kSectionWidth, std::max(0.f, section->size().y - growth)});
        co_await WaitSeconds{kFillStep};
    }
    if (melting) melting->Stop();
    // The celebration plays above the mold just filled: mold 3 of the first machine takes entry 2,
    // x = 0.47.
    PlayTaskDone(machine.celebrationX[k - 1], kCelebrationY, kCelebrationZ);
    if (auto* image = lookup_.ComponentOf<Image>(FillButton(m, k), "image")) image->sprite = "Filling/off-filler";
    Tween.Scales(Layer(m, k), 0, 0, kLayerTime, 0, Ease::Linear);
    // Set last, so MoveOnIfFull cannot move on before this mold's sound, picture and layer have
    // been dealt with. A missing mold also gets here, so it does not hold the stage up.
    this->*machine.molds[k - 1] = true;
}

// ---------------------------------------------------------------- every frame

void Filling::Update() {
    // This override replaces Stage's Update, so it has to keep the landscape itself.
    KeepLandscape();
    for (int m = 0; m < 3; ++m) MoveOnIfFull(m);
}

// Answers for the objects this controller knows. Its answer for a bottle is fixed, because taking
// a press is the business of the DragFilling on that bottle; anything unknown gets no opinion.
PressReadiness Filling::ReadinessOf(const SceneObject& o) const {
    if (o.name() == "NextBtn") return ReadyWhen(Next);
    for (const Bottle& bottle : kBottles)
        if (o.name() == bottle.name) return PressReadiness::NotYet;
    return PressReadiness::NoSay;
}

bool Filling::OnPointer(const PointerEvent& e) {
    // Without a world point the pointer cannot be compared with the button's place, so the event
    // is turned down before PressNext.
    if (!e.hasWorld) {
        lookup_.ReportOnce("Main Camera", "the scene has no main camera; taps are not seen");
        return false;
    }
    return e.pressed() && PressNext(e);
}

// Called each frame for all three machines. They still go in order, because a machine's flags are
// set only after its buttons have been woken, and that follows from the previous machine's onward
// move.
void Filling::MoveOnIfFull(int m) {
    const Machine& machine = kMachines[m];
    if (this->*machine.all) return;
    for (bool Filling::*mold : machine.molds)
        if (!(this->*mold)) return;
    if (m == 2) Log("NextBtn");
    // For the first machine the camera waits 0.5 s, pans for 1 s and then calls MangoM. For the
    // third the conveyor runs for 5 s before NextBtnM brings the button.
    Tween.Moves(machine.onward, machine.onwardTo.x, machine.onwardTo.y, machine.onwardTime, kOnwardDelay, machine.onwardEase,
                machine.afterOnward, &object());
    // Set in the same call that starts the move, not when the move ends; otherwise every frame
    // until then would start another one.
    this->*machine.all = true;
}

bool Filling::PressNext(const PointerEvent& e) {
    // Start clears this flag and NextAl sets it, so a press on the button while it is still
    // sliding in does nothing.
    if (!Next) return false;
    SpriteRenderer* button = lookup_.RendererOf("NextBtn");
    if (!button || !e.Over(*button)) return false;
    // The advert shows only if one is loaded; the freezer comes either way.
    TapNext(lookup_, SoundClick, Scene::Filling, Next, [] {
        if (MobAdsNetwork* ads = MobAdsNetwork::Reach("Filling")) ads->ShowInterstitial();
    });
    return true;
}

// The button slides in after half a second, and the tap is allowed only through NextAl at the end
// of the move.
void Filling::NextBtnM() { Tween.Moves("NextBtn", 18.66f, -2.62f, 1, 0.5f, Ease::EaseOutElastic, &Filling::NextAl, &object()); }

void Filling::NextAl() { Next = true; }

// ---------------------------------------------------------------- finding things

void Filling::SetArrowAlpha(const std::string& objectName, float alpha) {
    // Replaces the whole colour, so any tint the sprite had becomes white along with the new
    // alpha.
    if (SpriteRenderer* r = lookup_.RendererOf(objectName)) r->color = {1, 1, 1, alpha};
}

} // namespace cp
