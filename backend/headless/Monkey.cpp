#include "backend/headless/Monkey.h"

#include "platform/DrawList.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/AppServices.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "platform/Random.h"

namespace cp {
namespace {

// The frame rates a phone may run at; now and then one frame takes far longer (a hiccup).
constexpr double kFrameRates[] = {20, 24, 30, 45, 60, 90, 120, 144};
constexpr double kHiccupSeconds = 0.25;
// Build indices looked for among the scene files.
constexpr int kMaxSceneIndex = 99;
// On average one event in this many jumps to another scene, so every scene gets its share.
constexpr int kJumpEvery = 400;

// The object itself counts as well as its ancestors. The answer decides whether PointOnSomething
// works in canvas or in world coordinates.
bool InCanvas(SceneObject& o) {
    for (SceneObject* a = &o; a; a = a->parent())
        if (a->GetComponent<Canvas>()) return true;
    return false;
}

} // namespace

Monkey::Monkey(MonkeyOptions options, Start start, EnterScene enterScene, Draw draw)
    : options_(options), start_(std::move(start)), enterScene_(std::move(enterScene)), draw_(std::move(draw)), random_(options.seed) {}

void Monkey::Trace(const std::string& what) {
    if (options_.trace) std::fprintf(stderr, "monkey %llu: event %lld: %s\n", static_cast<unsigned long long>(options_.seed), event_, what.c_str());
}

bool Monkey::Run() {
    rt_ = start_();
    if (!rt_) return false;
    // Asked once per run, since a restarted game uses the same content. Gaps in the numbering are
    // allowed: an index without a path is left out.
    for (int i = 0; i <= kMaxSceneIndex; ++i)
        if (!rt_->ScenePath(i).empty()) scenes_.insert(i);
    // The counter is a member so that Trace can print the number of the event being played.
    for (event_ = 0; event_ < options_.events; ++event_) {
        Event();
        // The test for more than 0 comes first because the remainder by 0 is undefined. With
        // drawEvery 100, events 0, 100 and 200 are drawn.
        if (options_.drawEvery > 0 && draw_ && event_ % options_.drawEvery == 0) draw_(*rt_);
    }
    // The end of a run is the end of the app: what it saves on the way out.
    rt_->settings().Save();
    return true;
}

void Monkey::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        if (rt_->app().quitRequested()) {
            Restart();
            return;
        }
        InputState input;
        input.pointer = {pointerX_, pointerY_};
        input.held = held_;
        rt_->Frame(dt_, input);
        LookUpSprites(*rt_); // as a window would: sprites that cannot be drawn are said
        gameTime_ += dt_;
        ++frames_;
        seen_.insert(rt_->sceneIndex());
    }
}

void Monkey::Restart() {
    Trace("the game quit; starting it again");
    rt_->settings().Save();
    // The old game is destroyed before the new one is made, so that two never exist side by side.
    rt_.reset();
    rt_ = start_();
    ++restarts_;
    // The new game starts with the finger up. This also ends a Drag that was under way, as its
    // loop runs only while held_ is true.
    held_ = false;
}

bool Monkey::PointOnSomething(float& x, float& y) {
    // What a child aims at: anything that reacts, or failing that anything drawn.
    std::vector<SceneObject*> targets, drawn;
    rt_->ForEachObject([&](SceneObject& o) {
        if (o.GetComponent<Button>() || o.GetComponent<BoxCollider2D>()) targets.push_back(&o);
        else if (o.GetComponent<SpriteRenderer>() || o.GetComponent<Image>()) drawn.push_back(&o);
    }, true);
    std::vector<SceneObject*>& pool = targets.empty() ? drawn : targets;
    if (pool.empty()) return false;
    SceneObject& o = *pool[UniformInt(random_, std::size_t(0), pool.size() - 1)];
    const float u = UniformFloat(random_, -0.45f, 0.45f);
    const float v = UniformFloat(random_, -0.45f, 0.45f);
    if (InCanvas(o)) {
        UiRect r{{o.transform().position().x, o.transform().position().y}, {0, 0}};
        if (auto* b = o.GetComponent<Button>()) r = b->rect();
        else if (auto* i = o.GetComponent<Image>()) r = i->rect();
        const Vec2 p = rt_->pointer().CanvasToPixel({r.center.x + 2 * u * r.half.x, r.center.y + 2 * v * r.half.y});
        x = p.x;
        y = p.y;
        return true;
    }
    Camera* cam = rt_->mainCamera();
    if (!cam) return false;
    Bounds b{o.transform().position(), o.transform().position()};
    if (auto* c = o.GetComponent<BoxCollider2D>()) b = c->bounds();
    else if (auto* s = o.GetComponent<SpriteRenderer>()) b = s->bounds();
    const Vec3 c = b.center(), size = b.size();
    const Vec3 s = cam->WorldToScreenPoint({c.x + u * size.x, c.y + v * size.y, 0});
    x = s.x;
    y = s.y;
    return true;
}

void Monkey::Press(bool onSomething) {
    float x, y;
    if (!onSomething || !PointOnSomething(x, y)) {
        // Anywhere, a little beyond the window's edges too (a finger sliding off the screen).
        x = UniformFloat(random_, -20.f, rt_->screenWidth() + 20.f);
        y = UniformFloat(random_, -20.f, rt_->screenHeight() + 20.f);
    }
    pointerX_ = x;
    pointerY_ = y;
    held_ = true;
    Trace("press at " + std::to_string(int(x)) + ", " + std::to_string(int(y)));
    Frames(UniformInt(random_, 1, 3));
    if (Chance(random_, 0.8)) {
        held_ = false;
        Frames(UniformInt(random_, 1, 4));
    }
}

void Monkey::Drag() {
    // Grab something and carry it towards something else (or anywhere), then let go.
    Press(true);
    held_ = true;
    float toX, toY;
    if (!PointOnSomething(toX, toY)) {
        toX = UniformFloat(random_, 0.f, float(rt_->screenWidth()));
        toY = UniformFloat(random_, 0.f, float(rt_->screenHeight()));
    }
    const float fromX = pointerX_, fromY = pointerY_;
    const int steps = UniformInt(random_, 2, 40);
    Trace("drag to " + std::to_string(int(toX)) + ", " + std::to_string(int(toY)) + " in " + std::to_string(steps) + " steps");
    // A hand's shake: about 3 pixels either way (the sum of four uniform draws, near a bell curve,
    // in plain arithmetic so that every build shakes alike).
    auto shake = [](std::mt19937_64& random) {
        const double sum = UnitDraw(random) + UnitDraw(random) + UnitDraw(random) + UnitDraw(random);
        return float((sum - 2.0) * 3.0 * 1.7320508075688772);
    };
    for (int i = 1; i <= steps && held_; ++i) {
        const float t = float(i) / steps;
        pointerX_ = fromX + (toX - fromX) * t + shake(random_);
        pointerY_ = fromY + (toY - fromY) * t + shake(random_);
        Frames(1);
    }
    if (Chance(random_, 0.9)) held_ = false;
    Frames(UniformInt(random_, 1, 10));
}

void Monkey::Background() {
    // As the window does: settings saved on the way out, no frames while away, and the next frame
    // as short as usual. The finger may or may not still be down when the game comes back.
    Trace("to the background and back");
    rt_->settings().Save();
    held_ = held_ && Chance(random_, 0.5);
    Frames(1);
}

void Monkey::JumpToScene() {
    if (scenes_.empty()) return;
    auto it = scenes_.begin();
    std::advance(it, UniformInt(random_, std::size_t(0), scenes_.size() - 1));
    Trace("to scene " + std::to_string(*it));
    if (enterScene_) enterScene_(*rt_, random_);
    held_ = false;
    rt_->LoadScene(*it);
    Frames(1);
}

void Monkey::Event() {
    // The frame rate changes now and then, as it does on a busy phone.
    if (Chance(random_, 0.02)) {
        const double fps = kFrameRates[UniformInt(random_, std::size_t(0), std::size(kFrameRates) - 1)];
        dt_ = 1.0 / fps;
        Trace("frame rate " + std::to_string(int(fps)));
    }
    if (UniformInt(random_, 0, kJumpEvery - 1) == 0) {
        JumpToScene();
        return;
    }
    const int kind = UniformInt(random_, 0, 999);
    if (kind < 450) {
        Press(kind < 380);
    } else if (kind < 800) {
        Drag();
    } else if (kind < 900) {
        Trace("wait");
        Frames(UniformInt(random_, 1, 60));
    } else if (kind < 940) {
        Trace("back key");
        InputState input;
        input.pointer = {pointerX_, pointerY_};
        input.held = held_;
        input.backHeld = true;
        if (rt_->app().quitRequested()) Restart();
        rt_->Frame(dt_, input);
        ++frames_;
        Frames(1);
    } else if (kind < 960) {
        Background();
    } else if (kind < 975) {
        Trace("a long frame");
        const double keep = dt_;
        dt_ = kHiccupSeconds;
        Frames(1);
        dt_ = keep;
    } else {
        Trace("pointer moves without a press");
        pointerX_ = UniformFloat(random_, 0.f, float(rt_->screenWidth()));
        pointerY_ = UniformFloat(random_, 0.f, float(rt_->screenHeight()));
        Frames(1);
    }
}

std::string Monkey::Summary() const {
    int warnings = 0, errors = 0;
    for (const auto& line : LogLines()) {
        // The comparison counts as 1 or 0.
        warnings += line.level == LogLevel::Warning;
        errors += line.level == LogLevel::Error;
    }
    std::string seen;
    for (int s : seen_) seen += (seen.empty() ? "" : " ") + std::to_string(s);
    char text[512];
    // snprintf cuts the text at the size of the buffer, so a very long list of scenes shortens the
    // line instead of overrunning it.
    std::snprintf(text, sizeof text,
                  "monkey seed %llu: %lld events, %lld frames, %.0f s of game time, scenes seen: %s (of %zu), %lld restarts, "
                  "%d warnings, %d errors logged",
                  static_cast<unsigned long long>(options_.seed), event_, frames_, gameTime_, seen.c_str(), scenes_.size(), restarts_,
                  warnings, errors);
    return text;
}

} // namespace cp
