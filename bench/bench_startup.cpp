// Start-up to the first presented frame: the game beside a bare SDL2 program that only opens a
// window and presents one cleared frame, so the game's own share of the wait can be read off.
// The game runs without a raster cache, with an empty one (a first start) and with the one a
// previous run filled (every later start), in a folder of its own under the temporary folder.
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

// The raster cache a run starts with: none at all, an empty folder, or one a previous run filled.
enum class Cache { None, Cold, Warm };

std::filesystem::path BenchCacheDir() { return std::filesystem::temp_directory_path() / "chillypops-bench-raster"; }

void EmptyCache() {
    std::error_code ec;
    std::filesystem::remove_all(BenchCacheDir(), ec);
}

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
bool RunGameOnce(const std::filesystem::path& scene, Cache cache, std::string& error) {
    cp::sdl::SdlAppOptions options;
    options.rasterCacheDir = cache == Cache::None ? std::filesystem::path() : BenchCacheDir();
    options.contentDir = CHILLY_SOURCE_CONTENT;
    options.offscreen = !std::getenv("DISPLAY");
    cp::sdl::SdlApp app(options);
    if (!app.Init(error)) return false;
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
        error = "the scene could not be loaded";
        return false;
    }
    rt.Frame(1.0 / 60, {});
    app.Render(rt);
    return true;
}

// Times `runOnce` from an empty cache each time (cold), after one run that filled it (warm), or
// with no cache; `runOnce` returns false with `error` set when the game could not start.
template <class Run> void TimeStarts(benchmark::State& state, Cache cache, Run runOnce) {
    std::string error;
    EmptyCache();
    if (cache == Cache::Warm && !runOnce(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (cache == Cache::Cold) {
            state.PauseTiming();
            EmptyCache();
            state.ResumeTiming();
        }
        if (!runOnce(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    EmptyCache();
}

void GameFirstFrame(benchmark::State& state, const std::filesystem::path& scene, Cache cache) {
    cp::bench::HeadlessEnvironment();
    static const bool registered = (cp::RegisterPlatformComponents(), cp::RegisterGameComponents(), true);
    (void)registered;
    TimeStarts(state, cache, [&](std::string& error) { return RunGameOnce(scene, cache, error); });
}

// As a player starts it: a new process that exits after presenting its first frame.
void GameProcessFirstFrame(benchmark::State& state, Cache cache) {
    cp::bench::HeadlessEnvironment();
    const std::string dir = cache == Cache::None ? std::string() : BenchCacheDir().string();
    const std::string command = "CHILLY_RASTER_CACHE='" + dir + "' '" + CHILLY_GAME_EXE + "' --offscreen-first-frame >/dev/null 2>&1";
    TimeStarts(state, cache, [&](std::string& error) {
        if (std::system(command.c_str()) == 0) return true;
        error = "chillypops --offscreen-first-frame failed";
        return false;
    });
}

BENCHMARK(BareSdlFirstFrame)->Name("StartUp/BareSdlWindowOneClearedFrame")->Unit(benchmark::kMillisecond)->UseRealTime();
#define CP_STARTUP_CASES(cache, suffix)                                                                                        \
    BENCHMARK_CAPTURE(GameFirstFrame, scene0##suffix, std::filesystem::path(), cache)                                          \
        ->Name("StartUp/GameInProcessScene0/" #suffix)->Unit(benchmark::kMillisecond)->UseRealTime();                          \
    BENCHMARK_CAPTURE(GameFirstFrame, demo##suffix, std::filesystem::path(CHILLY_SOURCE_CONTENT) / "demo" / "demo.json", cache) \
        ->Name("StartUp/GameInProcessDemoScene/" #suffix)->Unit(benchmark::kMillisecond)->UseRealTime();                       \
    BENCHMARK_CAPTURE(GameProcessFirstFrame, suffix, cache)                                                                    \
        ->Name("StartUp/GameProcessFirstFrame/" #suffix)->Unit(benchmark::kMillisecond)->UseRealTime();
CP_STARTUP_CASES(Cache::None, NoRasterCache)
CP_STARTUP_CASES(Cache::Cold, ColdRasterCache)
CP_STARTUP_CASES(Cache::Warm, WarmRasterCache)

} // namespace
