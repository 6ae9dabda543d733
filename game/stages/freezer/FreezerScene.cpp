/*
 * Runs the freezer stage as a chain of tween callbacks and drops. The belt brings a mold, the
 * child opens the door once, then the stick holder, three sticks and the mold itself are dragged
 * in turn; DragFreezer calls back after each drop and the next tween starts. GameManager's
 * MoldCounter and the static SticksCount say whose turn it is, and the drag recognises its piece
 * by them, so they may change only between drags. After the last mold the freezer button closes
 * the door and brings the Next button or the rating prompt.
 */
#include "game/stages/freezer/FreezerScene.h"

#include <iterator>

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/PersistentKeys.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/presentation/SceneLookup.h"
#include "game/presentation/effects/HintArrow.h"
#include "game/presentation/effects/ButtonEffect.h"
#include "game/presentation/effects/Celebration.h"
#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "game/stages/NextTap.h"
#include "game/stages/freezer/DragFreezer.h"
#include "game/stages/freezer/FreezerPlaces.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "platform/Ui.h"

namespace cp {

using namespace freezer;
// StickM and NextStickD index the table with SticksCount - 1, so it needs exactly one row per
// stick.
static_assert(std::size(kStickSteps) == FreezerScene::kSticks);

namespace {
const char* const kWho = "FreezerScene";

// Sprites of the ice in each mold, by product: mold 1 strawberry, mold 2 mango, mold 3 chocolate.
constexpr const char* kIceSprites[2][FreezerScene::kMolds] = {
    {"Filling/Layer 1", "Filling/Layer 3", "Filling/Layer 2"},
    {"Filling/ice-cream-1", "Filling/ice-cream-3", "Filling/ice-cream-2"},
};

// Where the conveyor stops to bring molds 2 and 3.
constexpr float kBeltStopForMold[FreezerScene::kMolds + 1] = {0, -15.85f, -3.22f, 10.09f};
// A belt move calls back after 5.5 s: the delay, then the travel.
constexpr float kBeltTime = 5, kBeltDelay = 0.5f;
} // namespace

// The strings are the names these members are reached by, so a renamed C++ member should keep its
// string.
const ClassInfo& FreezerScene::Info() {
    static const ClassInfo info = StageClass<FreezerScene>("FreezerScene")
                                      .field("rateUsBox", &FreezerScene::rateUsBox)
                                      .field("nextButton", &FreezerScene::nextButton)
                                      .method("MildStickSet", &FreezerScene::MildStickSet)
                                      .method("StickM", &FreezerScene::StickM)
                                      .method("MoldSet", &FreezerScene::MoldSet)
                                      .method("FreezerClose", &FreezerScene::FreezerClose)
                                      .method("next", &FreezerScene::next)
                                      .method("DoorAl", &FreezerScene::DoorAl)
                                      .method("Mold1CapD", &FreezerScene::Mold1CapD)
                                      .method("SticksM", &FreezerScene::SticksM)
                                      .method("MoldDrag", &FreezerScene::MoldDrag)
                                      .method("NextStickD", &FreezerScene::NextStickD)
                                      .method("NextMoldM", &FreezerScene::NextMoldM)
                                      .method("NextBtn", &FreezerScene::NextBtn)
                                      .build();
    return info;
}

// ---- scene start ----

void FreezerScene::Start() {
    ApplyDisplaySettings();
    PrepareTaskDone();
    // Static, so it still holds the previous visit's value when the scene is entered again.
    SticksCount = 1;
    FreezerDoor = false;
    SetMoldSprites();
    if (auto* b = lookup_.ComponentOf<Button>("FreezerB", "button")) b->interactable = false;
    if (SceneObject* next = nextButton.get()) MarkOwnClickSound(*next); // its click is next()'s
    GameManager& game = GameManager::Instance();
    game.MoldCounter = 1;
    // The stops are indexed by mold number, with slot 0 as filler: mold 1 stops the belt at x =
    // -15.85, mold 2 at -3.22.
    Tween.Moves("ConvairBelt", kBeltStopForMold[1], 0, kBeltTime, kBeltDelay, Ease::Linear, &FreezerScene::DoorAl, &object());
    game.currentaddnumber = Rt().settings().GetInt(keys::rateUsCheck);
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach(kWho)) ads->showBanner();
}

// Product picks the row and mold the column: product 2, mold 3 gives kIceSprites[1][2],
// "Filling/ice-cream-2", for that mold's three ice pieces.
void FreezerScene::SetMoldSprites() {
    const int product = GameManager::Instance().IceCreams;
    if (product != 1 && product != 2) return; // any other value keeps the scene's sprites
    for (int k = 1; k <= kSticks; ++k)
        for (int mold = 1; mold <= kMolds; ++mold)
            if (SpriteRenderer* r = lookup_.RendererOf(MoldName(mold) + "Ice" + std::to_string(k)))
                r->SetSprite(kIceSprites[product - 1][mold - 1]);
}

// ---- the door ----

void FreezerScene::DoorAl() {
    downArrow(-0.27f, 0.88f);
    // Door taps count from here on, once the belt has stopped.
    FreezerDoor = true;
}

bool FreezerScene::OnPointer(const PointerEvent& e) {
    if (!e.pressed() || !FreezerDoor) return false;
    if (!e.hasWorld) {
        lookup_.ReportOnce("Main Camera", "the scene has no main camera; the door cannot be tapped");
        return false;
    }
    SpriteRenderer* door = lookup_.RendererOf("FreezerLeft");
    if (!door || !e.Over(*door)) return false;
    OpenDoor();
    return true;
}

// The door is ready only while it waits for its tap. Molds, holders and sticks get NotYet whatever
// the counters say, because the controller itself takes no presses on them; for other objects it
// has no opinion.
PressReadiness FreezerScene::ReadinessOf(const SceneObject& o) const {
    const std::string& n = o.name();
    if (n == "FreezerLeft") return ReadyWhen(FreezerDoor);
    for (int c = 1; c <= kMolds; ++c) {
        if (n == MoldName(c) || n == StickPieceName(c)) return PressReadiness::NotYet;
        for (int i = 1; i <= kSticks; ++i)
            if (n == StickName(c, i)) return PressReadiness::NotYet;
    }
    return PressReadiness::NoSay;
}

void FreezerScene::OpenDoor() {
    lookup_.HideArrow();
    Tween.Moves("FreezerLeft", 1.04f, 0.686f, 1, 0, Ease::Linear, &FreezerScene::Mold1CapD, &object());
    lookup_.PlaySound("FreezerLeft");
    Log("OK");
    // Later taps are now ignored. A second one would restart the tween and run Mold1CapD again,
    // adding another drag to the same stick holder.
    FreezerDoor = false;
}

// ---- one mold: the stick holder, the three sticks, into the freezer ----

void FreezerScene::Mold1CapD() {
    const int c = GameManager::Instance().MoldCounter;
    // The drop pose DragFreezer gives the mold is local, so the mold has to be a child of the
    // controller's object before it can be dragged.
    Reparent(MoldName(c), &object());
    downArrow(kStickPieceArrow.x, kStickPieceArrow.y);
    AddDragTo(StickPieceName(c));
}

void FreezerScene::MildStickSet() {
    const int c = GameManager::Instance().MoldCounter;
    Tween.Moves(StickPieceName(c), -0.005f, 0.6f, 0.5f, 0, Ease::Linear, &FreezerScene::SticksM, &object());
}

void FreezerScene::SticksM() {
    const int c = GameManager::Instance().MoldCounter;
    PlayTaskDone(-3.95f, -1.65f, 0);
    lookup_.PlaySound("SticksUp");
    // Only the last stick carries the callback. It has the longest delay, so it lands at 0.2 + 0.5
    // = 0.7 s, after the others at 0.5 and 0.6 s; if the delays change, the callback must stay
    // with the latest one.
    for (int i = 1; i <= kSticks; ++i) {
        const StickStep& s = kStickSteps[i - 1];
        Tween.Moves(StickName(c, i), s.flyTo.x, s.flyTo.y, 0.5f, s.flyDelay, Ease::EaseOutElastic,
                    i == kSticks ? Callback(&FreezerScene::MoldDrag) : Callback{}, &object());
    }
}

void FreezerScene::MoldDrag() {
    const int c = GameManager::Instance().MoldCounter;
    SceneObject* mold = lookup_.Need(MoldName(c));
    // The sticks must hang on the mold before their drags begin: their drop positions are local to
    // it, and they then travel with it into the freezer.
    for (int i = 1; i <= kSticks; ++i) Reparent(StickName(c, i), mold);
    Log(std::to_string(SticksCount));
    downArrow(kStickSteps[0].arrow.x, kStickSteps[0].arrow.y);
    AddDragTo(StickName(c, SticksCount));
}

// Called by the drag when a stick is dropped. The counter stays put until the slide ends; stick 2,
// for example, goes from y = 1.93 down to 0.846 in half a second, and only then does NextStickD
// move on.
void FreezerScene::StickM() {
    const int i = SticksCount;
    if (i < 1 || i > kSticks) return;
    const int c = GameManager::Instance().MoldCounter;
    const StickStep& s = kStickSteps[i - 1];
    PlayTaskDone(s.celebrate.x, s.celebrate.y, s.celebrate.z);
    Tween.Moves(StickName(c, i), s.slideTo.x, s.slideTo.y, 0.5f, 0, Ease::Linear, &FreezerScene::NextStickD, &object());
}

// Counts 1 to 2 to 3, giving the next stick its drag. At 4 the sticks are done and the mold gets
// the drag instead; the counter stays at 4 until NextMoldM or Start resets it.
void FreezerScene::NextStickD() {
    const int c = GameManager::Instance().MoldCounter;
    ++SticksCount;
    if (SticksCount <= kSticks) {
        const Vec2 arrow = kStickSteps[SticksCount - 1].arrow;
        downArrow(arrow.x, arrow.y);
        AddDragTo(StickName(c, SticksCount));
    } else {
        downArrow(kMoldArrow.x, kMoldArrow.y);
        AddDragTo(MoldName(c));
    }
}

void FreezerScene::MoldSet() {
    const int c = GameManager::Instance().MoldCounter;
    // Clears the shared place before this mold moves in. Mold 1 has no predecessor, and the last
    // mold is never shelved.
    if (c > 1) ShelveMold(c - 1);
    Tween.Scales(MoldName(c), 0.5f, 0.5f, 1, 0, Ease::Linear);
    Tween.Moves(MoldName(c), -0.83f, -0.42f, 1, 0, Ease::Linear, &FreezerScene::NextMoldM, &object());
}

// Every mold goes in to the same place: the one before it moves up onto its shelf (its copy there
// shows the same ice), so the child keeps seeing every mold put in.
void FreezerScene::ShelveMold(int n) {
    const std::string shelf = "ShelfMold" + std::to_string(n);
    SceneObject* copy = Rt().FindAny(shelf);
    if (!copy) return; // a scene without shelves keeps the molds where they are
    copy->SetActive(true);
    for (int k = 1; k <= 3; ++k) {
        SpriteRenderer* from = lookup_.RendererOf(MoldName(n) + "Ice" + std::to_string(k));
        SceneObject* to = Rt().FindAny(shelf + "Ice" + std::to_string(k));
        // A missing ice piece on either side is skipped, and the copy keeps its own sprite there.
        if (auto* r = to ? to->GetComponent<SpriteRenderer>() : nullptr; r && from) r->SetSprite(from->sprite());
    }
    if (SceneObject* mold = lookup_.Need(MoldName(n))) mold->SetActive(false);
}

// Runs when a mold has settled in the freezer. After mold 1 the counter becomes 2 and the belt
// moves to -3.22; its arrival goes straight to Mold1CapD, as the door is already open. After mold
// 3 the counter is 4, no belt stop exists, and the freezer button comes alive instead.
void FreezerScene::NextMoldM() {
    GameManager& game = GameManager::Instance();
    ++game.MoldCounter;
    if (game.MoldCounter > kMolds) {
        if (auto* b = lookup_.ComponentOf<Button>("FreezerB", "button")) {
            b->interactable = true;
            b->object().AddComponent<ButtonEffect>();
        }
        return;
    }
    // Must be back at 1 before Mold1CapD starts the next round, as MoldDrag gives the drag to the
    // stick this counter names.
    SticksCount = 1;
    Tween.Moves("ConvairBelt", kBeltStopForMold[game.MoldCounter], 0, kBeltTime, kBeltDelay, Ease::Linear, &FreezerScene::Mold1CapD,
                &object());
}

// ---- closing the freezer, the Next button and the rating prompt ----

void FreezerScene::FreezerClose() {
    if (SceneObject* button = lookup_.Need("FreezerB")) {
        button->RemoveComponent<ButtonEffect>();
        // A tween stopped halfway leaves the button at whatever angle it had reached, so the
        // rotation is zeroed afterwards. Switching the button off keeps a second press from
        // starting another DoorClose.
        Rt().tweens().StopAll(*button);
        button->transform().SetLocalEulerAngles({0, 0, 0});
        if (auto* b = button->GetComponent<Button>()) b->interactable = false;
    }
    lookup_.PlayEffect("FreezP");
    lookup_.PlaySound("FreezP");
    StartCoroutine(DoorClose());
}

// The pause lets the particles and sound play before the door moves; NextBtn follows about two
// seconds after the press.
Sequence FreezerScene::DoorClose() {
    co_await WaitSeconds{1};
    Tween.Moves("FreezerLeft", -1.874f, 0.686f, 1, 0, Ease::EaseOutBounce, &FreezerScene::NextBtn, &object());
    lookup_.PlaySound("FreezerLeft");
}

void FreezerScene::NextBtn() {
    PlayTaskDone(0, 0, 0);
    Tween.Moves("NextBtn", 4.86f, -2.62f, 1, 0.5f, Ease::EaseOutElastic);
    // A non-zero setting skips the prompt and its counter entirely.
    if (Rt().settings().GetInt(keys::rated) != 0) {
        lookup_.SetActive(nextButton, true, "nextButton");
        SetNextButtonEnabled(true);
    } else {
        showRateUs();
    }
}

// Prompts on every other visit that gets here: the stored count goes from 0 to 1, odd, and the box
// appears; next time it is 2 and the box stays hidden. The count is saved before the connection
// check, so an offline visit uses up a turn too.
void FreezerScene::showRateUs() {
    GameManager& game = GameManager::Instance();
    Settings& settings = Rt().settings();
    ++game.currentaddnumber;
    settings.SetInt(keys::rateUsCheck, game.currentaddnumber);
    if (!Rt().app().InternetReachable()) {
        Log("Error. Check internet connection!");
        lookup_.SetActive(rateUsBox, false, "rateUsBox");
        SetNextButtonEnabled(true);
        return;
    }
    if (settings.GetInt(keys::rateUsCheck) % 2 != 0) {
        Log(std::to_string(game.currentaddnumber));
        lookup_.SetActive(nextButton, true, "nextButton");
        // Next stays disabled while the rating box is up.
        SetNextButtonEnabled(false);
        lookup_.SetActive(rateUsBox, true, "rateUsBox");
    } else {
        lookup_.SetActive(rateUsBox, false, "rateUsBox");
        SetNextButtonEnabled(true);
    }
    Log("Network is ok!");
}

void FreezerScene::next() { LeaveByNext(lookup_, SoundClick, Scene::Freezer); }

// ---- the hint arrow ----

// ---- helpers ----

void FreezerScene::AddDragTo(const std::string& objectName) {
    if (SceneObject* o = lookup_.Need(objectName)) o->AddComponent<DragFreezer>();
}

// Does nothing when the object or the new parent is missing, so MoldDrag can pass on a failed mold
// lookup.
void FreezerScene::Reparent(const std::string& objectName, SceneObject* parent) {
    SceneObject* o = lookup_.Need(objectName);
    if (o && parent) o->transform().SetParent(&parent->transform(), true);
}

void FreezerScene::SetNextButtonEnabled(bool on) {
    lookup_.SetButtonEnabled(nextButton, on, "nextButton");
}

} // namespace cp
