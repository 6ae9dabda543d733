#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Ui.h"

namespace cp {
namespace {
constexpr double kTimeSlack = 1e-6;

Vec3 Masked(Vec3 current, Vec3 value, uint8_t axes) {
    if (axes & kAxisX) current.x = value.x;
    if (axes & kAxisY) current.y = value.y;
    if (axes & kAxisZ) current.z = value.z;
    return current;
}

float MaskedDistance(Vec3 a, Vec3 b, uint8_t axes) {
    Vec3 d = b - a;
    return std::sqrt(((axes & kAxisX) ? d.x * d.x : 0) + ((axes & kAxisY) ? d.y * d.y : 0) + ((axes & kAxisZ) ? d.z * d.z : 0));
}

// Renderer tints reached by a colour tween: the object's and its descendants'.
void CollectTints(SceneObject& o, std::vector<std::pair<std::weak_ptr<Component>, Color>>& out) {
    for (auto& c : o.components()) {
        if (c->removed()) continue;
        if (auto* r = dynamic_cast<SpriteRenderer*>(c.get())) out.emplace_back(c, r->material().color);
        else if (auto* i = dynamic_cast<Image*>(c.get())) out.emplace_back(c, i->color);
        else if (auto* t = dynamic_cast<Text*>(c.get())) out.emplace_back(c, t->color);
    }
    for (auto& ch : o.children())
        if (!ch->destroyed()) CollectTints(*ch, out);
}

void SetTint(Component& c, Color col) {
    if (auto* r = dynamic_cast<SpriteRenderer*>(&c)) r->material().color = col;
    else if (auto* i = dynamic_cast<Image*>(&c)) i->color = col;
    else if (auto* t = dynamic_cast<Text*>(&c)) t->color = col;
}
} // namespace

bool TweenSpec::SameArguments(const TweenSpec& o) const {
    return kind == o.kind && space == o.space && to == o.to && axes == o.axes && toColor == o.toColor &&
           alphaOnly == o.alphaOnly && time == o.time && speed == o.speed && bySpeed == o.bySpeed && delay == o.delay &&
           ease == o.ease && loop == o.loop && callback == o.callback && callbackObject.get() == o.callbackObject.get();
}

uint64_t StartTween(SceneObject& target, const TweenSpec& spec) { return target.runtime().tweens().Start(target, spec); }

uint64_t StartTween(const std::string& name, const TweenSpec& spec, const std::string& who) {
    SceneObject* o = Find(name);
    if (!o) {
        LogWarning(who + ": no active object named \"" + name + "\"; nothing done");
        return 0;
    }
    return StartTween(*o, spec);
}

float TweenService::AdjustRotationTarget(float current, float target) {
    float d = target - current;
    if (d < -180.0f) return target + 360.0f;
    if (d > 180.0f) return target - 360.0f;
    return target;
}

uint64_t TweenService::Start(SceneObject& target, TweenSpec request) {
    auto t = std::make_unique<Tween>();
    t->id = nextId_++;
    t->target = target.weak_from_this();
    t->key = &target;
    t->request = std::move(request);
    t->created = t->cycleStart = rt_.time();
    tweens_.push_back(std::move(t));
    return tweens_.back()->id;
}

void TweenService::Kill(Tween& t) {
    if (t.dead) return;
    t.dead = true;
    if (t.started) {
        auto it = running_.find(t.key);
        if (it != running_.end()) {
            auto& slot = it->second[static_cast<int>(t.request.kind)];
            if (slot == &t) slot = nullptr;
            if (std::all_of(it->second.begin(), it->second.end(), [](Tween* p) { return !p; })) running_.erase(it);
        }
    }
}

void TweenService::StopAll(SceneObject& target) {
    for (auto& t : tweens_)
        if (!t->dead && t->key == &target) Kill(*t);
}

std::size_t TweenService::CountFor(const SceneObject& target) const {
    return std::count_if(tweens_.begin(), tweens_.end(), [&](auto& t) { return !t->dead && t->key == &target; });
}

bool TweenService::IsRunning(uint64_t id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](auto& t) { return t->id == id && !t->dead; });
}

bool TweenService::Begin(Tween& t, SceneObject& obj) {
    auto& slots = running_[&obj];
    Tween*& slot = slots[static_cast<int>(t.request.kind)];
    if (slot && slot != &t && !slot->dead) {
        if (slot->request.SameArguments(t.request)) {
            Kill(t); // the same tween is already running: this one is dropped
            return false;
        }
        Kill(*slot);
    }
    running_[&obj][static_cast<int>(t.request.kind)] = &t;
    t.started = true;
    const TweenSpec& s = t.request;
    Transform& tr = obj.transform();
    float distance = 0;
    switch (s.kind) {
    case TweenKind::Move:
        t.from = s.space == TweenSpace::World ? tr.position() : tr.localPosition();
        t.end = Masked(t.from, s.to, s.axes);
        distance = MaskedDistance(t.from, t.end, s.axes);
        break;
    case TweenKind::Scale:
        t.from = tr.localScale();
        t.end = Masked(t.from, s.to, s.axes);
        distance = MaskedDistance(t.from, t.end, s.axes);
        break;
    case TweenKind::Rotate: {
        Vec3 e = s.space == TweenSpace::World ? tr.eulerAngles() : tr.localEulerAngles();
        t.keep = e;
        t.from = {0, 0, e.z};
        t.end = {0, 0, AdjustRotationTarget(e.z, s.to.z)};
        distance = std::fabs(t.end.z - t.from.z);
        break;
    }
    case TweenKind::Color:
        t.colorFrom.clear();
        CollectTints(obj, t.colorFrom);
        distance = 1;
        break;
    }
    t.duration = s.bySpeed ? (s.speed > 0 ? distance / s.speed : 0) : s.time;
    return true;
}

void TweenService::Apply(Tween& t, SceneObject& obj, float e) {
    const TweenSpec& s = t.request;
    Transform& tr = obj.transform();
    switch (s.kind) {
    case TweenKind::Move: {
        Vec3 v = Lerp(t.from, t.end, e);
        if (s.space == TweenSpace::World) tr.SetPosition(Masked(tr.position(), v, s.axes));
        else tr.SetLocalPosition(Masked(tr.localPosition(), v, s.axes));
        break;
    }
    case TweenKind::Scale:
        tr.SetLocalScale(Masked(tr.localScale(), Lerp(t.from, t.end, e), s.axes));
        break;
    case TweenKind::Rotate: {
        Vec3 angles{t.keep.x, t.keep.y, t.from.z + (t.end.z - t.from.z) * e};
        if (s.space == TweenSpace::World) tr.SetEulerAngles(angles);
        else tr.SetLocalEulerAngles(angles);
        break;
    }
    case TweenKind::Color:
        for (auto& [w, from] : t.colorFrom) {
            auto c = w.lock();
            if (!c || c->removed()) continue;
            Color to = s.alphaOnly ? Color{from.r, from.g, from.b, s.toColor.a} : s.toColor;
            SetTint(*c, Lerp(from, to, e));
        }
        break;
    }
}

void TweenService::Step(double now) {
    const std::size_t n = tweens_.size(); // tweens started by callbacks wait for the next frame
    for (std::size_t i = 0; i < n; ++i) {
        Tween& t = *tweens_[i];
        if (t.dead) continue;
        auto obj = t.target.lock();
        if (!obj || obj->destroyed()) { Kill(t); continue; }
        const double begin = t.cycleStart + t.request.delay;
        if (now + kTimeSlack < begin) continue;
        if (!t.started && !Begin(t, *obj)) continue;

        double elapsed = now - begin;
        if (t.duration > 0 && elapsed + kTimeSlack < t.duration) {
            float p = static_cast<float>(elapsed / t.duration);
            Apply(t, *obj, Evaluate(t.request.ease, t.forward ? p : 1.0f - p));
            continue;
        }
        // The cycle is over: its end value exactly.
        Apply(t, *obj, t.forward ? 1.0f : 0.0f);
        if (t.request.loop == LoopType::None || t.duration <= 0) {
            Kill(t);
        } else {
            t.cycleStart = begin + t.duration;
            if (t.request.loop == LoopType::PingPong) t.forward = !t.forward;
        }
        if (t.request.callback)
            if (auto* cb = t.request.callbackObject.get()) cb->CallMethod(t.request.callback.name());
    }
    std::erase_if(tweens_, [](auto& t) { return t->dead; });
}

} // namespace cp
