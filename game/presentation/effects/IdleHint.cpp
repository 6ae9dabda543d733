#include "game/presentation/effects/IdleHint.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "game/presentation/effects/ButtonEffect.h"
#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "game/presentation/interaction/DragGesture.h"
#include "platform/Ads.h"
#include "platform/ClassBuilder.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/PressFeedback.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/SpriteButton.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

namespace cp {

namespace {

using Kind = IdleHint::Move::Kind;

// The hand picture: 1.35 x 1.8 world units, its fingertip 0.165 left of and 0.84 above its centre.
constexpr Vec2 kHandSize{1.35f, 1.8f};
constexpr Vec2 kTipToCentre{0.165f, -0.84f};
constexpr float kHandTilt = 18;     // degrees: the finger leans a little to the left
constexpr float kRingSize = 0.9f;   // world units across
constexpr float kPressed = 0.86f;   // the hand's size while it presses
constexpr float kSameMove = 0.5f;   // world units a move may shift and still be the same one
constexpr float kTurnReach = 0.45f; // a turn's radius as a share of the wheel's larger half size

// One cycle of each move, in seconds.
constexpr double kTapCycle = 1.5, kHoldCycle = 3.4, kDragCycle = 2.8, kTurnCycle = 2.6;
// A hold: the hand goes down at kHoldDown and stays down until kHoldUp while the little tube
// beside it fills, as the stage's bar fills while a finger stays on it.
constexpr double kHoldDown = 0.35, kHoldUp = 2.75;
constexpr Vec2 kTubeSize{0.46f, 1.4f};   // world units
constexpr Vec2 kTubeFromTip{-0.9f, -0.2f}; // the tube's centre from the fingertip, world units (upright)
constexpr Vec2 kTubeFillSize{0.3f, 1.22f};

float Smooth(double t) { // 0..1 eased in and out
    const float x = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return x * x * (3 - 2 * x);
}
// Share of the way from a to b that t has gone (0 before a, 1 after b).
double Span(double t, double a, double b) { return std::clamp((t - a) / (b - a), 0.0, 1.0); }

struct View {
    Camera* cam = nullptr;
    Viewport port;
    float pixelsPerUnit = 1;

    explicit View(Runtime& rt) : cam(rt.mainCamera()) {
        if (!cam) return;
        port = cam->viewport();
        pixelsPerUnit = port.height / (cam->orthographicSize * 2);
    }
    Vec2 Pixel(Vec3 world) const {
        Vec3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    bool Inside(Vec2 p) const { return p.x >= port.x && p.x <= port.x + port.width && p.y >= port.y && p.y <= port.y + port.height; }
};

bool Visible(const SpriteRenderer& r) { return r.enabled() && !r.sprite().empty() && r.drawColor().a > 0.05f; }

// The Next button, once it has come to rest in view and can be pressed.
bool NextButtonReady(Runtime& rt, const View& view, IdleHint::Move& m) {
    SceneObject* o = rt.Find("NextBtn");
    auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
    if (!r || !Visible(*r) || rt.tweens().CountFor(*o) != 0) return false;
    if (auto* b = o->GetComponent<SpriteButton>(); b && !b->enabled()) return false;
    const Vec2 p = view.Pixel(r->bounds().center());
    if (!view.Inside(p)) return false;
    m = {Kind::Tap, o, p, p};
    return true;
}

// The way an arrow sprite points as drawn: down, unless its name ends in "-right", "-left" or "-up".
Vec3 PointingOf(const std::string& sprite) {
    auto endsWith = [&sprite](std::string_view end) {
        return sprite.size() >= end.size() && sprite.compare(sprite.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith("-right")) return {1, 0, 0};
    if (endsWith("-left")) return {-1, 0, 0};
    if (endsWith("-up")) return {0, 1, 0};
    return {0, -1, 0};
}

// The object a drag component waits on, and where it goes.
bool WaitedGesture(const View& view, DragGesture& gesture, IdleHint::Move& m) {
    SceneObject& o = gesture.object();
    auto* collider = o.GetComponent<BoxCollider2D>();
    if (!collider || !collider->enabled()) return false;
    const DragGesture::WaitedMove w = gesture.Waited();
    if (w.kind == DragGesture::WaitedMove::Kind::None) return false;
    const Vec2 from = view.Pixel(o.transform().position());
    if (!view.Inside(from)) return false;
    if (w.kind == DragGesture::WaitedMove::Kind::Drag) {
        m = {Kind::Drag, &o, from, view.Pixel(w.to)};
        return true;
    }
    float half = 0.5f;
    if (auto* r = o.GetComponent<SpriteRenderer>()) {
        const Vec3 size = r->bounds().size();
        half = std::max(size.x, size.y) / 2;
    }
    m = {Kind::Turn, &o, from, from, kTurnReach * half * view.pixelsPerUnit};
    return true;
}

bool ArrowTarget(const View& view, SceneObject& o, IdleHint::Move& m) {
    if (o.name() != "Arrow" && !o.GetComponent<DownArrowEffect>() && !o.GetComponent<LeftArrowEffect>()) return false;
    Vec3 at;
    if (!IdleHint::ArrowTapPoint(o, at)) return false;
    const Vec2 p = view.Pixel(at);
    if (!view.Inside(p)) return false;
    m = {Kind::Tap, &o, p, p};
    return true;
}

// A button that wobbles to be pressed (the freezer's door button).
bool WobblingButton(Runtime& rt, const View& view, SceneObject& o, IdleHint::Move& m) {
    if (!o.GetComponent<ButtonEffect>()) return false;
    Vec2 p;
    if (auto* b = o.GetComponent<Button>()) {
        if (!b->enabled() || !b->interactable) return false;
        p = rt.pointer().CanvasToPixel(b->rect().center);
    } else if (auto* sb = o.GetComponent<SpriteButton>(); sb && sb->enabled()) {
        auto* r = o.GetComponent<SpriteRenderer>();
        if (!r) return false;
        p = view.Pixel(r->bounds().center());
    } else {
        return false;
    }
    if (!view.Inside(p)) return false;
    m = {Kind::Tap, &o, p, p};
    return true;
}

// The first move of each kind in scene order (parents first), found from the runtime's lists of
// live components of a class, so that no frame walks the whole scene.
bool FirstGesture(Runtime& rt, const View& view, IdleHint::Move& m) {
    // Copied: a gesture's Waited() is the stage's code.
    ScratchVectors<Component*>::Lease gestures(rt.componentScratch());
    *gestures = rt.LiveComponents<DragGesture>();
    for (Component* c : *gestures)
        if (c->enabled() && WaitedGesture(view, *static_cast<DragGesture*>(c), m)) return true;
    return false;
}

bool FirstArrow(Runtime& rt, const View& view, IdleHint::Move& m) {
    static const std::string kArrowName = "Arrow";
    int best = -1;
    auto consider = [&](SceneObject& o) {
        const int order = rt.LiveOrder(o);
        if (order < 0 || (best >= 0 && order >= best)) return;
        IdleHint::Move found;
        if (!ArrowTarget(view, o, found)) return;
        best = order;
        m = found;
    };
    for (SceneObject* o : rt.Named(kArrowName)) consider(*o);
    for (Component* c : rt.LiveComponents<DownArrowEffect>()) consider(c->object());
    for (Component* c : rt.LiveComponents<LeftArrowEffect>()) consider(c->object());
    return best >= 0;
}

bool FirstWobblingButton(Runtime& rt, const View& view, IdleHint::Move& m) {
    for (Component* c : rt.LiveComponents<ButtonEffect>())
        if (WobblingButton(rt, view, c->object(), m)) return true;
    return false;
}

} // namespace

// Where a shown hint arrow points: a little past its tip, along the way it points.
bool IdleHint::ArrowTapPoint(const SceneObject& o, Vec3& at) {
    auto* r = o.GetComponent<SpriteRenderer>();
    if (!r || !Visible(*r)) return false;
    Vec3 local = PointingOf(r->sprite());
    if (r->flipX) local.x = -local.x;
    if (r->flipY) local.y = -local.y;
    Vec3 dir = o.transform().rotation().rotate(local);
    dir.z = 0;
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (len < 1e-4f) return false;
    dir = dir * (1 / len);
    const Bounds b = r->bounds();
    const Vec3 half = b.size() * 0.5f;
    const float reach = std::abs(dir.x) * half.x + std::abs(dir.y) * half.y + kArrowReach;
    const Vec3 c = b.center();
    at = {c.x + dir.x * reach, c.y + dir.y * reach, 0};
    return true;
}

const ClassInfo& IdleHint::Info() {
    static const ClassInfo info = ClassBuilder<IdleHint>("IdleHint")
                                      .field("idleSeconds", &IdleHint::idleSeconds)
                                      .field("holdOn", &IdleHint::holdOn)
                                      .field("handSprite", &IdleHint::handSprite)
                                      .field("ringSprite", &IdleHint::ringSprite)
                                      .field("tubeSprite", &IdleHint::tubeSprite)
                                      .field("tubeFillSprite", &IdleHint::tubeFillSprite)
                                      .build();
    return info;
}

void IdleHint::Start() {
    Build();
    idleSince_ = Rt().time();
}

void IdleHint::Build() {
    Runtime& rt = Rt();
    SceneObject* hand = rt.CreateObject(kHand, &object());
    hand->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    SceneObject* ring = rt.CreateObject("IdleHandRing", hand);
    auto* ringImage = ring->AddComponent<Image>();
    ringImage->sprite = ringSprite;
    ringImage->size = {kRingSize, kRingSize};
    ringImage->raycastTarget = false;
    SceneObject* picture = rt.CreateObject("IdleHandPicture", hand);
    auto* image = picture->AddComponent<Image>();
    image->sprite = handSprite;
    image->size = kHandSize;
    image->raycastTarget = false;
    SceneObject* tube = rt.CreateObject("IdleHandTube", hand);
    SceneObject* fill = rt.CreateObject("IdleHandTubeFill", tube);
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->sprite = tubeFillSprite;
    fillImage->size = kTubeFillSize; // full, as shown: a window makes its picture at that size as the scene starts
    fillImage->raycastTarget = false;
    auto* tubeImage = tube->AddComponent<Image>();
    tubeImage->sprite = tubeSprite;
    tubeImage->size = kTubeSize;
    tubeImage->raycastTarget = false;
    tube->SetActive(false);
    hand->SetActive(false);
    hand_ = hand;
    picture_ = picture;
    ring_ = ring;
    tube_ = tube;
    tubeFill_ = fill;
}

bool IdleHint::showing() const {
    SceneObject* hand = hand_.get();
    return hand && hand->activeSelf();
}

IdleHint::Move IdleHint::FindMove() const {
    Runtime& rt = Rt();
    View view(rt);
    Move m;
    if (!view.cam) return m;
    if (NextButtonReady(rt, view, m)) return m;
    if (FirstGesture(rt, view, m) || FirstArrow(rt, view, m) || FirstWobblingButton(rt, view, m)) return m;
    if (holdOn.empty()) return m;
    SceneObject* o = rt.Find(holdOn);
    auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
    if (!r || !Visible(*r)) return m;
    const Vec2 p = view.Pixel(r->bounds().center());
    if (view.Inside(p)) m = {Kind::Hold, o, p, p};
    return m;
}

bool IdleHint::SameMove(const Move& a, const Move& b) const {
    if (a.kind != b.kind || a.source != b.source) return false;
    View view(Rt());
    const float tolerance = kSameMove * view.pixelsPerUnit;
    auto near = [tolerance](Vec2 p, Vec2 q) { return std::abs(p.x - q.x) <= tolerance && std::abs(p.y - q.y) <= tolerance; };
    return near(a.from, b.from) && near(a.to, b.to);
}

void IdleHint::OnTouch(const PointerEvent& e) {
    touched_ = true; // seen, never used: the press goes on to what it was for
    if (e.pressed() && !e.taken && !e.ui && e.hasWorld) PointOutTurn(e);
}

namespace {

// What the stage says of a press on `o`: ready if anyone says so, else not yet if anyone does.
PressReadiness SaidOf(const std::vector<Component*>& all, const SceneObject& o) {
    bool notYet = false;
    for (Component* c : all) {
        const PressReadiness said = c->ReadinessOf(o);
        if (said == PressReadiness::Ready) return said;
        notYet = notYet || said == PressReadiness::NotYet;
    }
    return notYet ? PressReadiness::NotYet : PressReadiness::NoSay;
}

} // namespace

// A press on something the stage says is not ready yet: besides its own wiggle, the piece whose
// turn it is gives one short pulse, so the child sees where to go instead.
void IdleHint::PointOutTurn(const PointerEvent& e) {
    Runtime& rt = Rt();
    std::vector<Component*> all;
    rt.CollectActiveComponents(all);
    SceneObject* pressed = e.collider ? &e.collider->object() : nullptr;
    PressReadiness said = pressed ? SaidOf(all, *pressed) : PressReadiness::NoSay;
    if (said == PressReadiness::NoSay) {
        // No collider spoke: the sprites under the point that someone speaks for.
        rt.ForEachObject([&](SceneObject& o) {
            auto* r = o.GetComponent<SpriteRenderer>();
            if (said == PressReadiness::Ready || !r || !r->enabled() || r->drawColor().a <= 0 || !r->bounds().contains(e.world)) return;
            const PressReadiness s = SaidOf(all, o);
            if (s != PressReadiness::NoSay) {
                said = s;
                pressed = &o;
            }
        }, true);
    }
    if (said != PressReadiness::NotYet) return;
    SceneObject* turn = TurnPiece();
    if (turn && turn != pressed) rt.pointer().feedback().Answer(*turn, PressFeedback::Kind::Pulse, rt.time(), nullptr);
}

// The piece the stage waits for now: the one to drag, turn or hold, or what the hint arrow
// points at (the arrow itself when nothing with a collider lies there); nullptr when none.
SceneObject* IdleHint::TurnPiece() const {
    const Move m = FindMove();
    if (m.kind == Move::Kind::None || !m.source) return nullptr;
    Runtime& rt = Rt();
    SceneObject* source = nullptr; // the same object, as the scene holds it
    rt.ForEachObject([&](SceneObject& o) { if (&o == m.source) source = &o; }, true);
    if (!source || m.kind != Move::Kind::Tap || source->name() != "Arrow") return source;
    Vec3 at;
    if (!ArrowTapPoint(*source, at)) return source;
    if (BoxCollider2D* c = Physics2D::OverlapPoint(rt, {at.x, at.y})) return &c->object();
    // The top sprite there that a controller taps on, else the arrow.
    SceneObject* best = nullptr;
    int order = 0;
    std::vector<Component*> all;
    rt.CollectActiveComponents(all);
    rt.ForEachObject([&](SceneObject& o) {
        auto* r = o.GetComponent<SpriteRenderer>();
        if (!r || !r->enabled() || r->drawColor().a <= 0 || !r->bounds().contains(at)) return;
        if (SaidOf(all, o) != PressReadiness::Ready || (best && r->sortingOrder < order)) return;
        best = &o;
        order = r->sortingOrder;
    }, true);
    return best ? best : source;
}

void IdleHint::Update() {
    Runtime& rt = Rt();
    Vec2 advertClose;
    const bool touched = touched_;
    touched_ = false;
    const bool covered = rt.pointer().modal() || rt.ads().CloseButton(advertClose);
    const Move m = covered ? Move{} : FindMove();
    // The wait starts again at every touch, whenever the stage waits for nothing a hand shows,
    // and when it starts to wait for another move.
    if (touched || m.kind == Kind::None || !SameMove(m, move_)) idleSince_ = rt.time();
    move_ = m;
    const double idle = rt.time() - idleSince_;
    if (m.kind == Kind::None || idle < idleSeconds) {
        Hide();
        return;
    }
    if (SceneObject* hand = hand_.get(); hand && !hand->activeSelf()) hand->SetActive(true);
    Draw(idle - idleSeconds);
}

void IdleHint::Hide() {
    if (SceneObject* hand = hand_.get(); hand && hand->activeSelf()) hand->SetActive(false);
}

void IdleHint::Draw(double t) {
    SceneObject* hand = hand_.get();
    SceneObject* picture = picture_.get();
    SceneObject* ring = ring_.get();
    if (!hand || !picture || !ring) return;
    Runtime& rt = Rt();
    const View view(rt);
    const float canvasPerPixel = kViewHeight / std::max(1.f, view.port.height);
    const float unit = view.pixelsPerUnit * canvasPerPixel; // canvas units per world unit

    // Where the fingertip is (pixels), how far the hand is pressed (0..1), how opaque it is,
    // and the ring's growth (0..1, < 0 for none).
    Vec2 tip = move_.from;
    float press = 0, alpha = 1, ringAge = -1, tubeFull = -1;
    const Vec2 approach{0.35f * view.pixelsPerUnit, -0.35f * view.pixelsPerUnit};
    auto pressAt = [&](double c, double down, double up) {
        press = static_cast<float>(Span(c, down, down + 0.15) - Span(c, up, up + 0.15));
        if (c >= down) ringAge = static_cast<float>(std::fmod(c - down, 0.6) / 0.6);
        if (c > up + 0.15) ringAge = -1;
    };
    switch (move_.kind) {
    case Kind::Tap: {
        const double c = std::fmod(t, kTapCycle);
        const float in = Smooth(Span(c, 0, 0.35));
        tip = move_.from + approach * (1 - in);
        pressAt(c, 0.35, 0.5);
        alpha = t < kTapCycle ? in : 1;
        break;
    }
    case Kind::Hold: {
        const double c = std::fmod(t, kHoldCycle);
        const float in = Smooth(Span(c, 0, 0.35));
        tip = move_.from + approach * (1 - in);
        // Down and held: one slow ring for the whole hold instead of the taps' quick ones.
        press = static_cast<float>(Span(c, kHoldDown, kHoldDown + 0.15) - Span(c, kHoldUp, kHoldUp + 0.15));
        if (c >= kHoldDown && c <= kHoldUp) ringAge = 0.35f * static_cast<float>(Span(c, kHoldDown, kHoldUp));
        if (c >= kHoldDown && c <= kHoldUp) tubeFull = static_cast<float>(Span(c, kHoldDown + 0.15, kHoldUp));
        alpha = t < kHoldCycle ? in : 1;
        break;
    }
    case Kind::Drag: {
        const double c = std::fmod(t, kDragCycle);
        const float go = Smooth(Span(c, 0.45, 1.85));
        tip = move_.from + (move_.to - move_.from) * go;
        pressAt(c, 0.3, 1.85);
        if (c > 0.45 && c < 1.85) ringAge = -1; // the ring marks where it is picked up only
        alpha = static_cast<float>(Span(c, 0, 0.3) - Span(c, 2.2, 2.6));
        break;
    }
    case Kind::Turn: {
        const double c = std::fmod(t, kTurnCycle);
        const double a = 2 * 3.14159265358979 * Smooth(Span(c, 0.45, 2.05));
        tip = move_.from + Vec2{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))} * move_.radius;
        pressAt(c, 0.3, 2.05);
        if (c > 0.45 && c < 2.05) ringAge = -1;
        alpha = static_cast<float>(Span(c, 0, 0.3) - Span(c, 2.2, 2.6));
        break;
    }
    case Kind::None: return;
    }

    const Vec2 at = rt.pointer().PixelToCanvas(tip);
    hand->transform().SetLocalPosition({at.x, at.y, 0});
    hand->transform().SetLocalEulerAngles({0, 0, kHandTilt});
    const float size = unit * (1 - (1 - kPressed) * press);
    picture->transform().SetLocalScale({size, size, 1});
    picture->transform().SetLocalPosition({kTipToCentre.x * size, kTipToCentre.y * size, 0});
    if (auto* image = picture->GetComponent<Image>()) image->color = {1, 1, 1, alpha};
    const bool ringShown = ringAge >= 0;
    const float grow = ringShown ? 0.4f + 0.8f * ringAge : 1;
    ring->transform().SetLocalScale({unit * grow, unit * grow, 1});
    if (auto* image = ring->GetComponent<Image>()) image->color = {1, 1, 1, ringShown ? alpha * (1 - ringAge * ringAge) : 0}; // strong while it grows, gone at its widest
    DrawTube(tubeFull, unit, alpha);
}

// The hold's tube beside the finger, filled to `full` (0..1; < 0: no tube), drawn bottom up.
void IdleHint::DrawTube(float full, float unit, float alpha) {
    SceneObject* tube = tube_.get();
    SceneObject* fill = tubeFill_.get();
    if (!tube || !fill) return;
    if (full < 0) {
        if (tube->activeSelf()) tube->SetActive(false);
        return;
    }
    if (!tube->activeSelf()) tube->SetActive(true);
    // The hand leans; the tube stands upright beside the fingertip.
    const float a = -kHandTilt * 3.14159265f / 180;
    const Vec2 off{kTubeFromTip.x * std::cos(a) - kTubeFromTip.y * std::sin(a), kTubeFromTip.x * std::sin(a) + kTubeFromTip.y * std::cos(a)};
    tube->transform().SetLocalPosition({off.x * unit, off.y * unit, 0});
    tube->transform().SetLocalEulerAngles({0, 0, -kHandTilt});
    tube->transform().SetLocalScale({unit, unit, 1});
    if (auto* image = tube->GetComponent<Image>()) image->color = {1, 1, 1, alpha};
    const float h = kTubeFillSize.y * std::max(0.02f, full);
    fill->transform().SetLocalPosition({0, (h - kTubeFillSize.y) / 2, 0});
    if (auto* image = fill->GetComponent<Image>()) {
        image->size = {kTubeFillSize.x, h};
        image->color = {1, 1, 1, alpha};
    }
}

} // namespace cp
