/*
 * Runs tweens kept in two arrays that share an index: hot_ for what a step reads, cold_ for the
 * rest. Start appends a request; Step later lets Begin read the start values, writes the eased
 * values, and hands ended cycles to FinishCycles. Stopping erases nothing: Kill marks an entry
 * dead, StopAll raises the object's epoch, and Step packs the leftovers away. The object's
 * tweenLinks_ holds the index of the running tween by kind, so it has to follow when entries move.
 * Callbacks may call Start and reallocate both arrays, so references into them don't outlive a
 * callback.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Ui.h"

namespace cp {
namespace {
// Seconds of tolerance in time comparisons, so that a moment missed by rounding alone doesn't cost
// another frame.
constexpr double kTimeSlack = 1e-6;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
using cp::Lerp;

// Axes outside the mask keep their current value: with X and Y set, current (1, 2, 3) and value
// (5, 6, 7) give (5, 6, 3).
Vec3 Masked(Vec3 current, Vec3 value, uint8_t axes) {
    if (axes & kAxisX) current.x = value.x;
    if (axes & kAxisY) current.y = value.y;
    if (axes & kAxisZ) current.z = value.z;
    return current;
}

// Length along the masked axes, which Begin divides by the speed: from (0, 0) to (3, 4) is 5, so
// speed 2 takes 2.5 seconds.
float MaskedDistance(Vec3 a, Vec3 b, uint8_t axes) {
    Vec3 d = b - a;
    return std::sqrt(((axes & kAxisX) ? d.x * d.x : 0) + ((axes & kAxisY) ? d.y * d.y : 0) + ((axes & kAxisZ) ? d.z * d.z : 0));
}

} // namespace

// Floats are compared exactly. Begin compares two stored requests, both already adjusted by Start,
// so a negative delay and a zero one count as the same.
bool TweenSpec::SameArguments(const TweenSpec& o) const {
    return kind == o.kind && space == o.space && to == o.to && axes == o.axes && toColor == o.toColor &&
           alphaOnly == o.alphaOnly && time == o.time && speed == o.speed && bySpeed == o.bySpeed && delay == o.delay &&
           ease == o.ease && loop == o.loop && callback == o.callback && callbackObject.get() == o.callbackObject.get();
}

uint64_t StartTween(SceneObject& target, const TweenSpec& tween) { return target.runtime().tweens().Start(target, tween); }

uint64_t StartTween(const std::string& name, const TweenSpec& tween, const std::string& who) {
    SceneObject* o = Find(name);
    if (!o) {
        LogWarning(who + ": no active object named \"" + name + "\"; nothing done");
        // 0 can't be mistaken for a tween, since ids start at 1.
        return 0;
    }
    return StartTween(*o, tween);
}

// Adds or takes off one turn at most. From 350 to 10 the difference is -340, so the end becomes
// 370 and the object turns 20 forward. From 0 to -1080 the end becomes -720, which still leaves
// two full turns.
float TweenService::AdjustRotationTarget(float current, float target) {
    float d = target - current;
    if (d < -180.0f) return target + 360.0f;
    if (d > 180.0f) return target - 360.0f;
    return target;
}

// Only queues the tween. Start values, and any clash with a running tween of the same kind, wait
// for Begin, so a pending tween doesn't disturb the running one.
uint64_t TweenService::Start(SceneObject& target, TweenSpec request) {
    if (target.destroyed()) return 0;
    if (request.loop != LoopType::None) {
        // A loop runs on its time and delay for ever: without a time above zero, or with a time
        // or delay that is not a number, it would end a cycle (and call back) every frame.
        const float length = request.bySpeed ? request.speed : request.time;
        // Written as a negated test so that a length that is not a number is refused too.
        if (!(length > 0) || std::isnan(request.delay)) {
            LogError("tween on \"" + target.name() + "\": a loop needs a " + (request.bySpeed ? "speed" : "time") +
                     " above 0 and a delay that is a number; it is not started");
            return 0;
        }
    } else if (!(request.bySpeed ? request.speed >= 0 : request.time >= 0)) {
        (request.bySpeed ? request.speed : request.time) = 0; // not a number or below 0: it ends at once
    }
    // Catches negative delays and, as comparisons with NaN are false, those that are not a number.
    if (!(request.delay > 0)) request.delay = 0;

    const double now = rt_.time();
    Hot h;
    h.target = &target;
    h.begin = now + request.delay;
    // Ties the tween to the object's present epoch; once StopAll raises that, this entry counts as
    // stopped.
    h.epoch = target.tweenLinks_.epoch;
    h.kind = request.kind;
    h.ease = static_cast<uint8_t>(request.ease);
    h.space = request.space;
    h.axes = request.axes;
    hot_.push_back(h);
    Cold c;
    c.id = nextId_++;
    c.cycleStart = now;
    c.request = std::move(request);
    cold_.push_back(std::move(c));
    // live counts tweens not yet over and falls at the stop; held counts entries still in the
    // arrays and falls when Step packs them away.
    ++target.tweenLinks_.live;
    ++target.tweenLinks_.held;
    ++live_;
    return cold_.back().id;
}

void TweenService::Kill(std::size_t index) {
    Hot& h = hot_[index];
    if (h.dead) return;
    h.dead = true;
    auto& links = h.target->tweenLinks_;
    // StopAll has already taken this tween out of the counts, so lowering them again would make
    // the unsigned totals wrap.
    if (h.epoch != links.epoch) return; // stopped already, counted then
    --links.live;
    --live_;
    auto& slot = links.running[static_cast<int>(h.kind)];
    // A pending or dropped tween doesn't own the slot; clearing it regardless would lose track of
    // the one that runs.
    if (slot == static_cast<int32_t>(index)) slot = -1;
}

// Stops without searching the arrays: with three live tweens at epoch 4, the object goes to 5,
// live_ drops by 3, and the entries holding 4 are over. A tween started afterwards copies 5 and is
// unaffected. The slots are cleared so that Begin doesn't take a stopped entry for a running one.
void TweenService::StopAll(SceneObject& target) {
    auto& links = target.tweenLinks_;
    ++links.epoch;
    live_ -= links.live;
    links.live = 0;
    for (auto& slot : links.running) slot = -1;
}

std::size_t TweenService::CountFor(const SceneObject& target) const { return target.tweenLinks_.live; }

bool TweenService::IsRunning(uint64_t id) const {
    auto over = [&](std::size_t i) {
        const Hot& h = hot_[i];
        // dead is tested first because a forgotten entry's object may be freed and must not be
        // reached.
        return h.dead || h.epoch != h.target->tweenLinks_.epoch || h.target->destroyed();
    };
    if (stepping_) { // the arrays are being packed: look at every entry
        for (std::size_t i = 0; i < cold_.size(); ++i)
            if (cold_[i].id == id && !over(i)) return true;
        return false;
    }
    // The search needs rising ids: Start numbers entries as it appends them, and packing keeps
    // their order. Halfway through packing, id 3 may already stand before a dead 2.
    auto it = std::lower_bound(cold_.begin(), cold_.end(), id, [](const Cold& c, uint64_t v) { return c.id < v; });
    return it != cold_.end() && it->id == id && !over(static_cast<std::size_t>(it - cold_.begin()));
}

// Only sets a flag, so several objects destroyed together cost one walk in DropDestroyed.
void TweenService::NoteDestroyed() { dropPending_ = true; }

void TweenService::DropDestroyed() {
    if (!dropPending_) return;
    dropPending_ = false;
    for (std::size_t i = 0; i < hot_.size(); ++i) {
        Hot& h = hot_[i];
        // forgotten has to be tested before target is followed. Entries already dead are marked as
        // well, since Step would otherwise lower held through a freed object.
        if (h.forgotten || !h.target->destroyed()) continue;
        Kill(i);
        h.forgotten = true; // its object is about to be freed: never reached through it again
    }
}

// Called when the delay has run out; false means that the entry was killed and has nothing to
// apply.
bool TweenService::Begin(std::size_t index, SceneObject& obj) {
    auto& links = obj.tweenLinks_;
    const int kind = static_cast<int>(hot_[index].kind);
    const int32_t other = links.running[kind];
    if (other >= 0 && other != static_cast<int32_t>(index)) {
        // Asking for the same move again and again therefore lets the first one finish instead of
        // restarting it.
        if (cold_[other].request.SameArguments(cold_[index].request)) {
            Kill(index); // the same tween is already running: this one is dropped
            return false;
        }
        Kill(other);
    }
    Hot& h = hot_[index];
    Cold& c = cold_[index];
    links.running[kind] = static_cast<int32_t>(index);
    h.started = true;
    const TweenSpec& s = c.request;
    Transform& tr = obj.transform();
    float distance = 0;
    switch (s.kind) {
    case TweenKind::Move:
        h.from = s.space == TweenSpace::World ? tr.position() : tr.localPosition();
        h.end = Masked(h.from, s.to, s.axes);
        distance = MaskedDistance(h.from, h.end, s.axes);
        break;
    case TweenKind::Scale:
        h.from = tr.localScale();
        h.end = Masked(h.from, s.to, s.axes);
        distance = MaskedDistance(h.from, h.end, s.axes);
        break;
    case TweenKind::Rotate: {
        Vec3 e = s.space == TweenSpace::World ? tr.eulerAngles() : tr.localEulerAngles();
        // x and y of from and end hold the last written rotation here, so only their z may be set
        // as an angle.
        KeepTilt(h, c, e);
        h.from.z = e.z;
        h.end.z = AdjustRotationTarget(e.z, s.to.z);
        // Records the rotation as found, so that the first Turn doesn't take it for someone else's
        // change.
        SetWritten(h, tr.localRotation());
        distance = std::fabs(h.end.z - h.from.z);
        break;
    }
    case TweenKind::Color:
        c.tints.clear();
        CollectTints(obj, c.tints);
        // A colour change counts as one unit long: speed 4 takes 0.25 seconds.
        distance = 1;
        break;
    }
    // Distance 6 at speed 3 lasts 2 seconds. Speed 0 gives duration 0, which makes a tween without
    // a loop jump to its end.
    h.duration = s.bySpeed ? (s.speed > 0 ? distance / s.speed : 0) : s.time;
    h.perSecond = h.duration > 0 ? 1.0f / h.duration : 0;
    // Happens when a loop at a speed starts at its target. Stopping it keeps the duration of
    // running loops above 0, which FinishCycles needs when it divides by the period.
    if (s.loop != LoopType::None && !(h.duration > 0)) {
        LogError("tween on \"" + obj.name() + "\": a loop at a speed has no way to go; it is stopped");
        Kill(index);
        return false;
    }
    return true;
}

// Renderer tints reached by a colour tween: the object's and its descendants'.
void TweenService::CollectTints(SceneObject& o, std::vector<Tint>& out) {
    for (auto& c : o.components()) {
        if (c->removed()) continue;
        Color* tint = nullptr;
        if (auto* r = c->As<SpriteRenderer>()) tint = &r->material().color;
        else if (auto* i = c->As<Image>()) tint = &i->color;
        else if (auto* t = c->As<Text>()) tint = &t->color;
        // The colour found now becomes the start value. The list is made once, so children added
        // later are not tinted.
        if (tint) out.push_back({c, tint, *tint});
    }
    for (auto& ch : o.children())
        if (!ch->destroyed()) CollectTints(*ch, out);
}

// flat lets Turn skip the quaternion product when there is no tilt to keep.
void TweenService::KeepTilt(Hot& h, Cold& c, Vec3 angles) {
    h.flat = angles.x == 0 && angles.y == 0;
    c.tilt = Quat::Euler({angles.x, angles.y, 0});
}

void TweenService::Apply(std::size_t index, SceneObject& obj, float e) {
    // At the ends the end values are set exactly, not as from + (end - from) * 1.
    auto at = [e](auto from, auto to) { return e == 1.0f ? to : e == 0.0f ? from : Lerp(from, to, e); };
    Hot& h = hot_[index];
    Transform& tr = obj.transform();
    switch (h.kind) {
    case TweenKind::Move: {
        Vec3 v = at(h.from, h.end);
        // The current position is read again so that the other axes keep whatever was written to
        // them since the last step.
        if (h.space == TweenSpace::World) tr.SetPosition(Masked(tr.position(), v, h.axes));
        else tr.SetLocalPosition(Masked(tr.localPosition(), v, h.axes));
        break;
    }
    case TweenKind::Scale:
        tr.SetLocalScale(Masked(tr.localScale(), at(h.from, h.end), h.axes));
        break;
    case TweenKind::Rotate:
        Turn(index, tr, e);
        break;
    case TweenKind::Color: {
        const Cold& c = cold_[index];
        const TweenSpec& s = c.request;
        for (auto& tint : c.tints) {
            if (tint.component->removed()) continue;
            // Fading to alpha 0 from (0.2, 0.4, 0.6, 1) gives (0.2, 0.4, 0.6, 0.5) halfway: the
            // start's red, green and blue are written back.
            const Color to = s.alphaOnly ? Color{tint.from.r, tint.from.g, tint.from.b, s.toColor.a} : s.toColor;
            *tint.color = at(tint.from, to);
        }
        break;
    }
    }
}

// Sets the angle about z from the tween alone; a change made to it elsewhere is overwritten, while
// one to x or y is taken up as the new tilt.
void TweenService::Turn(std::size_t index, Transform& tr, float e) {
    Hot& h = hot_[index];
    const Quat now = tr.localRotation(), written = Written(h);
    if (now.x != written.x || now.y != written.y || now.z != written.z || now.w != written.w) {
        // Something else turned the object since the last step: its x and y angles stay.
        KeepTilt(h, cold_[index], h.space == TweenSpace::World ? tr.eulerAngles() : tr.localEulerAngles());
    }
    // Euler angles apply z first: the rotation is the kept tilt times the turn about z.
    const float angle = e == 1.0f ? h.end.z : e == 0.0f ? h.from.z : Lerp(h.from.z, h.end.z, e);
    // A quaternion holds half the angle: 90 degrees gives (0, 0, 0.7071, 0.7071).
    const float half = angle * kDegToRad * 0.5f;
    const Quat turn{0, 0, std::sin(half), std::cos(half)};
    const Quat q = h.flat ? turn : cold_[index].tilt * turn;
    if (h.space == TweenSpace::World) {
        tr.SetRotation(q);
        // Read back because the next call compares local rotations, and under a turned parent q, a
        // world rotation, would differ.
        SetWritten(h, tr.localRotation());
    } else {
        tr.SetLocalRotation(q);
        SetWritten(h, q);
    }
}

namespace {
float Eased(uint8_t ease, float p) { return ease == static_cast<uint8_t>(Ease::Linear) ? p : Evaluate(static_cast<Ease>(ease), p); }
} // namespace

// Ends one cycle a turn until `now` falls inside a cycle or its delay. With duration 1, no delay,
// begin 0 and now 2.5, it ends the cycles at 1 and 2, then applies the third at 0.5.
bool TweenService::FinishCycles(std::size_t index, double now) {
    for (int cycles = 1;; ++cycles) {
        Hot& h = hot_[index];
        Cold& c = cold_[index];
        SceneObject& obj = *h.target;
        // The cycle is over: its end value exactly.
        Apply(index, obj, h.forward ? 1.0f : 0.0f);
        const LoopType loop = c.request.loop;
        if (loop == LoopType::None) {
            // Killed before the callback runs, so the callback already finds this tween over.
            Kill(index);
        } else {
            // Counted from the planned end, not from `now`, so that late frames don't add up over
            // many cycles.
            c.cycleStart = h.begin + h.duration;
            h.begin = c.cycleStart + c.request.delay;
            if (loop == LoopType::PingPong) h.forward = !h.forward;
        }
        if (c.request.callback)
            if (SceneObject* cb = c.request.callbackObject.get()) {
                // Copied out because c points into cold_, which a Start inside the call may
                // reallocate.
                const Callback method = c.request.callback;
                cb->CallMethod(method.name()); // may ask for tweens: the entries may move
            }
        if (loop == LoopType::None) return false;
        // Looked up afresh; the callback may also have stopped the tween or destroyed its object.
        Hot& u = hot_[index];
        if (u.dead || u.epoch != u.target->tweenLinks_.epoch || u.target->destroyed()) return false;
        if (now + kTimeSlack < u.begin) return true; // waits out the next cycle's delay
        if (cycles >= kMaxCyclesPerStep) {
            // Too many cycles for one step: skip whole ones, without calling back, to keep up.
            Cold& v = cold_[index];
            const double period = v.request.delay + u.duration;
            // With delay and duration 0.125 the period is 0.25. After 64 cycles cycleStart is 16;
            // at now 20.1 skip is 16, cycleStart becomes 20 and begin 20.125, so the tween waits.
            // An odd skip also turns a ping-pong round.
            const double skip = std::floor((now - v.cycleStart) / period);
            if (skip > 0) {
                v.cycleStart += skip * period;
                u.begin = v.cycleStart + v.request.delay;
                if (loop == LoopType::PingPong && std::fmod(skip, 2.0) == 1.0) u.forward = !u.forward;
            }
            if (now + kTimeSlack < u.begin) return true;
            // kTimeSlack lets `now` lie a little before begin, which would make p negative.
            const float p = std::clamp(static_cast<float>((now - u.begin) * u.perSecond), 0.0f, 1.0f);
            Apply(index, *u.target, Eased(u.ease, u.forward ? p : 1.0f - p));
            return true;
        }
        const double elapsed = now - u.begin;
        if (elapsed + kTimeSlack < u.duration) {
            const float p = static_cast<float>(elapsed * u.perSecond);
            // Running backward feeds 1 - p to the curve, so the way back retraces the way out.
            Apply(index, *u.target, Eased(u.ease, u.forward ? p : 1.0f - p));
            return true;
        }
    }
}

void TweenService::MoveDown(std::size_t index, std::size_t write) {
    Hot& h = hot_[index];
    auto& slot = h.target->tweenLinks_.running[static_cast<int>(h.kind)];
    // Without this, a later Begin would compare with or kill whatever entry stands at the old
    // index.
    if (slot == static_cast<int32_t>(index)) slot = static_cast<int32_t>(write);
    hot_[write] = h;
    cold_[write] = std::move(cold_[index]);
}

void TweenService::Step(double now) {
    stepping_ = true;
    const std::size_t n = hot_.size(); // tweens asked for by callbacks wait for the next step
    std::size_t write = 0;
    // Packs the arrays on the way: a live entry moves down to `write`, a dead one goes.
    auto keep = [&](std::size_t i) {
        const Hot& h = hot_[i];
        if (h.dead) {
            // A forgotten entry's object may be freed, so its count is left alone.
            if (!h.forgotten) --h.target->tweenLinks_.held;
            return;
        }
        if (i != write) MoveDown(i, write);
        ++write;
    };
    for (std::size_t i = 0; i < n; ++i) {
        Hot& h = hot_[i];
        if (!h.dead) {
            SceneObject& obj = *h.target;
            if (h.epoch != obj.tweenLinks_.epoch) {
                h.dead = true; // stopped with all of its object's tweens
            } else if (obj.destroyed()) {
                Kill(i);
            } else if (now + kTimeSlack >= h.begin && (h.started || Begin(i, obj))) {
                Hot& r = hot_[i];
                const double elapsed = now - r.begin;
                if (elapsed + kTimeSlack < r.duration) {
                    const float p = static_cast<float>(elapsed * r.perSecond);
                    const float e = Eased(r.ease, r.forward ? p : 1.0f - p);
                    Transform& tr = obj.transform();
                    // The common cases here; the others in Apply.
                    if (r.kind == TweenKind::Move && r.space == TweenSpace::Local)
                        tr.SetLocalPosition(Masked(tr.localPosition(), Lerp(r.from, r.end, e), r.axes));
                    else if (r.kind == TweenKind::Scale)
                        tr.SetLocalScale(Masked(tr.localScale(), Lerp(r.from, r.end, e), r.axes));
                    else if (r.kind == TweenKind::Rotate)
                        Turn(i, tr, e);
                    else
                        Apply(i, obj, e);
                } else {
                    FinishCycles(i, now);
                }
            }
        }
        // Done before the next entry is stepped, so that its Begin finds running indexes that are
        // up to date. keep takes an index because a callback may have reallocated the arrays.
        keep(i);
    }
    // Tweens added by callbacks are not stepped yet, but must close up behind the kept ones.
    for (std::size_t i = n; i < hot_.size(); ++i) keep(i);
    hot_.resize(write);
    // Both arrays are cut to the same length, or their indexes would no longer match.
    cold_.erase(cold_.begin() + static_cast<std::ptrdiff_t>(write), cold_.end());
    stepping_ = false;
}

} // namespace cp
