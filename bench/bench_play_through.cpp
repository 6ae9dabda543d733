// The whole game as a child plays it (tests/walkthroughs/game/whole-game.walk: both products,
// every scene twice, scene changes included), each frame drawn as a window draws it (the
// off-screen software renderer, the next scene's pictures made aside while the running one plays
// on), at 60 frames per second.
// Reports the frame times (runtime and drawing) at p50, p99 and the largest, how many frames took
// longer than one frame at 60 (16.7 ms), and heap allocations per frame. CHILLY_SLOW_FRAMES=1
// lists each slow frame on stderr: its scene, game time, and the runtime's and the drawing's share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "backend/headless/Walkthrough.h"
#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "bench/AllocationCount.h"
#include "bench/BenchSupport.h"
#include "bench/DrawnGame.h"
#include "game/GameComponents.h"
#include "platform/Ads.h"
#include "platform/AppServices.h"
#include "platform/Log.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFps = 60;
constexpr double kFrameBudgetMs = 1000.0 / kFps;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

void BM_PlayThroughDrawn(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    cp::bench::CountSdlAllocations();
    static const bool registered = (cp::RegisterPlatformComponents(), cp::RegisterGameComponents(), true);
    (void)registered;
    const fs::path walk = fs::path(CHILLY_SOURCE_CONTENT) / ".." / "tests" / "walkthroughs" / "game" / "whole-game.walk";
    std::vector<double> times;
    times.reserve(1 << 16);
    long long allocations = 0, slow = 0;
    double worst = 0;
    std::string worstAt;
    for (auto _ : state) {
        // As a window plays: the next scene's pictures are made aside before it replaces the
        // running one (the script waits for the swap, as a child would).
        cp::bench::DrawnGame game("play");
        if (!game.error.empty()) {
            state.SkipWithError(game.error.c_str());
            return;
        }
        cp::Runtime& rt = *game.rt;
        cp::sdl::OffscreenRenderer& off = *game.off;
        cp::Walkthrough walkthrough(rt, kFps);
        cp::SetDebugLog(false); // as in a window: per-frame lines are not kept
        const bool listSlow = std::getenv("CHILLY_SLOW_FRAMES") != nullptr;
        auto last = std::chrono::steady_clock::now();
        long long before = cp::bench::AllocationCount();
        walkthrough.SetAfterFrame([&](cp::Runtime& r) {
            const auto framed = std::chrono::steady_clock::now();
            off.renderer()->Draw(r);
            const auto now = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            const long long count = cp::bench::AllocationCount();
            allocations += count - before;
            times.push_back(ms);
            if (ms > kFrameBudgetMs) {
                ++slow;
                if (listSlow)
                    std::fprintf(stderr, "slow frame: scene %d at %.3f s: %.1f ms (runtime %.1f, drawing %.1f)\n", r.sceneIndex(), r.time(), ms,
                                 std::chrono::duration<double, std::milli>(framed - last).count(),
                                 std::chrono::duration<double, std::milli>(now - framed).count());
            }
            if (ms > worst) {
                worst = ms;
                worstAt = "scene " + std::to_string(r.sceneIndex()) + " at " + std::to_string(r.time()) + " s";
            }
            // While the next scene is on its way, frames come at the window's pace, so that the
            // pictures made aside get the time a window gives them (the other frames run flat
            // out: only their own work is timed).
            if (r.sceneSwapWaiting()) std::this_thread::sleep_until(framed + kFramePeriod);
            last = std::chrono::steady_clock::now();
            before = cp::bench::AllocationCount();
        });
        if (!walkthrough.RunFile(walk)) {
            state.SkipWithError(("the whole-game walkthrough failed: " + walkthrough.failure()).c_str());
            return;
        }
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * (times.size() - 1) + 0.5))]; };
    state.counters["frames"] = static_cast<double>(times.size()) / static_cast<double>(state.iterations());
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = worst;
    state.counters["over_16.7ms"] = static_cast<double>(slow) / static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(times.size());
    state.SetLabel("largest: " + worstAt);
}
BENCHMARK(BM_PlayThroughDrawn)->Name("PlayThrough/Drawn60fps")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
