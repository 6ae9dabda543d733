/*
 * Runs the truck loading stage as a chain in which each step starts the next. Start resets the
 * shared count and a short coroutine arms the first box; a drop reported by DragBox calls BoxM,
 * whose tween ends in AgainBoxAl, and that either arms the next box or sends the truck off. The
 * truck's tween leads to NextBtnM, and the button's tween to NextAL, which sets the Next flag that
 * PressNext waits for. BoxCount names the current box throughout, so it may change only after the
 * work on that box is done.
 */
#include "game/stages/truck/LoadingBox.h"

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/presentation/effects/ButtonEffect.h"
#include "game/presentation/effects/Celebration.h"
#include "game/stages/NextTap.h"
#include "game/stages/truck/DragBox.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/PointerEvent.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {

namespace {
const char* const kWho = "LoadingBox";
constexpr double kFirstBoxWait = 0.5;        // seconds before the first box can be dragged
constexpr float kInsideX = 2.62f;            // where a box slides to inside the truck
constexpr float kBoxY = LoadingBox::kAtTheDoor.y; // the height of the truck's door
constexpr float kSlideTime = 1;
constexpr int kTyres = 2;
constexpr float kTyreTarget = -1080;         // two clockwise turns a cycle from upright
constexpr float kTyreSpeed = 200;            // degrees per second
// Equal to kDriveDelay, so the tyres start turning just as the truck starts to move.
constexpr float kTyreDelay = 0.5f;
constexpr float kDoorX = -4.15f, kDoorY = -0.01f, kDoorTime = 1, kDoorDelay = 0.1f;
constexpr float kTruckGoneX = 12.03f, kTruckY = -0.3835529f, kDriveTime = 3, kDriveDelay = 0.5f;
constexpr float kNextX = 4.9f, kNextY = -3.05f, kNextTime = 1, kNextDelay = 0.5f;
} // namespace

const ClassInfo& LoadingBox::Info() {
    static const ClassInfo info = StageClass<LoadingBox>("LoadingBox")
                                      .method("BoxM", &LoadingBox::BoxM)
                                      .method("AgainBoxAl", &LoadingBox::AgainBoxAl)
                                      .method("NextBtnM", &LoadingBox::NextBtnM)
                                      .method("NextAL", &LoadingBox::NextAL)
                                      .build();
    return info;
}

void LoadingBox::Start() {
    ApplyDisplaySettings();
    PrepareTaskDone();
    lookup_.HideArrow();
    // The count is class-wide and stands at 4 after a full run, so a new visit must set it back
    // before the first box is armed.
    BoxCount = 1;
    Next = false;
    StartCoroutine(BoxAl());
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->showBanner();
}

bool LoadingBox::OnPointer(const PointerEvent& e) { return e.pressed() && PressNext(e); }

PressReadiness LoadingBox::ReadinessOf(const SceneObject& o) const {
    if (o.name() == "NextBtn") return ReadyWhen(Next);
    // Box1 to Box3 get this answer whatever BoxCount is; whether the current one can be dragged is
    // not decided here.
    for (int n = 1; n <= kBoxes; ++n)
        if (o.name() == BoxName(n)) return PressReadiness::NotYet;
    return PressReadiness::NoSay;
}

// ---------------------------------------------------------------- the boxes, one by one

Sequence LoadingBox::BoxAl() {
    co_await WaitSeconds{kFirstBoxWait};
    // Still box 1 here, as the count cannot advance before a box has been dropped.
    MakeDraggable(BoxCount);
}

void LoadingBox::MakeDraggable(int n) {
    SceneObject* box = lookup_.Need(BoxName(n));
    if (!box) return;
    box->AddComponent<DragBox>();
    box->AddComponent<ButtonEffect>();
}

// The height matches kAtTheDoor, so the box slides level from x 0.34 to 2.62 in one second.
// BoxCount still names the dropped box until the tween completes.
void LoadingBox::BoxM() { Tween.Moves(BoxName(BoxCount), kInsideX, kBoxY, kSlideTime, 0, Ease::Linear, &LoadingBox::AgainBoxAl, &object()); }

void LoadingBox::AgainBoxAl() {
    PlayTaskDoneInPlace();
    // Only the alpha goes to zero; the box object itself stays active.
    if (SpriteRenderer* box = lookup_.RendererOf(BoxName(BoxCount))) box->color = {1, 1, 1, 0};
    // From now on the box shows in the truck's cargo window (decoration: a scene without it is fine).
    if (SceneObject* cargo = Rt().FindAny("Cargo" + std::to_string(BoxCount))) cargo->SetActive(true);
    // Advanced only after the loaded box is hidden and its cargo shown, since both look it up by
    // this count. After box 1 it becomes 2 and Box2 is armed; after box 3 it becomes 4, which is
    // past kBoxes, and the truck leaves.
    BoxCount = BoxCount + 1;
    if (BoxCount <= kBoxes) {
        MakeDraggable(BoxCount);
        return;
    }
    TruckLeaves();
}

// ---------------------------------------------------------------- the truck drives off

void LoadingBox::TruckLeaves() {
    for (int i = 1; i <= kTyres; ++i)
        if (SceneObject* tyre = lookup_.Need("Tyre" + std::to_string(i)))
            StartTween(*tyre, TweenSpec::Rotate(kTyreTarget).In(TweenSpace::World).AtSpeed(kTyreSpeed).After(kTyreDelay).Looping(LoopType::Loop));
    if (SceneObject* truck = lookup_.Need("Truck")) {
        if (auto* motor = truck->GetComponent<AudioSource>()) motor->Play();
        else lookup_.ReportOnce("Truck audio", "\"Truck\" has no audio source; the motor is silent");
    }
    Tween.Moves("Door", kDoorX, kDoorY, kDoorTime, kDoorDelay, Ease::Linear);
    // Of the tweens started here only this one has a completion, so it sets the pace: 0.5 s of
    // delay and 3 s of driving bring NextBtnM after 3.5 s, long after the door has finished at 1.1
    // s.
    Tween.Moves("Truck", kTruckGoneX, kTruckY, kDriveTime, kDriveDelay, Ease::Linear, &LoadingBox::NextBtnM, &object());
}

void LoadingBox::NextBtnM() {
    if (SceneObject* truck = lookup_.Need("Truck"))
        if (auto* motor = truck->GetComponent<AudioSource>()) motor->Stop();
    Tween.Moves("NextBtn", kNextX, kNextY, kNextTime, kNextDelay, Ease::EaseOutElastic, &LoadingBox::NextAL, &object());
}

// Set only when the button has arrived, so presses during its slide are ignored.
void LoadingBox::NextAL() { Next = true; }

// Returns true only for a press that lands on the button once Next is set; in other cases the
// press is reported as not taken.
bool LoadingBox::PressNext(const PointerEvent& e) {
    if (!Next) return false;
    SpriteRenderer* button = lookup_.RendererOf("NextBtn");
    if (!button || !e.Over(*button)) return false;
    TapNext(lookup_, SoundClick, Scene::TruckLoading, Next);
    return true;
}

} // namespace cp
