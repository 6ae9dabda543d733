/*
 * Runs the packing stage for three molds of three bars each: the mold comes out of the freezer and
 * onto the table, its cover is lifted, each bar is pulled out, wrapped and boxed, and the full box
 * leaves. Control passes along a chain in which a tap needs its flag raised, a finished tween
 * calls the next step, and a piece given a DragPacking calls back from its accepted drop.
 * MoldCount and Ice say which mold and bar are current, and the drag reads them too, so they may
 * only change between pieces. After the third mold the Next button comes in.
 */
#include "game/stages/packing/Packing.h"

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/flow/Scenes.h"
#include "game/presentation/Display.h"
#include "game/presentation/effects/HintArrow.h"
#include "game/presentation/effects/Celebration.h"
#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "game/stages/NextTap.h"
#include "game/stages/packing/DragPacking.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/PointerEvent.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

namespace {
constexpr Color kClear{1, 1, 1, 0};

// The flavour of each mold by product: mold 1 strawberry, mold 2 mango, mold 3 chocolate.
const char* FlavourSprite(int product, int mold) {
    // Indexed by mold - 1, so mold must be 1 to 3: product 2 with mold 3 gives
    // "Filling/ice-cream-2". A product other than 1 gets the cream row, which is why ShowFlavours
    // lets only 1 and 2 through.
    static const char* const water[] = {"Filling/Layer 1", "Filling/Layer 3", "Filling/Layer 2"};
    static const char* const cream[] = {"Filling/ice-cream-1", "Filling/ice-cream-3", "Filling/ice-cream-2"};
    return (product == 1 ? water : cream)[mold - 1];
}
} // namespace

const ClassInfo& Packing::Info() {
    static const ClassInfo info = StageClass<Packing>("Packing")
                                      .method("Mold1Stick1Al", &Packing::Mold1Stick1Al)
                                      .method("WrapAl", &Packing::WrapAl)
                                      .method("Wrap1Set", &Packing::Wrap1Set)
                                      .method("MoldSM", &Packing::MoldSM)
                                      .method("MoldD", &Packing::MoldD)
                                      .method("Mold1CapBM", &Packing::Mold1CapBM)
                                      .method("FirstIceCreamAl", &Packing::FirstIceCreamAl)
                                      .method("IceCraem1D", &Packing::IceCraem1D)
                                      .method("AgainIceCreamM", &Packing::AgainIceCreamM)
                                      .method("NextMolsM", &Packing::NextMolsM)
                                      .method("NextAL", &Packing::NextAL)
                                      .build();
    return info;
}

const Packing::BarPlaces& Packing::PlacesOf(int k) {
    static const BarPlaces places[] = {
        {{-5.2f, -1.12f}, {-5.18f, -0.99f}, {-5.2f, -0.14f}, 0.1f},
        {{-3.77f, -1.12f}, {-3.77f, -0.99f}, {-3.77f, -0.14f}, 0.32f},
        {{-2.34f, -1.12f}, {-2.38f, -0.99f}, {-2.34f, -0.14f}, 0.49f},
    };
    // Out-of-range bars are clamped: 0 gives the first bar's places and 4 the third's. Ice does
    // reach 4 once a mold's bars are all packed. The last value of each row, packY, grows from bar
    // to bar, so the packs rest one above the other in the box.
    return places[k < 1 ? 0 : k > 3 ? 2 : k - 1];
}

void Packing::Start() {
    ApplyDisplaySettings();
    PrepareTaskDone();
    // Ice and MoldCount are static and outlive the controller; a finished stage leaves MoldCount
    // at 4, so a new visit has to set them back.
    Ice = 1;
    Next = false;
    MoldCount = 1;
    FreezerDoor = false;
    Wraper1Pack = false;
    IceCreamBoxAl = false;
    BoxUper = false;
    IceCream1Btn = IceCream2Btn = IceCream3Btn = false;
    ShowFlavours();
    StartCoroutine(FreezerDorAl());
    if (MobAdsNetwork* ads = MobAdsNetwork::Reach("Packing")) ads->HideBanner();
}

void Packing::ShowFlavours() {
    const int product = GameManager::Instance().IceCreams;
    if (product != 1 && product != 2) return; // the scene's own sprites stay
    // A mold has one flavour for all its bars, and the sprite is set on both the freezer bar and
    // its table twin so that the swap in DropMold does not change it.
    for (int i = 1; i <= 3; ++i) {
        for (int m = 1; m <= 3; ++m) lookup_.SetSprite(FreezerMold(m) + "Ice" + std::to_string(i), FlavourSprite(product, m));
        for (int m = 1; m <= 3; ++m) lookup_.SetSprite(TableBar(m, i), FlavourSprite(product, m));
    }
}

Sequence Packing::FreezerDorAl() {
    co_await WaitSeconds{0.5};
    ArrowDown(-3.31f, 2.03f);
    // Until this is set, a press on the freezer door is ignored.
    FreezerDoor = true;
}

bool Packing::OnPointer(const PointerEvent& e) {
    if (!e.hasWorld) {
        lookup_.ReportOnce("Main Camera", "the scene has no main camera; taps are not seen");
        return false;
    }
    return e.pressed() && OnPress(e);
}

// The current mold's and bar's names are tested first, because the loop further down would answer
// NotYet for them as well.
PressReadiness Packing::ReadinessOf(const SceneObject& o) const {
    const int m = MoldCount, k = Ice;
    const std::string& n = o.name();
    // The taps of OnPress, each with the flag that opens it.
    if (n == "FreezerLeft") return ReadyWhen(FreezerDoor);
    if (n == Cover(m)) return ReadyWhen(BoxUper);
    if (n == TableBar(m, k)) return ReadyWhen(IceCream1Btn);
    if (n == Wrapper(m, k)) return ReadyWhen(Wraper1Pack);
    if (n == Box(m)) return ReadyWhen(IceCreamBoxAl);
    if (n == "NextBtn") return ReadyWhen(Next);
    // Bars and wrappers out of turn, such as bar 2 while Ice is 1, are not ready yet. The freezer
    // molds always end up here, since they take a drag and no tap. Covers and boxes of other molds
    // fall through to NoSay.
    for (int mold = 1; mold <= 3; ++mold) {
        if (n == FreezerMold(mold)) return PressReadiness::NotYet;
        for (int bar = 1; bar <= 3; ++bar)
            if (n == TableBar(mold, bar) || n == Wrapper(mold, bar)) return PressReadiness::NotYet;
    }
    return PressReadiness::NoSay;
}

// One press starts at most one step: each flag allows one tap and that tap clears it.
bool Packing::OnPress(const PointerEvent& e) {
    // Read once, so the whole press is judged against the same mold and bar.
    const int m = MoldCount, k = Ice;
    struct Tap {
        bool Packing::*ready;
        std::string piece;
        void (Packing::*step)(int m, int k);
    };
    const Tap taps[] = {
        {&Packing::FreezerDoor, "FreezerLeft", &Packing::OpenFreezer}, {&Packing::BoxUper, Cover(m), &Packing::LiftCover},
        {&Packing::IceCream1Btn, TableBar(m, k), &Packing::PullBar},   {&Packing::Wraper1Pack, Wrapper(m, k), &Packing::WrapBar},
        {&Packing::IceCreamBoxAl, Box(m), &Packing::CloseBox},
    };
    bool used = false;
    for (const Tap& tap : taps) {
        if (!(this->*tap.ready) || !lookup_.Over(tap.piece, e)) continue;
        (this->*tap.step)(m, k);
        // Cleared after the step has run, so a step must not raise its own flag directly; the
        // flags are raised again from tween callbacks and drops.
        this->*tap.ready = false;
        used = true;
    }
    if (Next && lookup_.Over("NextBtn", e)) {
        TapNext(lookup_, SoundClick, Scene::Packing, Next);
        used = true;
    }
    return used;
}

// Needed once per stage: molds 2 and 3 are brought out by NextMolsM with no tap on the door. The
// unused numbers are there because all steps in the tap table share one signature.
void Packing::OpenFreezer(int, int) {
    HideArrow();
    lookup_.PlaySound("DoorSound");
    Tween.Moves("FreezerLeft", 1.04f, 0.686f, 1, 0, Ease::Linear, &Packing::MoldSM, &object());
    Log("OK");
}

void Packing::LiftCover(int m, int) {
    HideArrow();
    lookup_.PlaySound("PopSound");
    Tween.Moves(Cover(m), -0.005f, 1.82f, 0.5f, 0, Ease::Linear, &Packing::Mold1CapBM, &object());
    Log("OK");
}

void Packing::PullBar(int m, int k) {
    HideArrow();
    lookup_.PlaySound("PopSound");
    Tween.Moves(Wrapper(m, k), 1.38f, -1.89f, 0.5f, 0, Ease::Linear); // the wrapper slides in
    // The bar keeps its own x and so rises straight out of the mold. Its tween carries the chain
    // on, so without the bar IceCraem1D is not called.
    if (SceneObject* bar = lookup_.Need(TableBar(m, k)))
        Tween.Moves(bar->name(), bar->transform().localPosition().x, 0.64f, 0.5f, 0.1f, Ease::Linear, &Packing::IceCraem1D, &object());
    Log("OK");
}

void Packing::WrapBar(int m, int k) {
    PlayTaskDone(kWrapperParty.x, kWrapperParty.y);
    HideArrow();
    lookup_.PlaySound("WrapSound");
    const int product = GameManager::Instance().IceCreams;
    // For any other product the wrapper keeps the sprite it has.
    if (product == 1 || product == 2) lookup_.SetSprite(Wrapper(m, k), product == 1 ? "Packing/pack-1" : "Packing/pack-2");
    // The bar and its stick go; the wrapper now shows the closed pack.
    lookup_.SetColor(TableBar(m, k), kClear);
    if (SceneObject* bar = lookup_.Need(TableBar(m, k))) {
        Transform* stick = bar->transform().GetChild(0);
        if (auto* r = stick ? stick->object().GetComponent<SpriteRenderer>() : nullptr) r->color = kClear;
    }
    ArrowDown(kPackArrow.x, kPackArrow.y);
    if (SceneObject* wrapper = lookup_.Need(Wrapper(m, k))) wrapper->AddComponent<DragPacking>();
}

void Packing::CloseBox(int m, int) {
    HideArrow();
    PlayTaskDone(kBoxParty.x, kBoxParty.y);
    lookup_.PlaySound("BoxSound");
    lookup_.SetSprite(Box(m), "Packing/box-close");
    // The closed box is a single picture, so the three packs and the box's front piece are hidden
    // with it.
    for (int j = 1; j <= 3; ++j) lookup_.SetColor(Wrapper(m, j), kClear);
    if (SceneObject* box = lookup_.Need(Box(m))) {
        Transform* front = box->transform().GetChild(0);
        if (auto* r = front ? front->object().GetComponent<SpriteRenderer>() : nullptr) r->color = kClear;
    }
    StartCoroutine(BoxOut());
}

void Packing::MoldSM() { Tween.Moves(FreezerMold(MoldCount), -2.16f, 1.1f, 0.5f, 0, Ease::Linear, &Packing::MoldD, &object()); }

// Used when the mold arrives and again when the drag lets go of it. A half turn together with a
// vertical flip amounts to a left-right mirror image. The flip stays on until DragPacking's
// PressStep clears it.
void Packing::PointAtFreezerMold() {
    leftArrow(-2.375f, 1.963f);
    TurnArrow(180);
    if (SpriteRenderer* r = lookup_.RendererOf("Arrow")) r->flipY = true;
}

void Packing::MoldD() {
    PointAtFreezerMold();
    if (SceneObject* mold = lookup_.Need(FreezerMold(MoldCount))) mold->AddComponent<DragPacking>();
}

// Called by the mold's accepted drop. The box slides in without a callback, so the cover can be
// tapped while it is still moving.
void Packing::Mold1Stick1Al() {
    Tween.Moves(Box(MoldCount), 4.45f, 0.32f, 1, 0, Ease::Linear); // the box comes in
    ArrowDown(-4.26f, -0.83f);
    BoxUper = true;
}

// Second leg of the cover's way: LiftCover raised it to y 1.82, and it now leaves to the left at
// that height.
void Packing::Mold1CapBM() { Tween.Moves(Cover(MoldCount), -6.11f, 1.82f, 0.5f, 0, Ease::Linear, &Packing::FirstIceCreamAl, &object()); }

// Ice is 1 here for each mold, set by Start for the first and by BoxOut for the later ones.
void Packing::FirstIceCreamAl() {
    lookup_.SetColor(Cover(MoldCount), kClear);
    const Vec2 tap = PlacesOf(Ice).tapArrow;
    ArrowDown(tap.x, tap.y);
    IceCream1Btn = true;
}

void Packing::IceCraem1D() {
    const BarPlaces& places = PlacesOf(Ice);
    PlayTaskDone(places.celebration.x, places.celebration.y);
    ArrowDown(places.dragArrow.x, places.dragArrow.y);
    // The drag is added only once the bar is out of the mold, and it works only while MoldCount
    // and Ice still name this bar.
    if (SceneObject* bar = lookup_.Need(TableBar(MoldCount, Ice))) bar->AddComponent<DragPacking>();
}

void Packing::WrapAl() {
    ArrowDown(1.59f, -0.5f);
    Wraper1Pack = true;
}

void Packing::Wrap1Set() {
    const std::string pack = Wrapper(MoldCount, Ice);
    if (SpriteRenderer* r = lookup_.RendererOf(pack)) r->sortingOrder = 3;
    Tween.Moves(pack, kPackX, PlacesOf(Ice).packY, 0.5f, 0, Ease::EaseOutBounce);
    // Only one of the two tweens has the callback; with it on both, AgainIceCreamM would run twice
    // and skip a bar.
    Tween.Scales(pack, 0.5f, 0.5f, 0.5f, 0, Ease::EaseOutBounce, &Packing::AgainIceCreamM, &object());
}

void Packing::AgainIceCreamM() {
    // Goes 1, 2, 3 and then 4, which means all three bars are packed: the box becomes the thing to
    // tap instead of another bar.
    Ice = Ice + 1;
    if (Ice < 4) {
        const Vec2 tap = PlacesOf(Ice).tapArrow;
        ArrowDown(tap.x, tap.y);
        IceCream1Btn = true;
    } else {
        ArrowDown(4.33f, 1.11f);
        IceCreamBoxAl = true;
    }
}

Sequence Packing::BoxOut() {
    co_await WaitSeconds{0.5};
    // Back to the first bar before NextMolsM brings the next mold. MoldCount still names the
    // finished mold, so both tweens below move the right pieces.
    Ice = 1;
    Tween.Moves(Box(MoldCount), 9.33f, 0.32f, 1, 0, Ease::EaseInElastic);
    Tween.Moves(TableMold(MoldCount), -9.43f, -2.05f, 1, 0.1f, Ease::EaseInElastic, &Packing::NextMolsM, &object());
}

void Packing::NextMolsM() {
    // Molds 2 and 3 go straight to MoldD, as the first did through MoldSM. At 4 no mold is left
    // and the Next button comes in; NextAL lets it be tapped only after it has arrived.
    MoldCount = MoldCount + 1;
    if (MoldCount < 4) Tween.Moves(FreezerMold(MoldCount), -2.16f, 1.1f, 0.5f, 0, Ease::Linear, &Packing::MoldD, &object());
    else Tween.Moves("NextBtn", 5.13f, -2.73f, 1, 0.5f, Ease::EaseOutElastic, &Packing::NextAL, &object());
}

void Packing::NextAL() { Next = true; }

// The drag's arrows go through here too, so they get the same turn.
void Packing::ArrowDown(float x, float y) {
    downArrow(x, y);
    TurnArrow(-90);
}

void Packing::HideArrow() { lookup_.HideArrow(); }

} // namespace cp
