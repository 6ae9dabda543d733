// Runtime costs that every frame pays: stepping tweens, finding objects by name, an idle frame,
// a frame with the pointer held, a tap on a scene of very many sprites.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/GameComponents.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/PlatformComponents.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace {

std::unique_ptr<cp::Runtime> MakeRuntime() {
    cp::RegisterPlatformComponents();
    cp::RegisterGameComponents();
    cp::SetLogEcho(false);
    cp::RuntimeConfig cfg;
    cfg.contentDir = CHILLY_SOURCE_CONTENT;
    return std::make_unique<cp::Runtime>(cfg);
}

// N tweens running at once (a move, a rotation, a scale and a fade on each of N / 4 objects),
// one step of all of them; "per_tween" is the time of one step divided by N.
void BM_TweenStep(benchmark::State& state) {
    auto rt = MakeRuntime();
    const int tweens = static_cast<int>(state.range(0));
    for (int i = 0; i < tweens / 4; ++i) {
        cp::SceneObject* o = rt->CreateObject("Obj" + std::to_string(i));
        auto* r = o->AddComponent<cp::SpriteRenderer>();
        r->SetSprite("Shared/star");
        const float never = 1e6f; // no tween ends during the benchmark
        cp::StartTween(*o, cp::TweenSpec::Move({5, 5}).Over(never).Eased(cp::Ease::EaseOutSine));
        cp::StartTween(*o, cp::TweenSpec::Rotate(90).Over(never).Eased(cp::Ease::EaseOutSine));
        cp::StartTween(*o, cp::TweenSpec::Scale({5, 5}).Over(never).Eased(cp::Ease::EaseOutSine));
        cp::StartTween(*o, cp::TweenSpec::Fade(0).Over(never).Eased(cp::Ease::EaseOutSine));
    }
    double t = 0;
    rt->tweens().Step(t); // every tween reads its start values
    for (auto _ : state) {
        t += 1.0 / 60;
        rt->tweens().Step(t);
    }
    state.counters["tweens"] = static_cast<double>(rt->tweens().count());
    state.counters["per_tween"] = benchmark::Counter(static_cast<double>(tweens), benchmark::Counter::kIsIterationInvariantRate |
                                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Find by name in a scene of 2,000 objects, some of them inactive or sharing a name.
void BM_FindByName2000(benchmark::State& state) {
    auto rt = MakeRuntime();
    for (int i = 0; i < 200; ++i) {
        cp::SceneObject* group = rt->CreateObject("Group" + std::to_string(i));
        for (int k = 0; k < 9; ++k) rt->CreateObject(k == 0 ? "Shared" : "Item" + std::to_string(i * 10 + k), group);
        if (i % 3 == 0) group->SetActive(false);
    }
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rt->Find("Item" + std::to_string(1000 + (n % 9) + 1)));
        benchmark::DoNotOptimize(rt->Find("Shared"));
        ++n;
    }
}
BENCHMARK(BM_FindByName2000)->Unit(benchmark::kNanosecond);

// One frame of an idle scene: the real main menu, nothing pressed, after it settled.
void BM_IdleFrameMainMenu(benchmark::State& state) {
    auto rt = MakeRuntime();
    rt->LoadSceneNow(0);
    cp::InputState in;
    for (int i = 0; i < 600; ++i) rt->Frame(1.0 / 60, in);
    for (auto _ : state) rt->Frame(1.0 / 60, in);
}
BENCHMARK(BM_IdleFrameMainMenu)->Unit(benchmark::kMicrosecond);

// One frame of the real milking stage with the pointer held down on a teat, the intro over: what
// the pointer costs on every frame of a hold or a drag.
void BM_HeldPointerFrameMilking(benchmark::State& state) {
    auto rt = MakeRuntime();
    rt->LoadSceneNow(2);
    cp::InputState up;
    for (int i = 0; i < 240; ++i) rt->Frame(1.0 / 60, up);
    cp::SceneObject* teat = rt->Find("C1");
    if (!teat || !rt->mainCamera()) {
        state.SkipWithError("the milking scene has no teat \"C1\" or no camera");
        return;
    }
    cp::Vec3 at = rt->mainCamera()->WorldToScreenPoint(teat->GetComponent<cp::SpriteRenderer>()->bounds().center());
    cp::InputState held{{at.x, at.y}, true};
    rt->Frame(1.0 / 60, held);
    for (auto _ : state) rt->Frame(1.0 / 60, held);
}
BENCHMARK(BM_HeldPointerFrameMilking)->Unit(benchmark::kMicrosecond);

// A scene of `sprites` sprites that all lie under the middle of the view, every fourth with a
// collider, all of one name; returns the pixel of the middle.
cp::Vec2 CrowdedScene(cp::Runtime& rt, int sprites) {
    cp::SceneObject* camera = rt.CreateObject("Main Camera");
    camera->transform().SetPosition({0, 0, -10});
    camera->AddComponent<cp::Camera>();
    for (int i = 0; i < sprites; ++i) {
        cp::SceneObject* o = rt.CreateObject("Sprite");
        o->AddComponent<cp::SpriteRenderer>()->SetSprite("Shared/star");
        if (i % 4 == 0) o->AddComponent<cp::BoxCollider2D>();
    }
    rt.Frame(1.0 / 60, {});
    const cp::Vec3 at = rt.mainCamera()->WorldToScreenPoint({0, 0, 0});
    return {at.x, at.y};
}

// A tap (the press frame and the release frame) on that scene: what a press costs as a scene
// grows. It should grow in step with N; a tap on 50,000 sprites is to stay well under a frame (16.7 ms).
void BM_TapOverManySprites(benchmark::State& state) {
    auto rt = MakeRuntime();
    const cp::Vec2 at = CrowdedScene(*rt, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rt->Frame(1.0 / 60, {at, true});
        rt->Frame(1.0 / 60, {});
    }
    state.counters["sprites"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TapOverManySprites)->Arg(2000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One frame of a drag over that scene, begun on its top collider.
void BM_DragFrameOverManySprites(benchmark::State& state) {
    auto rt = MakeRuntime();
    const cp::Vec2 at = CrowdedScene(*rt, static_cast<int>(state.range(0)));
    rt->Frame(1.0 / 60, {at, true});
    float dx = 0;
    for (auto _ : state) {
        dx = dx > 50 ? 0 : dx + 1;
        rt->Frame(1.0 / 60, {{at.x + dx, at.y}, true});
    }
    state.counters["sprites"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DragFrameOverManySprites)->Arg(2000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
