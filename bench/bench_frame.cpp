// One drawn frame of the demo scene with 500 extra sprites and a running particle burst: the
// runtime's frame, the draw list and the drawing itself, with SDL's software renderer (turned and
// tinted extras, or upright ones: items are composed once into pictures and copied 1:1, the
// particles sharing pictures by turn and size (fading ones faded as they are copied); counters:
// pictures drawn and made this frame) and,
// under an X server, with the window's own renderer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <SDL.h>
#include <string>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SdlApp.h"
#include "bench/BenchSupport.h"
#include "platform/DrawList.h"
#include "platform/PlatformComponents.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/SceneLoader.h"

namespace {

constexpr int kExtraSprites = 500;
constexpr double kFrame = 1.0 / 60;

std::unique_ptr<cp::Runtime> BusyDemo(bool turned) {
    static const bool registered = (cp::RegisterPlatformComponents(), true);
    (void)registered;
    cp::RuntimeConfig config;
    config.contentDir = CHILLY_SOURCE_CONTENT;
    auto rt = std::make_unique<cp::Runtime>(config);
    auto read = cp::ReadSceneFile(std::filesystem::path(CHILLY_SOURCE_CONTENT) / "demo" / "demo.json");
    if (!read.data) return nullptr;
    rt->ReplaceScene(*read.data, 0);
    const char* sprites[] = {"Demo/star", "Demo/ball", "Demo/block", "Demo/disc", "Demo/arrow"};
    for (int i = 0; i < kExtraSprites; ++i) {
        cp::SceneObject* o = rt->CreateObject("Extra" + std::to_string(i));
        o->transform().SetLocalPosition({rt->random().Range(-8.5f, 8.5f), rt->random().Range(-4.8f, 4.8f), 0});
        if (turned) o->transform().SetLocalEulerAngles({0, 0, rt->random().Range(0.0f, 360.0f)});
        o->transform().SetLocalScale({0.5f, 0.5f, 1});
        auto* r = o->AddComponent<cp::SpriteRenderer>();
        r->SetSprite(sprites[i % 5]);
        r->sortingOrder = i % 7;
        if (turned) r->color = {1, 0.9f, 0.9f, 0.9f}; // tinted too: SDL's software path slows down with tints
    }
    for (int i = 0; i < 30; ++i) rt->Frame(kFrame, {}); // the burst is under way, textures made
    return rt;
}

void DemoFrame(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    auto rt = BusyDemo(state.range(0) != 0);
    if (!rt) {
        state.SkipWithError("the demo scene could not be read");
        return;
    }
    cp::sdl::OffscreenRenderer off;
    std::string error;
    if (!off.Render(*rt, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        rt->Frame(kFrame, {});
        off.Render(*rt, error);
    }
    const auto& stats = off.renderer()->stats();
    state.counters["sprites"] = stats.sprites;
    state.counters["triangles"] = stats.triangles;
    state.counters["pictures"] = stats.pictures;
    state.counters["made"] = stats.picturesMade;
}

// The same frame without the pixels: what the back end adds before the rasteriser runs.
void DemoDrawListOnly(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    auto rt = BusyDemo(true);
    if (!rt) {
        state.SkipWithError("the demo scene could not be read");
        return;
    }
    for (auto _ : state) {
        rt->Frame(kFrame, {});
        benchmark::DoNotOptimize(cp::BuildDrawList(*rt));
    }
}

// The window's renderer (OpenGL where there is one) under an X server such as Xvfb: the CPU
// cost of building and submitting the frame; the pixels are the GPU's (or Mesa's) work.
void DemoFrameWindowRenderer(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under Xvfb (xvfb-run) for the window renderer");
        return;
    }
    cp::bench::HeadlessEnvironment();
    auto rt = BusyDemo(true);
    if (!rt) {
        state.SkipWithError("the demo scene could not be read");
        return;
    }
    cp::sdl::SdlAppOptions options;
    options.contentDir = CHILLY_SOURCE_CONTENT;
    cp::sdl::SdlApp app(options);
    std::string error;
    if (!app.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    app.Attach(*rt);
    app.renderer()->Draw(*rt);
    for (auto _ : state) {
        rt->Frame(kFrame, {});
        app.renderer()->Draw(*rt);
        SDL_RenderFlush(app.sdlRenderer());
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(app.sdlRenderer(), &info);
    state.SetLabel(info.name);
}

BENCHMARK(DemoFrame)->Name("Frame/DemoPlus500SpritesSoftwareRenderer")->ArgName("turned_and_tinted")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(DemoFrameWindowRenderer)->Name("Frame/DemoPlus500SpritesWindowRenderer")->Unit(benchmark::kMillisecond);
BENCHMARK(DemoDrawListOnly)->Name("Frame/DemoPlus500SpritesRuntimeAndDrawList")->Unit(benchmark::kMillisecond);

} // namespace
