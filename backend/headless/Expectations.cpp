/*
 * Judges one `expect` line of a walkthrough against the running game, giving true, or false with
 * what was found instead. Check takes off a closing `within X` and asks CheckGame, which knows the
 * words about the game as a whole. If that clears `handled`, CheckObject finds the object by name
 * and passes the line to CheckPlace, CheckLook and CheckParts in turn. Numbers and Flag do the
 * comparing for them, with a tolerance that Check sets anew for each line, so lines have to come
 * in through Check. Words about the game go first: an object named "scene" cannot be reached.
 */
#include "backend/headless/Expectations.h"

#include <cmath>
#include <sstream>

#include "backend/headless/ScriptWords.h"
#include "backend/headless/SoundLog.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/DrawList.h"
#include "platform/Language.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "platform/SpriteButton.h"
#include "platform/Ui.h"

namespace cp {
namespace {
// Room for float rounding: with 1 wanted, 1.004 passes and 1.006 does not.
constexpr float kTolerance = 0.005f;

// A stream drops trailing zeros where std::to_string would not: 0.5 stays "0.5", not "0.500000".
std::string Fmt(float v) {
    std::ostringstream ss;
    ss << v;
    return ss.str();
}

// The shorter way round between two angles in degrees, 0 to 180. 359 and 1 are 358 apart, which
// becomes 2; fmod first takes off whole turns, so 725 and 5 differ by 0.
float AngleDifference(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

// Leaves z out: only the length seen in the picture's plane counts.
float AxisLength(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
std::vector<float> Floats(Vec3 v) { return {v.x, v.y, v.z}; }
std::vector<float> Floats(Color c) { return {c.r, c.g, c.b, c.a}; }
} // namespace

// `from` is the index of the first wanted number and must not be past the end of `words`, as the
// count is unsigned. Fewer numbers than the object has are allowed and are matched from the front:
// `position 1 2` checks x and y and leaves z alone.
bool Expectations::Numbers(const std::vector<float>& actual, const Words& words, std::size_t from, bool angles,
                           std::string& error) const {
    std::size_t n = words.size() - from;
    if (n == 0 || n > actual.size()) {
        error = "expected 1 to " + std::to_string(actual.size()) + " numbers";
        return false;
    }
    // All the actual numbers go into the message, including those the line did not ask about.
    std::string got;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (i) got += ' ';
        got += Fmt(actual[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        double want;
        if (!ParseNumber(words[from + i], want)) { error = "\"" + words[from + i] + "\" is not a number"; return false; }
        float diff = angles ? AngleDifference(actual[i], static_cast<float>(want)) : std::fabs(actual[i] - static_cast<float>(want));
        // A difference equal to the tolerance still passes.
        if (diff > tolerance_) { error = "got " + got; return false; }
    }
    return true;
}

// Reads w[3] without asking whether it is there; CheckObject has turned away shorter lines before
// this is reached.
bool Expectations::Flag(bool actual, const Words& w, std::string& error) const {
    bool want;
    if (!ParseBool(w[3], want)) { error = "expected true or false"; return false; }
    if (actual != want) { error = std::string("it is ") + (actual ? "true" : "false"); return false; }
    return true;
}

bool Expectations::Check(const Words& words, std::string& error) {
    // "... within X": numbers compared within X instead of the usual 0.005 (for quantities that
    // grow with frame time, which differ by a frame's worth between frame rates).
    Words w = words;
    // Set back on each call, or the `within` of one line would loosen the lines after it.
    tolerance_ = kTolerance;
    // In `expect Ball position 3 4 within 0.1` the last but one of seven words is "within"; the
    // tolerance becomes 0.1 and five words remain, so the checks further on never see the ending.
    if (w.size() >= 2 && w[w.size() - 2] == "within") {
        double t;
        if (!ParseNumber(w.back(), t) || t < 0) { error = "expected a tolerance after within"; return false; }
        tolerance_ = static_cast<float>(t);
        w.resize(w.size() - 2);
    }
    // The empty clip name brings the line up to the three words asked for below, and CheckGame
    // takes it to mean any clip.
    if (w.size() == 2 && w[1] == "nosound") w.push_back("");
    if (w.size() < 3) { error = "expect needs what to check and a value"; return false; }
    // Stays true unless CheckGame does not know the word. A game line that fails or is badly
    // written is therefore final, and is not tried again as the name of an object.
    bool handled = true;
    const bool ok = CheckGame(w, handled, error);
    return handled ? ok : CheckObject(w, error);
}

bool Expectations::CheckGame(const Words& w, bool& handled, std::string& error) {
    const std::string& what = w[1];
    if (what == "scene") {
        double n;
        if (!ParseNumber(w[2], n)) { error = "expected a scene number"; return false; }
        // Compared as whole numbers, so `within` has no effect here.
        if (rt_.sceneIndex() != static_cast<int>(n)) { error = "the scene is " + std::to_string(rt_.sceneIndex()); return false; }
        return true;
    }
    if (what == "log" || what == "nolog") {
        bool has = LogContains(w[2]);
        // One test serves both words: `log` fails when the text is missing, `nolog` when it is
        // there.
        if (has != (what == "log")) { error = has ? "the log has that line" : "no log line contains that text"; return false; }
        return true;
    }
    // Has to come before the clip check below, which would take "on" and "off" for names of clips.
    if (what == "sound" && (w[2] == "on" || w[2] == "off")) { // the sound device's switch
        const bool muted = rt_.audio().muted();
        if (muted != (w[2] == "off")) { error = muted ? "the sound is off" : "the sound is on"; return false; }
        return true;
    }
    if (what == "sound" || what == "nosound") {
        // A clip started in the last frame run; `expect nosound` alone: no clip at all.
        const std::string clip = w.size() > 2 ? w[2] : "";
        if (what == "sound" && clip.empty()) { error = "expect sound CLIP"; return false; }
        // Only starts noted under the current frame number count. A clip that began a frame
        // earlier is found by `heard` alone.
        const bool started = sounds_.Started(rt_.frameCount(), clip);
        if (started != (what == "sound")) {
            error = "the last frame started " + sounds_.In(rt_.frameCount());
            return false;
        }
        return true;
    }
    if (what == "heard") { // a clip started at any time in this run
        if (!sounds_.Ever(w[2])) { error = "\"" + w[2] + "\" was never started"; return false; }
        return true;
    }
    if (what == "setting") {
        if (w.size() < 4) { error = "expect setting KEY VALUE"; return false; }
        auto& s = rt_.settings();
        // Tested before the value is parsed, since "absent" is not a number.
        if (w[3] == "absent") {
            if (s.HasKey(w[2])) { error = "the setting is " + std::to_string(s.GetInt(w[2])); return false; }
            return true;
        }
        double v;
        if (!ParseNumber(w[3], v)) { error = "expected a number or absent"; return false; }
        // HasKey is asked as well, so that a missing key cannot pass through whatever GetInt
        // returns for it.
        if (!s.HasKey(w[2]) || s.GetInt(w[2]) != static_cast<int>(v)) {
            error = s.HasKey(w[2]) ? "the setting is " + std::to_string(s.GetInt(w[2])) : "the setting is absent";
            return false;
        }
        return true;
    }
    // The word is none of the game's; Check then ignores the returned false and turns to the
    // objects.
    handled = false;
    return false;
}

bool Expectations::CheckObject(const Words& w, std::string& error) {
    // expect NAME PROPERTY VALUE...
    // expect NAME absent: no object of that name, active or not.
    const std::string& what = w[1];
    // Comes before the length test and the lookup below: this form has only three words, and
    // finding no object is its success.
    if (w.size() == 3 && w[2] == "absent") {
        if (rt_.FindAny(what)) { error = "there is an object named \"" + what + "\""; return false; }
        return true;
    }
    if (w.size() < 4) { error = "expect NAME PROPERTY VALUE"; return false; }
    // Inactive objects are found too, which is what lets a line expect `active false`.
    SceneObject* o = rt_.FindAny(what);
    if (!o) {
        error = "no object named \"" + what + "\"";
        return false;
    }
    bool handled = true;
    // The `if` tests `handled`, not `ok`: a known property ends the search whether it passed or
    // failed. `handled` must be true again before the next call, because the callees only ever
    // clear it.
    if (bool ok = CheckPlace(*o, w, handled, error); handled) return ok;
    handled = true;
    if (bool ok = CheckLook(*o, w, handled, error); handled) return ok;
    return CheckParts(*o, w, error);
}

bool Expectations::CheckPlace(SceneObject& o, const Words& w, bool& handled, std::string& error) {
    const std::string& prop = w[2];
    Transform& t = o.transform();
    // `active` also depends on the parents, `activeSelf` on the object's own switch alone.
    if (prop == "active") return Flag(o.activeInHierarchy(), w, error);
    if (prop == "activeSelf") return Flag(o.activeSelf(), w, error);
    if (prop == "position") return Numbers(Floats(t.position()), w, 3, false, error);
    if (prop == "localPosition") return Numbers(Floats(t.localPosition()), w, 3, false, error);
    if (prop == "scale") return Numbers(Floats(t.localScale()), w, 3, false, error);
    if (prop == "drawnScale" || prop == "drawnRotation") {
        // What a press's answer draws over the object: the drawn size over the size the game
        // gives it, and the drawn turn beyond its own (1 1 and 0 while nothing is drawn over it).
        const Mat4 own = t.localToWorld(), drawn = DrawnTransform(rt_, o);
        // Both matrices are applied to the unit x and y axes. The lengths of the results give the
        // sizes and their directions the turn, so an x axis 2 long that is drawn 2.2 long gives
        // 1.1.
        const Vec3 ox = own.vector({1, 0, 0}), oy = own.vector({0, 1, 0}), dx = drawn.vector({1, 0, 0}), dy = drawn.vector({0, 1, 0});
        if (prop == "drawnRotation") {
            // Radians to degrees. The difference of two atan2 results can lie outside -180 to 180,
            // but the angle comparison takes -358 and 2 as the same.
            const float turn = (std::atan2(dx.y, dx.x) - std::atan2(ox.y, ox.x)) * 57.29578f;
            return Numbers({turn}, w, 3, true, error);
        }
        // An axis scaled to nothing has no ratio; it counts as 1, which avoids a division by zero.
        const float sx = AxisLength(ox) > 0 ? AxisLength(dx) / AxisLength(ox) : 1, sy = AxisLength(oy) > 0 ? AxisLength(dy) / AxisLength(oy) : 1;
        return Numbers({sx, sy}, w, 3, false, error);
    }
    if (prop == "rotation" || prop == "localRotation") {
        Vec3 e = prop == "rotation" ? t.eulerAngles() : t.localEulerAngles();
        // A single number means the turn about z, not x as the matching from the front would have
        // it: `rotation 90` checks z, `rotation 0 0 90` all three.
        if (w.size() == 4) return Numbers({e.z}, w, 3, true, error);
        return Numbers(Floats(e), w, 3, true, error);
    }
    handled = false;
    return false;
}

bool Expectations::CheckLook(SceneObject& o, const Words& w, bool& handled, std::string& error) {
    const std::string& prop = w[2];
    auto* sr = o.GetComponent<SpriteRenderer>();
    auto* img = o.GetComponent<Image>();
    auto* txt = o.GetComponent<Text>();
    // An object with several of these parts answers with the first found, in the order sprite,
    // image, text, particle effect.
    if (prop == "color") {
        if (sr) return Numbers(Floats(sr->color), w, 3, false, error);
        if (img) return Numbers(Floats(img->color), w, 3, false, error);
        if (txt) return Numbers(Floats(txt->color), w, 3, false, error);
        if (auto* p = o.GetComponent<ParticleSystem>()) return Numbers(Floats(p->startColor), w, 3, false, error);
        error = "it has no sprite, image, text or particle effect";
        return false;
    }
    if (prop == "tint") {
        if (!sr) { error = "it has no sprite renderer"; return false; }
        // Asks the renderer for its draw color, where `color` above reads the field as set.
        return Numbers(Floats(sr->drawColor()), w, 3, false, error);
    }
    if (prop == "size") {
        Vec2 s = sr ? sr->size() : img ? img->size : Vec2{};
        if (!sr && !img) { error = "it has no sprite or image"; return false; }
        return Numbers({s.x, s.y}, w, 3, false, error);
    }
    if (prop == "sortingOrder") {
        if (!sr) { error = "it has no sprite renderer"; return false; }
        return Numbers({static_cast<float>(sr->sortingOrder)}, w, 3, false, error);
    }
    if (prop == "sprite") {
        // An object with neither part is not an error here, unlike for `size`: its sprite name
        // counts as empty.
        std::string s = sr ? sr->sprite() : img ? img->sprite : "";
        if (s != w[3]) { error = "the sprite is \"" + s + "\""; return false; }
        return true;
    }
    if (prop == "text") {
        if (!txt) { error = "it has no text"; return false; }
        // Compares the text as stored, before translation, so such a line does not depend on the
        // game's language.
        if (txt->text != w[3]) { error = "the text is \"" + txt->text + "\""; return false; }
        return true;
    }
    if (prop == "shown") { // the text as the player reads it, in the game's language
        if (!txt) { error = "it has no text"; return false; }
        const std::string shown(lang::Tr(txt->text));
        if (shown != w[3]) { error = "it shows \"" + shown + "\""; return false; }
        return true;
    }
    handled = false;
    return false;
}

// Last in the chain, so it has no `handled`: a property it does not know is an error of the line.
bool Expectations::CheckParts(SceneObject& o, const Words& w, std::string& error) {
    const std::string& prop = w[2];
    auto* btn = o.GetComponent<Button>();
    if (prop == "interactable") {
        if (!btn) { error = "it has no button"; return false; }
        return Flag(btn->interactable, w, error);
    }
    if (prop == "enabled") {
        // A Button goes before a SpriteButton if the object has both.
        if (btn) return Flag(btn->enabled(), w, error);
        if (auto* sb = o.GetComponent<SpriteButton>()) return Flag(sb->enabled(), w, error);
        error = "it has no button";
        return false;
    }
    if (prop == "state" || prop == "animating") {
        auto* a = o.GetComponent<Animator>();
        if (!a) { error = "it has no animator"; return false; }
        // `animating` looks at the animator's enabled switch, while `state` compares the name of
        // its current state.
        if (prop == "animating") return Flag(a->enabled(), w, error);
        if (a->currentState() != w[3]) { error = "the state is \"" + a->currentState() + "\""; return false; }
        return true;
    }
    if (prop == "playing") {
        // An audio source goes before a particle effect, so on an object with both, the effect
        // cannot be asked about.
        if (auto* a = o.GetComponent<AudioSource>()) return Flag(a->isPlaying(), w, error);
        if (auto* p = o.GetComponent<ParticleSystem>()) return Flag(p->isPlaying(), w, error);
        error = "it has no audio source or particle effect";
        return false;
    }
    if (prop == "component") {
        if (w.size() < 5) { error = "expect NAME component TYPE true|false"; return false; }
        // The class is looked up before the object is asked. A misspelled type is thus reported,
        // where `component TYPE false` would otherwise pass for the wrong reason.
        const ClassInfo* cls = ClassRegistry::Get().Find(w[3]);
        if (!cls) { error = "no component class \"" + w[3] + "\""; return false; }
        bool want;
        if (!ParseBool(w[4], want)) { error = "expected true or false"; return false; }
        bool has = o.GetComponent(*cls) != nullptr;
        if (has != want) { error = has ? "it has one" : "it has none"; return false; }
        return true;
    }
    error = "unknown property \"" + prop + "\"";
    return false;
}

} // namespace cp
