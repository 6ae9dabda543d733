#include "backend/headless/Walkthrough.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "backend/headless/Expectations.h"
#include "backend/headless/ScriptWords.h"
#include "backend/headless/SoundLog.h"
#include "platform/Ads.h"
#include "platform/DrawList.h"
#include "platform/InputFile.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Ui.h"

namespace cp {
namespace {
constexpr double kDefaultDragSeconds = 0.5;
constexpr double kDefaultTurnRadius = 0.6; // world units from the centre
// Scripts are a few kilobytes; nothing near this is one.
constexpr std::size_t kMaxScriptBytes = 4 << 20;

// The pixel whose world point is `world` as exactly as floats allow, so that a walkthrough that
// puts something at a zone's edge puts it there and not an ulp inside.
Vec2 PixelOf(const Camera& cam, Vec3 world) {
    Vec3 s = cam.WorldToScreenPoint({world.x, world.y, 0});
    constexpr float kUp = std::numeric_limits<float>::infinity();
    // Moves each coordinate by the smallest float step towards the wanted world value until the
    // way back gives exactly that value. This relies on world coordinates growing with pixel
    // coordinates. Some values have no pixel that maps back exactly, so the number of rounds is
    // limited and the closest point reached is used.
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
} // namespace

bool PlaceInWindow(Runtime& rt, const std::vector<std::string>& w, std::size_t at, Vec2& pixel, std::size_t& used,
                   std::string& error) {
    double x, y;
    if (at + 1 < w.size() && ParseNumber(w[at], x) && ParseNumber(w[at + 1], y)) {
        Camera* cam = rt.mainCamera();
        if (!cam) { error = "the scene has no main camera"; return false; }
        pixel = PixelOf(*cam, {static_cast<float>(x), static_cast<float>(y), 0});
        used = 2;
        return true;
    }
    if (at >= w.size()) { error = "expected X Y or an object name"; return false; }
    if (w[at] == "AdClose") { // the close button of the full-screen advert open now
        Vec2 canvas;
        if (!rt.ads().CloseButton(canvas)) { error = "no full-screen advert is open"; return false; }
        pixel = rt.pointer().CanvasToPixel(canvas);
        used = 1;
        return true;
    }
    SceneObject* o = rt.Find(w[at]);
    if (!o) { error = "no active object named \"" + w[at] + "\""; return false; }
    used = 1;
    return ObjectPoint(rt, *o, pixel, error);
}

bool DigitsShown(Runtime& rt, const std::string& name, std::string& digits, std::string& error) {
    SceneObject* o = rt.Find(name);
    if (!o) { error = "no active object named \"" + name + "\""; return false; }
    auto* txt = o->GetComponent<Text>();
    if (!txt) { error = "it has no text"; return false; }
    long long n;
    if (!ReadWrittenNumber(txt->text, n)) { error = "\"" + txt->text + "\" is not a number written in digits or words"; return false; }
    digits = std::to_string(n);
    return true;
}

bool PixelsPerWorldUnit(Runtime& rt, float& pixels, std::string& error) {
    Camera* cam = rt.mainCamera();
    if (!cam) { error = "the scene has no main camera"; return false; }
    pixels = cam->WorldToScreenPoint({1, 0, 0}).x - cam->WorldToScreenPoint({0, 0, 0}).x;
    return true;
}

Walkthrough::Walkthrough(Runtime& rt, double fps, Screenshot screenshot)
    : rt_(rt), dt_(1.0 / (fps > 0 ? fps : 60)), screenshot_(std::move(screenshot)) {
    SetDebugLog(true); // `expect log` sees every line, per-frame ones too
    // Wraps the device the game has now, so sounds still reach it after the log takes its place
    // two lines below.
    sounds_ = std::make_shared<SoundLog>(rt.audioDevice(), rt);
    // Copies the mute state already chosen before the log is installed, so that putting it in does
    // not switch the sound on or off.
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
    // Cleared first, so that a caller looping on restartAfter does not see the restart of an
    // earlier run and go round for ever.
    restartAfter_ = 0;
    while (std::getline(lines, line)) {
        // Skipped, blank and comment lines count too. That keeps the numbers in messages equal to
        // those of the file, and makes afterLine mean the same line on every pass.
        ++number;
        if (number <= afterLine) continue;
        auto words = SplitWords(line);
        if (words.empty()) continue;
        std::string error;
        // Handled here and not in Step because it ends this run: the game can only be replaced by
        // the caller, who has to have said through AllowRestart that it will do so.
        if (words[0] == "restart") {
            if (words.size() != 1 || !restartAllowed_) {
                failure_ = label + ":" + std::to_string(number) + ": " + line + "\n  " +
                           (words.size() != 1 ? "restart takes no arguments" : "this runner cannot restart the game");
                return false;
            }
            ++steps_;
            // A true result with this number set means "start a new game and call again with it as
            // afterLine". A true result with 0 means the script is over.
            restartAfter_ = number;
            return true;
        }
        if (!Step(words, error)) {
            failure_ = label + ":" + std::to_string(number) + ": " + line + "\n  " + error;
            return false;
        }
        ++steps_;
        // Quitting counts as success, and the lines after it are not played, so expectations
        // placed there go unchecked.
        if (rt_.app().quitRequested()) {
            Log(label + ":" + std::to_string(number) + ": the app quit; the walkthrough ends here");
            return true;
        }
    }
    return true;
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
    if (cmd == "press" || cmd == "move" || cmd == "tap") {
        Vec2 px;
        std::size_t used;
        if (!PlaceInWindow(rt_, w, 1, px, used, error)) return false;
        input_.pointer = px;
        if (cmd != "move") input_.held = true;
        Frames(1);
        if (cmd == "tap") Release();
        return true;
    }
    if (cmd == "release") {
        Release();
        return true;
    }
    if (cmd == "tapnumber") return needArgs(2) && TapNumber(w, error);
    if (cmd == "drag") return Drag(w, error);
    if (cmd == "turn") return needArgs(2) && Turn(w, error);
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
    if (cmd == "expect") return Expectations(rt_, *sounds_).Check(w, error);
    error = "unknown command \"" + cmd + "\"";
    return false;
}

void Walkthrough::Release() {
    input_.held = false;
    Frames(1);
}

void Walkthrough::Stroke(Vec2 from, double seconds, const std::function<Vec2(double)>& at) {
    input_.pointer = from;
    input_.held = true;
    Frames(1);
    int steps = std::max(1, static_cast<int>(std::ceil(seconds / dt_ - 1e-6)));
    for (int i = 1; i <= steps; ++i) {
        input_.pointer = at(static_cast<double>(i) / steps);
        Frames(1);
    }
    Release();
}

bool Walkthrough::TapNumber(const std::vector<std::string>& w, std::string& error) {
    // tapnumber NAME PREFIX: read the number that NAME's text shows (in digits or in words)
    // and tap PREFIX followed by each of its digits, as a grown-up typing it would.
    std::string digits;
    if (!DigitsShown(rt_, w[1], digits, error)) return false;
    for (char digit : digits) {
        std::vector<std::string> key{"tap", w[2] + digit};
        if (!Step(key, error)) return false;
    }
    return true;
}

bool Walkthrough::Drag(const std::vector<std::string>& w, std::string& error) {
    Vec2 from, to;
    std::size_t used, used2;
    if (!PlaceInWindow(rt_, w, 1, from, used, error)) return false;
    if (!PlaceInWindow(rt_, w, 1 + used, to, used2, error)) return false;
    double seconds = kDefaultDragSeconds;
    std::size_t next = 1 + used + used2;
    if (next < w.size() && (!ParseNumber(w[next], seconds) || seconds < 0)) { error = "expected the drag's seconds"; return false; }
    Stroke(from, seconds, [&](double k) { return from + (to - from) * static_cast<float>(k); });
    return true;
}

bool Walkthrough::Turn(const std::vector<std::string>& w, std::string& error) {
    // turn NAME TURNS [SECONDS] [RADIUS]: press RADIUS world units right of NAME's centre,
    // go round it TURNS times (positive counter-clockwise) over SECONDS, release.
    Vec2 centre;
    std::size_t used;
    if (!PlaceInWindow(rt_, w, 1, centre, used, error)) return false;
    double turns, seconds = 1, radius = kDefaultTurnRadius;
    std::size_t next = 1 + used;
    if (next >= w.size() || !ParseNumber(w[next], turns)) { error = "expected the number of turns"; return false; }
    if (next + 1 < w.size() && (!ParseNumber(w[next + 1], seconds) || seconds < 0)) { error = "expected the turn's seconds"; return false; }
    if (next + 2 < w.size() && (!ParseNumber(w[next + 2], radius) || radius <= 0)) { error = "expected the radius in world units"; return false; }
    float pixelsPerUnit;
    if (!PixelsPerWorldUnit(rt_, pixelsPerUnit, error)) return false;
    const float r = static_cast<float>(radius) * pixelsPerUnit;
    auto at = [&](double k) {
        double a = 2 * 3.14159265358979 * turns * k;
        return centre + Vec2{static_cast<float>(std::cos(a)) * r, static_cast<float>(std::sin(a)) * r};
    };
    Stroke(at(0), seconds, at);
    return true;
}

} // namespace cp
