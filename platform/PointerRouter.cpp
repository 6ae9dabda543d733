#include "platform/PointerRouter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/SpriteButton.h"

namespace cp {
namespace {
float ViewAspect(Runtime& rt) {
    Camera* cam = rt.mainCamera();
    return cam ? cam->aspect : kDefaultAspect;
}

// Half the view's width and height in canvas units.
Vec2 ViewHalf(Runtime& rt) { return {kViewHeight / 2 * ViewAspect(rt), kViewHeight / 2}; }

// The last element hit in drawing order is the one on top.
void HitUi(SceneObject& o, Vec2 p, SceneObject*& top) {
    if (!o.activeSelf() || o.destroyed()) return;
    for (auto& c : o.components()) {
        if (c->removed() || !c->enabled()) continue;
        if (auto* img = c->As<Image>()) {
            if (img->raycastTarget && img->rect().contains(p)) top = &o;
        } else if (auto* b = c->As<Button>()) {
            if (!o.GetComponent<Image>() && b->rect().contains(p)) top = &o;
        }
    }
    for (auto& ch : o.children()) HitUi(*ch, p, top);
}

Button* ButtonOf(SceneObject* o) {
    for (; o; o = o->parent())
        if (auto* b = o->GetComponent<Button>()) return b;
    return nullptr;
}

bool HasLiveCollider(SceneObject& o) {
    auto* c = o.GetComponent<BoxCollider2D>();
    return c && c->enabled() && o.activeInHierarchy();
}

template <class F> void CallOn(SceneObject& o, F hook) {
    ScratchVectors<std::shared_ptr<Component>>::Lease comps(o.runtime().heldComponentScratch());
    *comps = o.components(); // a hook may add or remove components
    for (auto& c : *comps)
        if (!c->removed() && c->started() && c->isActiveAndEnabled()) hook(*c);
}
} // namespace

Vec2 PointerRouter::PixelToCanvas(Vec2 px) const {
    float aspect = ViewAspect(rt_);
    Viewport v = Viewport::Letterbox(rt_.screenWidth(), rt_.screenHeight(), aspect);
    return {((px.x - v.x) / v.width - 0.5f) * kViewHeight * aspect, ((px.y - v.y) / v.height - 0.5f) * kViewHeight};
}

Vec2 PointerRouter::CanvasToPixel(Vec2 c) const {
    float aspect = ViewAspect(rt_);
    Viewport v = Viewport::Letterbox(rt_.screenWidth(), rt_.screenHeight(), aspect);
    return {v.x + (c.x / (kViewHeight * aspect) + 0.5f) * v.width, v.y + (c.y / kViewHeight + 0.5f) * v.height};
}

template <class F> void PointerRouter::ForEachCanvas(F visit) const {
    std::vector<std::pair<int64_t, Canvas*>>& canvases = canvases_;
    canvases.clear();
    rt_.ForEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        // In sorting order, ties in scene order: the place in the walk breaks them (a stable
        // sort would want a buffer of its own).
        if (auto* cv = o.GetComponent<Canvas>(); cv && cv->enabled())
            canvases.emplace_back(int64_t(cv->sortingOrder) * (int64_t(1) << 32) + int64_t(canvases.size()), cv);
    }, true);
    std::sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [so, cv] : canvases) visit(cv->object());
    canvases.clear();
}

SceneObject* PointerRouter::UiAt(Vec2 canvas) const {
    SceneObject* top = nullptr;
    ForEachCanvas([&](SceneObject& root) { HitUi(root, canvas, top); });
    return top;
}

bool PointerRouter::IsDim(const SceneObject& o) const {
    auto* img = o.GetComponent<Image>();
    if (!img || !img->enabled() || !img->sprite.empty() || img->color.a <= 0 || img->color.a >= 1) return false;
    if (Canvas* cv = CanvasOf(o); cv && cv->worldSpace) return false;
    const UiRect r = img->rect();
    const Vec2 view = ViewHalf(rt_);
    // Over the whole view, give or take a rounding of its size.
    constexpr float kSlack = 0.05f;
    return r.center.x - r.half.x <= -view.x + kSlack && r.center.x + r.half.x >= view.x - kSlack &&
           r.center.y - r.half.y <= -view.y + kSlack && r.center.y + r.half.y >= view.y - kSlack;
}

// The dim that `element` is, or the top one drawn under it (a box's panel lies over its dim).
const SceneObject* PointerRouter::DimAtOrUnder(const SceneObject& element) const {
    const SceneObject* dim = nullptr;
    bool reached = false;
    auto walk = [&](auto& self, SceneObject& o) -> void {
        if (reached || !o.activeSelf() || o.destroyed()) return;
        if (IsDim(o)) dim = &o;
        if (&o == &element) {
            reached = true;
            return;
        }
        for (auto& ch : o.children()) self(self, *ch);
    };
    ForEachCanvas([&](SceneObject& root) { walk(walk, root); });
    return reached ? dim : nullptr;
}

// A press on the dim behind a box, or on the box's panel: the buttons drawn over the dim, the box's own, each give one
// short pulse, and a soft "not yet" sounds once: the answer is on the box, not behind it.
void PointerRouter::PointOutButtonsOver(const SceneObject& dim, double now, AudioDevice* audio) {
    const Vec2 view = ViewHalf(rt_);
    bool passed = false;
    auto walk = [&](auto& self, SceneObject& o) -> void {
        if (!o.activeSelf() || o.destroyed()) return;
        if (&o == &dim) passed = true;
        else if (passed) {
            auto* b = o.GetComponent<Button>();
            if (b && b->enabled() && b->interactable) {
                const UiRect r = b->rect();
                if (std::fabs(r.center.x) <= view.x && std::fabs(r.center.y) <= view.y) {
                    feedback_.Answer(o, PressFeedback::Kind::Pulse, now, nullptr);
                }
            }
        }
        for (auto& ch : o.children()) self(self, *ch);
    };
    ForEachCanvas([&](SceneObject& root) { walk(walk, root); });
    if (audio && passed) audio->Play(PressFeedback::kNotYetClip, false, PressFeedback::kNotYetVolume);
}

std::optional<PointerEvent> PointerRouter::MakeEvent(const Input& in) const {
    const bool held = in.state().held, wasHeld = in.wasHeld();
    if (!held && !wasHeld) return std::nullopt;
    PointerEvent e;
    e.phase = !wasHeld ? PointerPhase::Press : held ? PointerPhase::Drag : PointerPhase::Release;
    e.pixel = in.state().pointer;
    if (Camera* cam = rt_.mainCamera()) {
        Vec3 w = cam->ScreenToWorldPoint({e.pixel.x, e.pixel.y, 0});
        e.world = {w.x, w.y, 0};
        e.hasWorld = true;
        if (!e.dragged()) e.collider = Physics2D::OverlapPoint(rt_, {w.x, w.y});
    }
    if (!e.dragged()) e.ui = UiAt(PixelToCanvas(e.pixel));
    if (SceneObject* o = pressed_.get(); o && !e.pressed() && HasLiveCollider(*o)) e.held = o;
    return e;
}

void PointerRouter::ToUi(PointerEvent& e) {
    if (e.pressed()) {
        pressedButton_ = nullptr;
        if (!e.ui) return;
        e.taken = true;
        if (Button* b = ButtonOf(e.ui)) pressedButton_ = &b->object();
    } else if (e.released()) {
        SceneObject* bo = pressedButton_.get();
        pressedButton_ = nullptr;
        if (!bo) return;
        e.taken = true;
        Button* b = bo->GetComponent<Button>();
        if (b && b->enabled() && b->interactable && bo->activeInHierarchy() && ButtonOf(e.ui) == b) b->Click();
    }
}

void PointerRouter::ToPressedCollider(PointerEvent& e) {
    if (e.pressed()) {
        pressed_ = nullptr;
        if (e.taken || !e.collider) return;
        pressed_ = &e.collider->object();
        CallOn(e.collider->object(), [&](Component& c) { c.OnPointerDown(e); });
        return;
    }
    if (e.released()) pressed_ = nullptr;
    if (!e.held) return;
    if (e.dragged()) CallOn(*e.held, [&](Component& c) { c.OnPointerDrag(e); });
    else CallOn(*e.held, [&](Component& c) { c.OnPointerUp(e); });
}

void PointerRouter::ToListeners(PointerEvent& e) {
    // Components are freed only at the frame's end, so the list stays valid while handlers run.
    listeners_.clear();
    rt_.CollectActiveComponents(listeners_);
    const uint64_t at = rt_.structureVersion();
    for (Component* c : listeners_)
        if (c->started() && rt_.ActiveAndEnabledSince(*c, at)) c->OnTouch(e);
    if (e.taken) return; // the UI's: nothing in the scene acts on it
    for (Component* c : listeners_)
        if (c->started() && rt_.ActiveAndEnabledSince(*c, at)) c->OnPointer(e);
}

bool PointerRouter::modal() const {
    SceneObject* box = modal_.get();
    return box && box->activeInHierarchy();
}

void PointerRouter::Route(const Input& input) {
    std::optional<PointerEvent> made = MakeEvent(input);
    if (!made) return;
    PointerEvent& e = *made;
    const bool boxUp = modal();
    const double now = rt_.time();
    feedback_.Purge(now);
    // Answered before anyone handles it, so the answer says whether the press was taken.
    if (e.pressed()) AnswerPress(e, boxUp);
    else if (e.released()) feedback_.Release(now);
    ToUi(e);
    if (boxUp && e.pressed()) e.taken = true;
    ToPressedCollider(e);
    if (!boxUp) ToListeners(e);
}

// What the scene says of a press on `o`: its scene button, and every active component
// (ReadinessOf). `own` is set when the Ready came from a component on `o` itself (a drag).
PressReadiness PointerRouter::ReadinessOf(const SceneObject& o, bool& own) const {
    bool ready = false, notYet = false;
    own = false;
    if (auto* sb = o.GetComponent<SpriteButton>()) (sb->enabled() ? ready : notYet) = true;
    auto ask = [&](const Component& c) {
        if (c.removed() || !c.started() || !c.isActiveAndEnabled()) return;
        switch (c.ReadinessOf(o)) {
        case PressReadiness::Ready:
            ready = true;
            own = own || &c.object() == &o;
            break;
        case PressReadiness::NotYet: notYet = true; break;
        case PressReadiness::NoSay: break;
        }
    };
    // The object's own components, then those that may speak of any object; one that turned out
    // to say nothing is not asked again, so a press over many sprites costs a few asks each.
    for (const auto& c : o.components())
        if (!c->SaysNothingOfPresses()) ask(*c);
    for (Component* c : speakers_) ask(*c);
    std::erase_if(speakers_, [](const Component* c) { return c->SaysNothingOfPresses(); });
    return ready ? PressReadiness::Ready : notYet ? PressReadiness::NotYet : PressReadiness::NoSay;
}

// The visible sprite under `world` that the scene has a say about (a controller tests taps on it
// in OnPointer): the top one that is ready, else the top one that is not; nullptr when none.
SceneObject* PointerRouter::SpokenForSpriteAt(Vec3 world, PressReadiness& readiness, bool& own) const {
    struct Best {
        SceneObject* object = nullptr;
        int order = 0;
        float z = 0;
        bool own = false;
    } ready, notYet;
    rt_.ForEachObject([&](SceneObject& o) {
        auto* r = o.GetComponent<SpriteRenderer>();
        if (!r || !r->enabled() || r->drawColor().a <= 0 || !r->bounds().contains(world)) return;
        bool mine;
        const PressReadiness said = ReadinessOf(o, mine);
        if (said == PressReadiness::NoSay) return;
        Best& best = said == PressReadiness::Ready ? ready : notYet;
        // Drawing order: sorting order, then nearer (smaller z), then later in the scene.
        const float z = o.transform().position().z;
        if (best.object && (r->sortingOrder < best.order || (r->sortingOrder == best.order && z > best.z))) return;
        best = {&o, r->sortingOrder, z, mine};
    }, true);
    const Best& found = ready.object ? ready : notYet;
    if (!found.object) return nullptr;
    readiness = ready.object ? PressReadiness::Ready : PressReadiness::NotYet;
    own = found.own;
    return found.object;
}

// A button answers whether it clicks or not. In the scene the answer is for the top collider
// under the pointer, or else the top sprite a controller takes taps on: a squash when the scene
// takes the press now (one short pulse for a thing carried off by its own drag), a wiggle when
// it is not ready yet; a collider nobody speaks for pulses when it shows something (an invisible
// hit zone is part of a bigger picture). A button whose click sounds itself answers by its look.
void PointerRouter::AnswerPress(const PointerEvent& e, bool boxUp) {
    using Kind = PressFeedback::Kind;
    const double now = rt_.time();
    AudioDevice* audio = &rt_.audio();
    if (e.ui) {
        if (Button* b = ButtonOf(e.ui)) {
            const bool ready = b->enabled() && b->interactable;
            feedback_.Answer(b->object(), ready ? Kind::Squash : Kind::Wiggle, now, ready && b->ownClickSound ? nullptr : audio);
        } else if (const SceneObject* dim = DimAtOrUnder(*e.ui)) {
            PointOutButtonsOver(*dim, now, audio);
        }
        return;
    }
    if (boxUp || !e.hasWorld) return;
    listeners_.clear();
    rt_.CollectActiveComponents(listeners_);
    speakers_.clear();
    for (Component* c : listeners_)
        if (!c->SaysNothingOfPresses() && !c->SpeaksOnlyOfItsObject()) speakers_.push_back(c);
    SceneObject* target = e.collider ? &e.collider->object() : nullptr;
    bool own = false;
    PressReadiness readiness = target ? ReadinessOf(*target, own) : PressReadiness::NoSay;
    if (readiness != PressReadiness::Ready) {
        // A sprite that takes the press now wins over a collider that does not.
        PressReadiness said = PressReadiness::NoSay;
        bool mine = false;
        SceneObject* sprite = SpokenForSpriteAt(e.world, said, mine);
        if (sprite && (said == PressReadiness::Ready || readiness == PressReadiness::NoSay)) {
            target = sprite;
            readiness = said;
            own = mine;
        }
    }
    if (!target) return;
    if (readiness == PressReadiness::NoSay) {
        if (target->GetComponent<SpriteRenderer>()) feedback_.Answer(*target, Kind::Pulse, now, audio);
        return;
    }
    if (readiness == PressReadiness::NotYet) {
        feedback_.Answer(*target, Kind::Wiggle, now, audio);
        return;
    }
    auto* sb = target->GetComponent<SpriteButton>();
    feedback_.Answer(*target, own ? Kind::Pulse : Kind::Squash, now, sb && sb->ownClickSound ? nullptr : audio);
}

bool PointerEvent::Over(const SpriteRenderer& renderer) const { return hasWorld && renderer.bounds().contains(world); }

} // namespace cp
