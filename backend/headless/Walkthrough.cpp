#include "backend/headless/Walkthrough.h"

#include "platform/Language.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/Ads.h"
#include "platform/Animator.h"
#include "platform/AudioDevice.h"
#include "platform/AudioSource.h"
#include "platform/DrawList.h"
#include "platform/InputFile.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "platform/SpriteButton.h"
#include "platform/Ui.h"
#include "platform/compat/FromChars.h"

namespace cp {
namespace {
constexpr float kTolerance = 0.005f;
// The tolerance of the numbers of the expect line being checked ("within X" at its end).
float tolerance = kTolerance;
constexpr double kDefaultDragSeconds = 0.5;
constexpr double kDefaultTurnRadius = 0.6; // world units from the centre
// Scripts are a few kilobytes; nothing near this is one.
constexpr std::size_t kMaxScriptBytes = 4 << 20;

bool ParseNumber(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto r = compat::FromChars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

std::string Fmt(float v) {
    std::ostringstream ss;
    ss << v;
    return ss.str();
}

bool ParseBool(const std::string& s, bool& out) {
    if (s == "true" || s == "1" || s == "yes") { out = true; return true; }
    if (s == "false" || s == "0" || s == "no") { out = false; return true; }
    return false;
}

float AngleDifference(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

// Numbers given after the property, compared component by component.
bool CompareNumbers(const std::vector<float>& actual, const std::vector<std::string>& words, std::size_t from,
                    bool angles, std::string& error) {
    std::size_t n = words.size() - from;
    if (n == 0 || n > actual.size()) {
        error = "expected 1 to " + std::to_string(actual.size()) + " numbers";
        return false;
    }
    std::string got;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (i) got += ' ';
        got += Fmt(actual[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        double want;
        if (!ParseNumber(words[from + i], want)) { error = "\"" + words[from + i] + "\" is not a number"; return false; }
        float diff = angles ? AngleDifference(actual[i], static_cast<float>(want)) : std::fabs(actual[i] - static_cast<float>(want));
        if (diff > tolerance) { error = "got " + got; return false; }
    }
    return true;
}

// The pixel whose world point is `world` as exactly as floats allow, so that a walkthrough that
// puts something at a zone's edge puts it there and not an ulp inside.
Vec2 PixelOf(const Camera& cam, Vec3 world) {
    Vec3 s = cam.WorldToScreenPoint({world.x, world.y, 0});
    constexpr float kUp = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 64; ++i) {
        Vec3 back = cam.ScreenToWorldPoint({s.x, s.y, 0});
        bool exact = true;
        if (back.x != world.x) { s.x = std::nextafter(s.x, back.x < world.x ? kUp : -kUp); exact = false; }
        if (back.y != world.y) { s.y = std::nextafter(s.y, back.y < world.y ? kUp : -kUp); exact = false; }
        if (exact) break;
    }
    return {s.x, s.y};
}

// The point a child would press on an object: the centre of what is drawn.
bool ObjectPoint(Runtime& rt, SceneObject& o, Vec2& pixel, std::string& error) {
    Transform* t = &o.transform();
    bool inCanvas = false;
    for (SceneObject* a = &o; a; a = a->parent())
        if (a->GetComponent<Canvas>()) { inCanvas = true; break; }
    if (inCanvas) {
        Vec2 c{t->position().x, t->position().y};
        if (auto* b = o.GetComponent<Button>()) c = b->rect().center;
        else if (auto* i = o.GetComponent<Image>()) c = i->rect().center;
        pixel = rt.pointer().CanvasToPixel(c);
        return true;
    }
    Camera* cam = rt.mainCamera();
    if (!cam) { error = "the scene has no main camera"; return false; }
    Vec3 w = t->position();
    Vec3 c = w;
    if (auto* r = o.GetComponent<SpriteRenderer>()) c = r->bounds().center();
    else if (auto* b = o.GetComponent<BoxCollider2D>()) c = b->bounds().center();
    // A picture centred on its object is pressed at the object's own position, to the last bit.
    if (std::fabs(c.x - w.x) > 1e-4f || std::fabs(c.y - w.y) > 1e-4f) w = c;
    pixel = PixelOf(*cam, w);
    return true;
}
float AxisLength(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A whole number as a reader sees it written: digits ("347"), words of the game's language up to
// 999 ("trois cent quarante-sept") or English words up to the thousands ("three hundred and
// forty-seven"). False for anything else.
bool ReadWrittenNumber(const std::string& text, long long& out) {
    double digits;
    if (ParseNumber(text, digits) && digits >= 0 && digits == std::floor(digits)) {
        out = static_cast<long long>(digits);
        return true;
    }
    if (int n; lang::ReadNumberWords(text, n)) {
        out = n;
        return true;
    }
    static const char* const kSmall[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                                         "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                                         "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
    static const char* const kTens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    std::string word;
    long long total = 0, part = 0;
    bool any = false;
    auto take = [&](const std::string& w) {
        if (w.empty() || w == "and") return true;
        for (int i = 0; i < 20; ++i)
            if (w == kSmall[i]) { part += i; return any = true; }
        for (int i = 0; i < 8; ++i)
            if (w == kTens[i]) { part += 20 + 10 * i; return any = true; }
        if (w == "hundred" && any) { part *= 100; return true; }
        if (w == "thousand" && any) { total += part * 1000; part = 0; return true; }
        return false;
    };
    for (char ch : text + " ") {
        if (ch == ' ' || ch == '-') {
            if (!take(word)) return false;
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    if (!any) return false;
    out = total + part;
    return true;
}
} // namespace

// Passes every sound on to the device it wraps and notes each clip started, with the frame it
// started in, for `expect sound`.
class Walkthrough::SoundLog : public AudioDevice {
public:
    SoundLog(std::shared_ptr<AudioDevice> out, const Runtime& rt) : out_(std::move(out)), rt_(rt) {}
    int Play(const std::string& clip, bool loop, float volume) override {
        started_.push_back({rt_.frameCount(), clip});
        return out_ ? out_->Play(clip, loop, volume) : 0;
    }
    void Stop(int voice) override { if (out_) out_->Stop(voice); }
    void SetVolume(int voice, float volume) override { if (out_) out_->SetVolume(voice, volume); }
    void SetMuted(bool muted) override {
        AudioDevice::SetMuted(muted);
        if (out_) out_->SetMuted(muted);
    }
    // Whether `clip` (any clip when empty) started in frame `frame`.
    bool Started(long long frame, const std::string& clip) const {
        for (auto it = started_.rbegin(); it != started_.rend() && it->frame >= frame; ++it)
            if (it->frame == frame && (clip.empty() || it->clip == clip)) return true;
        return false;
    }
    // Whether `clip` started at any time in this run.
    bool Ever(const std::string& clip) const {
        return std::any_of(started_.begin(), started_.end(), [&](const Start& s) { return s.clip == clip; });
    }
    // The clips started in frame `frame`, for a failure's message.
    std::string In(long long frame) const {
        std::string out;
        for (const auto& s : started_)
            if (s.frame == frame) out += (out.empty() ? "" : ", ") + s.clip;
        return out.empty() ? "none" : out;
    }

private:
    struct Start {
        long long frame;
        std::string clip;
    };
    std::shared_ptr<AudioDevice> out_;
    const Runtime& rt_;
    std::vector<Start> started_;
};

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char ch : line) {
        if (quoted) {
            if (ch == '"') quoted = false;
            else cur += ch;
        } else if (ch == '"') {
            quoted = true;
            any = true;
        } else if (ch == '#') {
            break;
        } else if (ch == ' ' || ch == '\t' || ch == '\r') {
            if (any || !cur.empty()) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += ch;
        }
    }
    if (any || !cur.empty()) out.push_back(cur);
    return out;
}

Walkthrough::Walkthrough(Runtime& rt, double fps, Screenshot screenshot)
    : rt_(rt), dt_(1.0 / (fps > 0 ? fps : 60)), screenshot_(std::move(screenshot)) {
    SetDebugLog(true); // `expect log` sees every line, per-frame ones too
    sounds_ = std::make_shared<SoundLog>(rt.audioDevice(), rt);
    sounds_->SetMuted(rt.audio().muted());
    rt.SetAudioDevice(sounds_);
}

Walkthrough::~Walkthrough() = default;

void Walkthrough::Frames(int n) {
    // Like the window's loop: once the game has asked to quit, no frame runs any more.
    auto frame = [&] {
        rt_.Frame(dt_, input_);
        // A missing or damaged sprite is reported here too, once, as a window run reports it.
        LookUpSprites(rt_);
        if (afterFrame_) afterFrame_(rt_);
    };
    // A scene on its way (a back end that draws makes its pictures before the swap) holds the
    // script: the frames the running scene plays meanwhile are not the script's, so the next
    // move reaches the new scene as it would without a wait. The runtime bounds the wait; this
    // bound is only a guard.
    const int maxHeld = static_cast<int>(std::ceil(2 * Runtime::kMaxSwapWait / dt_)) + 2;
    for (int i = 0; i < n && !rt_.app().quitRequested(); ++i) {
        frame();
        for (int held = 0; held < maxHeld && rt_.sceneSwapWaiting() && !rt_.app().quitRequested(); ++held) frame();
    }
}

bool Walkthrough::RunFile(const std::filesystem::path& script, int afterLine) {
    std::string text, problem;
    if (!ReadInputFile(script, kMaxScriptBytes, text, problem)) {
        failure_ = ShownPath(script) + ": " + problem;
        return false;
    }
    baseDir_ = script.parent_path();
    return RunText(text, script.string(), afterLine);
}

bool Walkthrough::RunText(const std::string& text, const std::string& label, int afterLine) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    restartAfter_ = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (number <= afterLine) continue;
        auto words = SplitWords(line);
        if (words.empty()) continue;
        std::string error;
        if (words[0] == "restart") {
            if (words.size() != 1 || !restartAllowed_) {
                failure_ = label + ":" + std::to_string(number) + ": " + line + "\n  " +
                           (words.size() != 1 ? "restart takes no arguments" : "this runner cannot restart the game");
                return false;
            }
            ++steps_;
            restartAfter_ = number;
            return true;
        }
        if (!Step(words, error)) {
            failure_ = label + ":" + std::to_string(number) + ": " + line + "\n  " + error;
            return false;
        }
        ++steps_;
        if (rt_.app().quitRequested()) {
            Log(label + ":" + std::to_string(number) + ": the app quit; the walkthrough ends here");
            return true;
        }
    }
    return true;
}

bool Walkthrough::PointAt(const std::vector<std::string>& w, std::size_t at, Vec2& pixel, std::size_t& used, std::string& error) {
    double x, y;
    if (at + 1 < w.size() && ParseNumber(w[at], x) && ParseNumber(w[at + 1], y)) {
        Camera* cam = rt_.mainCamera();
        if (!cam) { error = "the scene has no main camera"; return false; }
        pixel = PixelOf(*cam, {static_cast<float>(x), static_cast<float>(y), 0});
        used = 2;
        return true;
    }
    if (at >= w.size()) { error = "expected X Y or an object name"; return false; }
    if (w[at] == "AdClose") { // the close button of the full-screen advert open now
        Vec2 canvas;
        if (!rt_.ads().CloseButton(canvas)) { error = "no full-screen advert is open"; return false; }
        pixel = rt_.pointer().CanvasToPixel(canvas);
        used = 1;
        return true;
    }
    SceneObject* o = rt_.Find(w[at]);
    if (!o) { error = "no active object named \"" + w[at] + "\""; return false; }
    used = 1;
    return ObjectPoint(rt_, *o, pixel, error);
}

bool Walkthrough::Step(const std::vector<std::string>& w, std::string& error) {
    const std::string& cmd = w[0];
    auto needArgs = [&](std::size_t n) {
        if (w.size() < n + 1) { error = cmd + " needs " + std::to_string(n) + " argument(s)"; return false; }
        return true;
    };
    if (cmd == "wait" || cmd == "frames") {
        double v;
        if (!needArgs(1) || !ParseNumber(w[1], v) || v < 0) { if (error.empty()) error = "expected a number"; return false; }
        Frames(cmd == "frames" ? static_cast<int>(v) : static_cast<int>(std::ceil(v / dt_ - 1e-3)));
        return true;
    }
    if (cmd == "press" || cmd == "move") {
        Vec2 px;
        std::size_t used;
        if (!PointAt(w, 1, px, used, error)) return false;
        input_.pointer = px;
        if (cmd == "press") input_.held = true;
        Frames(1);
        return true;
    }
    if (cmd == "release") {
        input_.held = false;
        Frames(1);
        return true;
    }
    if (cmd == "tap") {
        Vec2 px;
        std::size_t used;
        if (!PointAt(w, 1, px, used, error)) return false;
        input_.pointer = px;
        input_.held = true;
        Frames(1);
        input_.held = false;
        Frames(1);
        return true;
    }
    if (cmd == "tapnumber") {
        // tapnumber NAME PREFIX: read the number that NAME's text shows (in digits or in words)
        // and tap PREFIX followed by each of its digits, as a grown-up typing it would.
        if (!needArgs(2)) return false;
        SceneObject* o = rt_.Find(w[1]);
        if (!o) { error = "no active object named \"" + w[1] + "\""; return false; }
        auto* txt = o->GetComponent<Text>();
        if (!txt) { error = "it has no text"; return false; }
        long long n;
        if (!ReadWrittenNumber(txt->text, n)) { error = "\"" + txt->text + "\" is not a number written in digits or words"; return false; }
        for (char digit : std::to_string(n)) {
            std::vector<std::string> key{"tap", w[2] + digit};
            if (!Step(key, error)) return false;
        }
        return true;
    }
    if (cmd == "drag") {
        Vec2 from, to;
        std::size_t used, used2;
        if (!PointAt(w, 1, from, used, error)) return false;
        if (!PointAt(w, 1 + used, to, used2, error)) return false;
        double seconds = kDefaultDragSeconds;
        std::size_t next = 1 + used + used2;
        if (next < w.size() && (!ParseNumber(w[next], seconds) || seconds < 0)) { error = "expected the drag's seconds"; return false; }
        input_.pointer = from;
        input_.held = true;
        Frames(1);
        int steps = std::max(1, static_cast<int>(std::ceil(seconds / dt_ - 1e-6)));
        for (int i = 1; i <= steps; ++i) {
            float k = static_cast<float>(i) / steps;
            input_.pointer = from + (to - from) * k;
            Frames(1);
        }
        input_.held = false;
        Frames(1);
        return true;
    }
    if (cmd == "turn") {
        // turn NAME TURNS [SECONDS] [RADIUS]: press RADIUS world units right of NAME's centre,
        // go round it TURNS times (positive counter-clockwise) over SECONDS, release.
        if (!needArgs(2)) return false;
        Vec2 centre;
        std::size_t used;
        if (!PointAt(w, 1, centre, used, error)) return false;
        double turns, seconds = 1, radius = kDefaultTurnRadius;
        std::size_t next = 1 + used;
        if (next >= w.size() || !ParseNumber(w[next], turns)) { error = "expected the number of turns"; return false; }
        if (next + 1 < w.size() && (!ParseNumber(w[next + 1], seconds) || seconds < 0)) { error = "expected the turn's seconds"; return false; }
        if (next + 2 < w.size() && (!ParseNumber(w[next + 2], radius) || radius <= 0)) { error = "expected the radius in world units"; return false; }
        Camera* cam = rt_.mainCamera();
        if (!cam) { error = "the scene has no main camera"; return false; }
        const float pixelsPerUnit = cam->WorldToScreenPoint({1, 0, 0}).x - cam->WorldToScreenPoint({0, 0, 0}).x;
        const float r = static_cast<float>(radius) * pixelsPerUnit;
        auto at = [&](double k) {
            double a = 2 * 3.14159265358979 * turns * k;
            return centre + Vec2{static_cast<float>(std::cos(a)) * r, static_cast<float>(std::sin(a)) * r};
        };
        input_.pointer = at(0);
        input_.held = true;
        Frames(1);
        int steps = std::max(1, static_cast<int>(std::ceil(seconds / dt_ - 1e-6)));
        for (int i = 1; i <= steps; ++i) {
            input_.pointer = at(static_cast<double>(i) / steps);
            Frames(1);
        }
        input_.held = false;
        Frames(1);
        return true;
    }
    if (cmd == "back") {
        input_.backHeld = true;
        Frames(1);
        input_.backHeld = false;
        return true;
    }
    if (cmd == "screenshot") {
        if (!needArgs(1)) return false;
        std::filesystem::path file = w[1];
        if (!screenshot_) return true; // no renderer in this build: nothing to take
        if (!screenshot_(rt_, file, error)) return false;
        return true;
    }
    if (cmd == "expect") return Expect(w, error);
    error = "unknown command \"" + cmd + "\"";
    return false;
}

bool Walkthrough::Expect(const std::vector<std::string>& words, std::string& error) {
    // "... within X": numbers compared within X instead of the usual 0.005 (for quantities that
    // grow with frame time, which differ by a frame's worth between frame rates).
    std::vector<std::string> w = words;
    tolerance = kTolerance;
    if (w.size() >= 2 && w[w.size() - 2] == "within") {
        double t;
        if (!ParseNumber(w.back(), t) || t < 0) { error = "expected a tolerance after within"; return false; }
        tolerance = static_cast<float>(t);
        w.resize(w.size() - 2);
    }
    if (w.size() == 2 && w[1] == "nosound") w.push_back("");
    if (w.size() < 3) { error = "expect needs what to check and a value"; return false; }
    const std::string& what = w[1];
    if (what == "scene") {
        double n;
        if (!ParseNumber(w[2], n)) { error = "expected a scene number"; return false; }
        if (rt_.sceneIndex() != static_cast<int>(n)) { error = "the scene is " + std::to_string(rt_.sceneIndex()); return false; }
        return true;
    }
    if (what == "log" || what == "nolog") {
        bool has = LogContains(w[2]);
        if (has != (what == "log")) { error = has ? "the log has that line" : "no log line contains that text"; return false; }
        return true;
    }
    if (what == "sound" && (w[2] == "on" || w[2] == "off")) { // the sound device's switch
        const bool muted = rt_.audio().muted();
        if (muted != (w[2] == "off")) { error = muted ? "the sound is off" : "the sound is on"; return false; }
        return true;
    }
    if (what == "sound" || what == "nosound") {
        // A clip started in the last frame run; `expect nosound` alone: no clip at all.
        const std::string clip = w.size() > 2 ? w[2] : "";
        if (what == "sound" && clip.empty()) { error = "expect sound CLIP"; return false; }
        const bool started = sounds_->Started(rt_.frameCount(), clip);
        if (started != (what == "sound")) {
            error = "the last frame started " + sounds_->In(rt_.frameCount());
            return false;
        }
        return true;
    }
    if (what == "heard") { // a clip started at any time in this run
        if (!sounds_->Ever(w[2])) { error = "\"" + w[2] + "\" was never started"; return false; }
        return true;
    }
    if (what == "setting") {
        if (w.size() < 4) { error = "expect setting KEY VALUE"; return false; }
        auto& s = rt_.settings();
        if (w[3] == "absent") {
            if (s.HasKey(w[2])) { error = "the setting is " + std::to_string(s.GetInt(w[2])); return false; }
            return true;
        }
        double v;
        if (!ParseNumber(w[3], v)) { error = "expected a number or absent"; return false; }
        if (!s.HasKey(w[2]) || s.GetInt(w[2]) != static_cast<int>(v)) {
            error = s.HasKey(w[2]) ? "the setting is " + std::to_string(s.GetInt(w[2])) : "the setting is absent";
            return false;
        }
        return true;
    }

    // expect NAME PROPERTY VALUE...
    // expect NAME absent: no object of that name, active or not.
    if (w.size() == 3 && w[2] == "absent") {
        if (rt_.FindAny(what)) { error = "there is an object named \"" + what + "\""; return false; }
        return true;
    }
    if (w.size() < 4) { error = "expect NAME PROPERTY VALUE"; return false; }
    SceneObject* o = rt_.FindAny(what);
    const std::string& prop = w[2];
    if (!o) {
        error = "no object named \"" + what + "\"";
        return false;
    }
    Transform& t = o->transform();
    auto boolProp = [&](bool actual) {
        bool want;
        if (!ParseBool(w[3], want)) { error = "expected true or false"; return false; }
        if (actual != want) { error = std::string("it is ") + (actual ? "true" : "false"); return false; }
        return true;
    };
    auto vec = [](Vec3 v) { return std::vector<float>{v.x, v.y, v.z}; };
    if (prop == "active") return boolProp(o->activeInHierarchy());
    if (prop == "activeSelf") return boolProp(o->activeSelf());
    if (prop == "position") return CompareNumbers(vec(t.position()), w, 3, false, error);
    if (prop == "localPosition") return CompareNumbers(vec(t.localPosition()), w, 3, false, error);
    if (prop == "scale") return CompareNumbers(vec(t.localScale()), w, 3, false, error);
    if (prop == "drawnScale" || prop == "drawnRotation") {
        // What a press's answer draws over the object: the drawn size over the size the game
        // gives it, and the drawn turn beyond its own (1 1 and 0 while nothing is drawn over it).
        const Mat4 own = t.localToWorld(), drawn = DrawnTransform(rt_, *o);
        const Vec3 ox = own.vector({1, 0, 0}), oy = own.vector({0, 1, 0}), dx = drawn.vector({1, 0, 0}), dy = drawn.vector({0, 1, 0});
        if (prop == "drawnRotation") {
            const float turn = (std::atan2(dx.y, dx.x) - std::atan2(ox.y, ox.x)) * 57.29578f;
            return CompareNumbers({turn}, w, 3, true, error);
        }
        const float sx = AxisLength(ox) > 0 ? AxisLength(dx) / AxisLength(ox) : 1, sy = AxisLength(oy) > 0 ? AxisLength(dy) / AxisLength(oy) : 1;
        return CompareNumbers({sx, sy}, w, 3, false, error);
    }
    if (prop == "rotation" || prop == "localRotation") {
        Vec3 e = prop == "rotation" ? t.eulerAngles() : t.localEulerAngles();
        if (w.size() == 4) return CompareNumbers({e.z}, w, 3, true, error);
        return CompareNumbers(vec(e), w, 3, true, error);
    }
    auto* sr = o->GetComponent<SpriteRenderer>();
    auto* img = o->GetComponent<Image>();
    auto* txt = o->GetComponent<Text>();
    auto* btn = o->GetComponent<Button>();
    auto colorVec = [](Color c) { return std::vector<float>{c.r, c.g, c.b, c.a}; };
    if (prop == "color") {
        if (sr) return CompareNumbers(colorVec(sr->color), w, 3, false, error);
        if (img) return CompareNumbers(colorVec(img->color), w, 3, false, error);
        if (txt) return CompareNumbers(colorVec(txt->color), w, 3, false, error);
        if (auto* p = o->GetComponent<ParticleSystem>()) return CompareNumbers(colorVec(p->startColor), w, 3, false, error);
        error = "it has no sprite, image, text or particle effect";
        return false;
    }
    if (prop == "tint") {
        if (!sr) { error = "it has no sprite renderer"; return false; }
        return CompareNumbers(colorVec(sr->drawColor()), w, 3, false, error);
    }
    if (prop == "size") {
        Vec2 s = sr ? sr->size() : img ? img->size : Vec2{};
        if (!sr && !img) { error = "it has no sprite or image"; return false; }
        return CompareNumbers({s.x, s.y}, w, 3, false, error);
    }
    if (prop == "sortingOrder") {
        if (!sr) { error = "it has no sprite renderer"; return false; }
        return CompareNumbers({static_cast<float>(sr->sortingOrder)}, w, 3, false, error);
    }
    if (prop == "sprite") {
        std::string s = sr ? sr->sprite() : img ? img->sprite : "";
        if (s != w[3]) { error = "the sprite is \"" + s + "\""; return false; }
        return true;
    }
    if (prop == "text") {
        if (!txt) { error = "it has no text"; return false; }
        if (txt->text != w[3]) { error = "the text is \"" + txt->text + "\""; return false; }
        return true;
    }
    if (prop == "shown") { // the text as the player reads it, in the game's language
        if (!txt) { error = "it has no text"; return false; }
        const std::string shown(lang::Tr(txt->text));
        if (shown != w[3]) { error = "it shows \"" + shown + "\""; return false; }
        return true;
    }
    if (prop == "interactable") {
        if (!btn) { error = "it has no button"; return false; }
        return boolProp(btn->interactable);
    }
    if (prop == "enabled") {
        if (btn) return boolProp(btn->enabled());
        if (auto* sb = o->GetComponent<SpriteButton>()) return boolProp(sb->enabled());
        error = "it has no button";
        return false;
    }
    if (prop == "state") {
        auto* a = o->GetComponent<Animator>();
        if (!a) { error = "it has no animator"; return false; }
        if (a->currentState() != w[3]) { error = "the state is \"" + a->currentState() + "\""; return false; }
        return true;
    }
    if (prop == "animating") {
        auto* a = o->GetComponent<Animator>();
        if (!a) { error = "it has no animator"; return false; }
        return boolProp(a->enabled());
    }
    if (prop == "playing") {
        if (auto* a = o->GetComponent<AudioSource>()) return boolProp(a->isPlaying());
        if (auto* p = o->GetComponent<ParticleSystem>()) return boolProp(p->isPlaying());
        error = "it has no audio source or particle effect";
        return false;
    }
    if (prop == "component") {
        if (w.size() < 5) { error = "expect NAME component TYPE true|false"; return false; }
        const ClassInfo* cls = ClassRegistry::Get().Find(w[3]);
        if (!cls) { error = "no component class \"" + w[3] + "\""; return false; }
        bool want;
        if (!ParseBool(w[4], want)) { error = "expected true or false"; return false; }
        bool has = o->GetComponent(*cls) != nullptr;
        if (has != want) { error = has ? "it has one" : "it has none"; return false; }
        return true;
    }
    error = "unknown property \"" + prop + "\"";
    return false;
}

} // namespace cp
