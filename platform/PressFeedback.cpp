/*
 * Turns presses into short-lived looks, each drawn as an extra transform worked out from the time
 * since the press or the release. Answer keeps at most one entry per object, Release stamps those
 * still held, Presentation computes the transform afresh at each query, and Purge drops what is
 * spent. Callers pass `now`, which must come from the same clock throughout.
 */
#include "platform/PressFeedback.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioDevice.h"

namespace cp {
namespace {
constexpr double kPi = 3.14159265358979;
constexpr double kWiggleSwings = 3; // back-and-forth swings in one wiggle
} // namespace

void PressFeedback::Answer(SceneObject& o, Kind kind, double now, AudioDevice* audio) {
    std::erase_if(entries_, [&](const Entry& e) { return e.object == &o; });
    entries_.push_back({&o, &o, kind, now, -1});
    if (audio) {
        if (kind == Kind::Wiggle) audio->Play(kNotYetClip, false, kNotYetVolume);
        else audio->Play(kPressClip, false, kPressVolume);
    }
}

void PressFeedback::Release(double now) {
    for (Entry& e : entries_)
        if (e.released < 0) e.released = now;
}

bool PressFeedback::Over(const Entry& e, double now) const {
    switch (e.kind) {
    case Kind::Squash: return e.released >= 0 && now - e.released >= kSpringBack;
    case Kind::Pulse: return now - e.start >= kPulse;
    case Kind::Wiggle: return now - e.start >= kWiggle;
    }
    return true;
}

Mat4 PressFeedback::Look(const Entry& e, const SceneObject& target, double now) const {
    float squash = 0, degrees = 0;
    switch (e.kind) {
    case Kind::Squash:
        // Full squash while held, then a straight fade: 0.03 s after release it is 1 - 0.03 / 0.12
        // = 0.75, so width is drawn at 1.09 and height at 0.91.
        squash = e.released < 0 ? 1.0f : static_cast<float>(1 - (now - e.released) / kSpringBack);
        break;
    case Kind::Pulse: squash = static_cast<float>(1 - (now - e.start) / kPulse); break;
    case Kind::Wiggle: {
        const double k = (now - e.start) / kWiggle;
        // Starts at the full 9 degrees and dies away: at k = 0.5, cos(3 pi) = -1 times 0.5 gives
        // -4.5 degrees.
        degrees = static_cast<float>(kWiggleDegrees * std::cos(2 * kPi * kWiggleSwings * k) * (1 - k));
        break;
    }
    }
    squash = std::clamp(squash, 0.0f, 1.0f);
    const Vec3 pivot = target.transform().position();
    const Vec3 scale{1 + kSquash * squash, 1 - kSquash * squash, 1};
    // Read from the right: the pivot moves to the origin, the look is applied there, and the pivot
    // moves back, so the object stays in place.
    return Mat4::TRS(pivot, Quat::Euler({0, 0, degrees}), scale) * Mat4::TRS({-pivot.x, -pivot.y, -pivot.z}, Quat{}, {1, 1, 1});
}

bool PressFeedback::Presentation(const SceneObject& o, double now, Mat4& out) const {
    if (entries_.empty()) return false;
    for (const SceneObject* p = &o; p; p = p->parent()) {
        for (const Entry& e : entries_) {
            if (e.object != p || Over(e, now)) continue;
            SceneObject* target = e.target.get();
            if (!target) continue;
            out = Look(e, *target, now);
            return true;
        }
    }
    return false;
}

bool PressFeedback::Showing(const SceneObject& o, double now) const {
    Mat4 m;
    return Presentation(o, now, m);
}

void PressFeedback::Purge(double now) {
    std::erase_if(entries_, [&](const Entry& e) { return !e.target.get() || Over(e, now); });
}

} // namespace cp
