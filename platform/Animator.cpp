/*
 * Plays keyframe clips on scene objects. StepAll steps the animators that are started and enabled;
 * each step fires the events its clock has passed and then writes the pose for the new time.
 * Events come first because one may call Play and switch the clip in the middle of the step. Play
 * finds the clip through the runtime's ClipLibrary, which parses the JSON on first use and keeps
 * the result. A clip that could not be read is a null pointer, which Play accepts and Step skips.
 */
#include "platform/Animator.h"

#include <nlohmann/json.hpp>

#include "platform/ClassBuilder.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {
namespace {
// Clips are a few hundred bytes; nothing near this is a clip.
constexpr std::size_t kMaxClipBytes = 1 << 20;
} // namespace

const ClassInfo& Animator::Info() {
    static const ClassInfo info = ClassBuilder<Animator>("Animator")
                                      .contentField("states", &Animator::states)
                                      .field("defaultState", &Animator::defaultState)
                                      .build();
    return info;
}

// A state chosen through Play before Start runs is kept, since the default is played only while
// current_ is empty.
void Animator::Start() {
    if (current_.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::Play(const std::string& state) {
    auto it = states.find(state);
    if (it == states.end()) {
        LogWarning("animator of \"" + name() + "\" has no state \"" + state + "\"");
        return;
    }
    auto clip = object().runtime().clips().Find(it->second);
    // The state counts as entered even when its clip is null: Step then returns at once and the
    // objects keep the pose they had.
    current_ = state;
    clip_ = clip;
    time_ = 0;
    firstStep_ = true;
    // The first pose shows without waiting for a step, while events at time 0 wait for the next
    // Step.
    if (clip_) Apply(*clip_, 0);
}

namespace {
// Walks "body/arm" one name at a time, taking the first child of that name that is not destroyed.
// Gives null as soon as a name is missing, and Apply then skips that track.
SceneObject* FollowPath(SceneObject& root, const std::string& path) {
    if (path.empty()) return &root;
    SceneObject* o = &root;
    std::size_t start = 0;
    while (o && start <= path.size()) {
        std::size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        SceneObject* next = nullptr;
        for (auto& ch : o->children())
            if (ch->name() == part && !ch->destroyed()) { next = ch.get(); break; }
        o = next;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return o;
}

// The value of a track at time t: linear between numeric keys, the last key reached for others.
const AnimationKey* KeyAt(const AnimationTrack& tr, float t, const AnimationKey** next, float* mix) {
    *next = nullptr;
    *mix = 0;
    // Needs at least one key, which Apply checks, and keys in ascending time, as Parse keeps the
    // file's order. Before the first key that key is held with no next. With keys at 0 and 2, t =
    // 0.5 gives the first key and a mix of 0.25; of two keys at the same time the later one wins.
    const AnimationKey* cur = &tr.keys.front();
    for (std::size_t i = 0; i < tr.keys.size(); ++i) {
        if (tr.keys[i].time <= t) {
            cur = &tr.keys[i];
            if (i + 1 < tr.keys.size()) {
                const AnimationKey& n = tr.keys[i + 1];
                *next = &n;
                float span = n.time - cur->time;
                *mix = span > 0 ? (t - cur->time) / span : 1;
                if (*mix > 1) *mix = 1;
            } else {
                *next = nullptr;
            }
        }
    }
    return cur;
}
} // namespace

void Animator::Apply(const AnimationClip& clip, float t) {
    for (const auto& tr : clip.tracks) {
        if (tr.keys.empty()) continue;
        SceneObject* target = FollowPath(object(), tr.path);
        if (!target) continue;
        const AnimationKey* next;
        float mix;
        const AnimationKey* k = KeyAt(tr, t, &next, &mix);
        auto num = [&](std::size_t i, float fallback) {
            // A component the key leaves out takes the fallback, so a position key with two values
            // keeps the object's z. Otherwise 10 moving to 20 at a mix of 0.25 gives 12.5; where
            // the next key lacks the component, the value is held.
            if (i >= k->values.size()) return fallback;
            float a = k->values[i];
            if (!next || i >= next->values.size() || t < k->time) return a;
            return a + (next->values[i] - a) * mix;
        };
        Transform& x = target->transform();
        if (tr.property == "localPosition") {
            Vec3 p = x.localPosition();
            x.SetLocalPosition({num(0, p.x), num(1, p.y), num(2, p.z)});
        } else if (tr.property == "localScale") {
            Vec3 s = x.localScale();
            x.SetLocalScale({num(0, s.x), num(1, s.y), num(2, s.z)});
        } else if (tr.property == "rotation") {
            Vec3 e = x.localEulerAngles();
            // A key with fewer than three values turns only z. Angles are mixed as plain numbers,
            // not the shorter way round: 350 to 10 passes through 180.
            if (k->values.size() >= 3) x.SetLocalEulerAngles({num(0, e.x), num(1, e.y), num(2, e.z)});
            else x.SetLocalEulerAngles({e.x, e.y, num(0, e.z)});
        } else if (tr.property == "color") {
            Color c{num(0, 1), num(1, 1), num(2, 1), num(3, 1)};
            if (auto* r = target->GetComponent<SpriteRenderer>()) r->color = c;
        } else if (tr.property == "sprite") {
            if (auto* r = target->GetComponent<SpriteRenderer>()) r->SetSprite(k->text);
        } else if (tr.property == "active") {
            bool on = !k->values.empty() && k->values[0] != 0;
            // The animated object itself is left alone, because an inactive object's animator is
            // no longer stepped and could not switch it on again.
            if (target != &object()) target->SetActive(on);
        }
    }
}

void Animator::Step(float dt) {
    if (!clip_) return;
    // Keeps the clip alive while its events are walked, even if one of them makes Play replace
    // clip_.
    std::shared_ptr<const AnimationClip> clip = clip_;
    const float len = clip->length > 0 ? clip->length : 1;
    // Events fire when later than `from` and no later than the new time, so starting below 0 lets
    // an event at time 0 fire.
    float from = firstStep_ ? -1.0f : time_;
    firstStep_ = false;
    float to = time_ + dt;
    // Events between the last step and this one; a wrap fires the rest of the cycle first.
    auto fire = [&](float a, float b) {
        for (const auto& e : clip->events) {
            if (e.time > a && e.time <= b) {
                if (e.argument) object().CallMethod(e.method, *e.argument);
                else object().CallMethod(e.method);
                if (clip_ != clip || removed() || !enabled()) return false; // the event changed the state
            }
        }
        return true;
    };
    if (clip->loop) {
        // With a length of 1, time 0.75 and dt 0.5, events in (0.75, 1] fire, then those up to
        // 0.25 of the new cycle, and time_ becomes 0.25. A long dt may go round several times. The
        // loop ends only because len is above 0.
        while (to >= len) {
            if (!fire(from, len)) return;
            to -= len;
            from = -1.0f;
        }
        if (!fire(from, to)) return;
        time_ = to;
    } else {
        if (to > len) to = len;
        // Once the end is reached no more events fire, but Apply still writes the last pose on
        // every step.
        if (from < len || firstStep_) {
            if (!fire(from, to)) return;
        }
        time_ = to;
    }
    Apply(*clip, time_);
}

// ---------------- clips ----------------

std::shared_ptr<AnimationClip> ClipLibrary::Parse(const std::string& text, const std::string& name, std::string& error) {
    auto clip = std::make_shared<AnimationClip>();
    clip->path = name;
    // Every number is checked before it is narrowed.
    auto number = [](const nlohmann::json& v, const std::string& what) {
        if (!detail::FitsFloat(v)) throw std::runtime_error(what + ": expected a number a float holds, not " + JsonPreview(v));
        return v.get<float>();
    };
    // Errors thrown here, including the JSON library's own for a missing key or a wrong type, end
    // in the catch below, so a clip is accepted whole or not at all.
    try {
        nlohmann::json j;
        if (std::string problem; !ParseJsonInput(text, j, problem)) throw std::runtime_error(problem);
        if (!j.is_object()) throw std::runtime_error("a clip must be a JSON object");
        clip->length = j.contains("length") ? number(j["length"], "\"length\"") : 1.0f;
        clip->loop = j.value("loop", false);
        if (clip->length <= 0) throw std::runtime_error("\"length\" must be above 0");
        for (auto& tj : j.value("tracks", nlohmann::json::array())) {
            AnimationTrack tr;
            tr.path = tj.value("path", "");
            tr.property = tj.at("property").get<std::string>();
            // Apply passes over a property it does not know without a word, so a misspelt one is
            // refused here. A new property has to be added in both places.
            static const char* known[] = {"localPosition", "localScale", "rotation", "color", "sprite", "active"};
            bool ok = false;
            for (auto* k : known) ok |= tr.property == k;
            if (!ok) throw std::runtime_error("track property \"" + OneLine(tr.property) + "\" is not known");
            for (auto& kj : tj.at("keys")) {
                if (!kj.is_array() || kj.empty() || !kj[0].is_number())
                    throw std::runtime_error("track \"" + tr.property + "\": a key must be [time, value...]");
                AnimationKey k;
                k.time = number(kj[0], "track \"" + tr.property + "\": a key's time");
                for (std::size_t i = 1; i < kj.size(); ++i) {
                    if (kj[i].is_string()) k.text = kj[i].get<std::string>();
                    else if (kj[i].is_boolean()) k.values.push_back(kj[i].get<bool>() ? 1.0f : 0.0f);
                    else k.values.push_back(number(kj[i], "track \"" + tr.property + "\": a key's value"));
                }
                tr.keys.push_back(std::move(k));
            }
            clip->tracks.push_back(std::move(tr));
        }
        for (auto& ej : j.value("events", nlohmann::json::array())) {
            AnimationEvent e;
            e.time = number(ej.at("time"), "an event's \"time\"");
            e.method = ej.at("method").get<std::string>();
            if (ej.contains("argument")) {
                if (!detail::FitsInt32(ej["argument"]))
                    throw std::runtime_error("an event's \"argument\" must be a 32-bit integer, not " + JsonPreview(ej["argument"]));
                e.argument = ej["argument"].get<int>();
            }
            clip->events.push_back(std::move(e));
        }
    } catch (const std::exception& e) {
        error = OneLine(e.what(), 4 * kQuotedChars);
        return nullptr;
    }
    return clip;
}

std::shared_ptr<const AnimationClip> ClipLibrary::Find(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
    auto file = dir_ / (path + ".json");
    std::shared_ptr<const AnimationClip> clip;
    std::string text, problem;
    // The name is checked before anything is read; until then `file` is only a composed path.
    if (std::string why = ContentNameProblem(path); !why.empty()) {
        LogWarning("animation clip \"" + OneLine(path) + "\" is refused: " + why + "; the clip plays nothing");
    } else if (!ReadInputFile(file, kMaxClipBytes, text, problem)) {
        LogWarning("animation clip \"" + OneLine(path) + "\" at " + file.string() + " " + problem);
    } else {
        std::string error;
        clip = Parse(text, path, error);
        if (!clip) LogWarning(file.string() + ": " + error + "; the clip plays nothing");
    }
    // Failures are cached as null too, so a bad clip is neither read nor reported again, and a
    // file changed later is not picked up by this library.
    cache_[path] = clip;
    return clip;
}

namespace Animators {
void StepAll(Runtime& rt, float dt) {
    // Held while they step: an animation event may do anything, even replace the scene.
    ScratchVectors<std::shared_ptr<Component>>::Lease all(rt.heldComponentScratch());
    // The list is complete before the first step, so an animator created by an event waits for the
    // next StepAll.
    for (Component* c : rt.LiveComponents<Animator>()) all->push_back(c->shared_from_this());
    const uint64_t at = rt.structureVersion();
    for (auto& c : *all)
        if (c->started() && rt.ActiveAndEnabledSince(*c, at)) static_cast<Animator*>(c.get())->Step(dt);
}
} // namespace Animators

} // namespace cp
