// Start-up to the first presented frame: the game beside a bare SDL2 program that only opens a
// window and presents one cleared frame, so the game's own share of the wait can be read off.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/sdl/SdlApp.h"
#include "bench/BenchSupport.h"
#include "game/GameComponents.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/SceneLoader.h"

namespace {

constexpr int kWidth = 1280, kHeight = 723;

void BareSdlFirstFrame(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    for (auto _ : state) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, 0) : nullptr;
        if (r) {
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            SDL_RenderPresent(r);
            SDL_DestroyRenderer(r);
        }
        if (w) SDL_DestroyWindow(w);
        SDL_Quit();
    }
}

// In-process: window, renderer, sound, the runtime, the scene read and started, one frame drawn
// and presented. `scene` empty means build index 0.
void GameFirstFrame(benchmark::State& state, const std::filesystem::path& scene) {
    cp::bench::HeadlessEnvironment();
    static const bool registered = (cp::RegisterPlatformComponents(), cp::RegisterGameComponents(), true);
    (void)registered;
    for (auto _ : state) {
        cp::sdl::SdlAppOptions options;
        options.contentDir = CHILLY_SOURCE_CONTENT;
        options.offscreen = !std::getenv("DISPLAY");
        cp::sdl::SdlApp app(options);
        std::string error;
        if (!app.Init(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        cp::RuntimeConfig config;
        config.contentDir = CHILLY_SOURCE_CONTENT;
        cp::Runtime rt(config);
        app.Attach(rt);
        bool loaded = false;
        if (scene.empty()) {
            loaded = rt.LoadSceneNow(0);
        } else if (auto read = cp::ReadSceneFile(scene); read.data) {
            rt.ReplaceScene(*read.data, 0);
            loaded = true;
        }
        if (!loaded) {
            state.SkipWithError("the scene could not be loaded");
            return;
        }
        rt.Frame(1.0 / 60, {});
        app.Render(rt);
    }
}

// As a player starts it: a new process that exits after presenting its first frame.
void GameProcessFirstFrame(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    const std::string command = std::string("'") + CHILLY_GAME_EXE + "' --offscreen-first-frame >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("chillypops --offscreen-first-frame failed");
            return;
        }
    }
}

BENCHMARK(BareSdlFirstFrame)->Name("StartUp/BareSdlWindowOneClearedFrame")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(GameFirstFrame, scene0, std::filesystem::path())
    ->Name("StartUp/GameInProcessScene0")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(GameFirstFrame, demo, std::filesystem::path(CHILLY_SOURCE_CONTENT) / "demo" / "demo.json")
    ->Name("StartUp/GameInProcessDemoScene")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GameProcessFirstFrame)->Name("StartUp/GameProcessFirstFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
