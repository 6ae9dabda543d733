// Start-up to the first presented frame: the game beside a bare SDL2 program that only opens a
// window and presents one cleared frame, so the game's own share of the wait can be read off.
// Both are launched as processes in turns (StartUp/SideBySide), off-screen and in a window on a
// display (an Xvfb of the benchmark's own when there is none); the in-process cases show the
// game's part alone. The game runs without a raster cache, with an empty one (a first start)
// and with the one a previous run filled (every later start), in a folder of its own under the
// temporary folder.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "backend/sdl/SdlApp.h"
#include "bench/BenchProcess.h"
#include "bench/BenchSupport.h"
#include "game/GameComponents.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/SceneLoader.h"

namespace {

using cp::bench::Screen;
using cp::bench::ScreenEnvironment;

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

// As a player starts it: a new process, timed from its launch to the line it writes once its
// first frame is presented (its exit is not part of start-up and is left out). `env` entries
// ("NAME=value", or "NAME=" to remove NAME) change the benchmark's own environment.
bool TimeProcessToFirstFrame(const std::vector<std::string>& args, const std::vector<std::string>& env, double& seconds,
                             std::string& error) {
    int out[2];
    if (pipe(out) != 0) {
        error = "no pipe";
        return false;
    }
    const std::vector<std::string> envText = cp::bench::EnvironmentWith(env);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        error = "could not start " + args[0];
        return false;
    }
    std::string seen;
    bool presented = false;
    char buffer[512];
    for (ssize_t n; !presented && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<std::size_t>(n));
        presented = seen.find("first frame presented") != std::string::npos;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!presented || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = args[0] + " did not present a frame";
        return false;
    }
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The game and the bare program on three floors (SDL's default renderer; its software
// renderer as SDL_CreateRenderer makes it; and the fastest software way, a software renderer
// made straight on the window's surface, which the game's own figures are set against) started
// in turns, the order turning round every time, so that all four meet the same machine. The time
// reported is the game's; beside it the floors' medians and the medians of the ratios of each
// turn: the game over the default floor, over the software floor, over the surface floor, and
// over the fastest of the three.
void SideBySide(benchmark::State& state, Screen screen, Cache cache) {
    cp::bench::HeadlessEnvironment();
    std::vector<std::string> env;
    std::string error;
    if (!ScreenEnvironment(screen, env, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto dataDir = std::filesystem::temp_directory_path() / "chillypops-bench-data"; // not the player's settings
    std::vector<std::string> gameEnv = env;
    gameEnv.push_back("CHILLY_RASTER_CACHE=" + (cache == Cache::None ? std::string("off") : BenchCacheDir().string()));
    const std::vector<std::string> game = {CHILLY_GAME_EXE, "--first-frame", "--data-dir", dataDir.string()};
    const std::vector<std::string> floors[3] = {
        {CHILLY_BARE_EXE}, {CHILLY_BARE_EXE, "--software"}, {CHILLY_BARE_EXE, "--surface"}};
    constexpr int kRuns = 4; // the game, then the three floors
    std::vector<double> times[kRuns], over[kRuns]; // over[0]: over the fastest floor of the turn
    bool warmingUp = cache == Cache::Warm; // the run that fills the cache is not timed
    int turn = 0;
    TimeStarts(state, cache, [&](std::string& why) {
        if (std::exchange(warmingUp, false)) {
            double ignored = 0;
            return TimeProcessToFirstFrame(game, gameEnv, ignored, why);
        }
        double seconds[kRuns] = {0, 0, 0, 0};
        for (int k = 0; k < kRuns; ++k) {
            const int which = (turn + k) % kRuns;
            const bool ok = which == 0 ? TimeProcessToFirstFrame(game, gameEnv, seconds[0], why)
                                       : TimeProcessToFirstFrame(floors[which - 1], env, seconds[which], why);
            if (!ok) return false;
        }
        ++turn;
        state.SetIterationTime(seconds[0]);
        for (int k = 0; k < kRuns; ++k) times[k].push_back(seconds[k]);
        for (int k = 1; k < kRuns; ++k) over[k].push_back(seconds[0] / seconds[k]);
        over[0].push_back(seconds[0] / std::min({seconds[1], seconds[2], seconds[3]}));
        return true;
    });
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    if (!times[0].empty()) {
        state.counters["game_ms"] = Median(times[0]) * 1000;
        state.counters["default_floor_ms"] = Median(times[1]) * 1000;
        state.counters["software_floor_ms"] = Median(times[2]) * 1000;
        state.counters["surface_floor_ms"] = Median(times[3]) * 1000;
        state.counters["game_over_default"] = Median(over[1]);
        state.counters["game_over_software"] = Median(over[2]);
        state.counters["game_over_surface"] = Median(over[3]);
        state.counters["game_over_fastest"] = Median(over[0]);
    }
}

BENCHMARK(BareSdlFirstFrame)->Name("StartUp/BareSdlInProcess")->Unit(benchmark::kMillisecond)->UseRealTime();
#define CP_STARTUP_CASES(cache, suffix)                                                                                        \
    BENCHMARK_CAPTURE(GameFirstFrame, scene0##suffix, std::filesystem::path(), cache)                                          \
        ->Name("StartUp/GameInProcessScene0/" #suffix)->Unit(benchmark::kMillisecond)->UseRealTime();                          \
    BENCHMARK_CAPTURE(GameFirstFrame, demo##suffix, std::filesystem::path(CHILLY_SOURCE_CONTENT) / "demo" / "demo.json", cache) \
        ->Name("StartUp/GameInProcessDemoScene/" #suffix)->Unit(benchmark::kMillisecond)->UseRealTime();                       \
    BENCHMARK_CAPTURE(SideBySide, offscreen##suffix, Screen::Offscreen, cache)                                                 \
        ->Name("StartUp/SideBySide/Offscreen/" #suffix)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);         \
    BENCHMARK_CAPTURE(SideBySide, window##suffix, Screen::Window, cache)                                                       \
        ->Name("StartUp/SideBySide/Window/" #suffix)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
CP_STARTUP_CASES(Cache::None, NoRasterCache)
CP_STARTUP_CASES(Cache::Cold, ColdRasterCache)
CP_STARTUP_CASES(Cache::Warm, WarmRasterCache)

} // namespace
