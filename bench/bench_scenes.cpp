// Every scene of the game left running on its own: per-frame times (p50, p99, max) and heap
// allocations per frame after a warm-up, headless (the runtime's frame alone, as the walkthrough
// runner runs it) and drawn (the runtime's frame and the off-screen software drawing; the
// warm-up waits for the scene's pictures made aside). The warm-up is a scene's first two seconds
// (longer, until the pictures made aside are handed over); the frames after it are its steady
// frames, 300 of them (CHILLY_STEADY_FRAMES=N measures N). Heap
// blocks are counted at operator new and at SDL's allocator (bench/AllocationCount.h; with
// CHILLY_ALLOC_STACKS=N it prints the N most frequent call stacks of each scene's allocations).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "bench/AllocationCount.h"
#include "bench/BenchSupport.h"
#include "game/GameComponents.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kWarmUpFrames = 120, kMeasuredFrames = 300;

void Scene(benchmark::State& state, bool drawn) {
    cp::bench::HeadlessEnvironment();
    cp::bench::CountSdlAllocations();
    static const bool registered = (cp::RegisterPlatformComponents(), cp::RegisterGameComponents(), true);
    (void)registered;
    const int index = static_cast<int>(state.range(0));
    const char* steady = std::getenv("CHILLY_STEADY_FRAMES");
    const int measured = steady && std::atoi(steady) > 0 ? std::atoi(steady) : kMeasuredFrames;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(measured) * 4);
    long long allocations = 0;
    for (auto _ : state) {
        cp::RuntimeConfig config;
        config.contentDir = CHILLY_SOURCE_CONTENT;
        config.settingsFile = std::filesystem::temp_directory_path() / "chillypops-bench-scenes" / "settings.json";
        config.deterministicLoads = true;
        cp::Runtime rt(config);
        if (!rt.LoadSceneNow(index)) {
            state.SkipWithError("the scene could not be loaded");
            return;
        }
        std::unique_ptr<cp::sdl::OffscreenRenderer> off;
        if (drawn) off = std::make_unique<cp::sdl::OffscreenRenderer>();
        std::string error;
        // The warm-up lasts until the scene's pictures made aside after its first frame have
        // been handed over (on a loaded machine that can take longer than the warm-up).
        int warmUp = kWarmUpFrames;
        for (int i = 0; i < warmUp + measured; ++i) {
            if (off && i == warmUp - 1 && !off->renderer()->sceneAhead()->Ready() && warmUp < kWarmUpFrames * 10) ++warmUp;
            if (i == warmUp) cp::bench::StartRecordingStacks();
            const long long before = cp::bench::AllocationCount();
            const auto t0 = std::chrono::steady_clock::now();
            rt.Frame(kFrame, {});
            // Drawn as a window draws: the first frame as a start draws it, the next ones with a
            // new scene's pictures made as it starts.
            if (off && i == 0) off->Render(rt, error);
            else if (off) off->renderer()->Draw(rt);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (i >= warmUp) {
                times.push_back(ms);
                allocations += cp::bench::AllocationCount() - before;
            }
        }
        cp::bench::StopRecordingStacks();
    }
    cp::bench::PrintRecordedStacks((std::string(drawn ? "drawn" : "headless") + " scene " + std::to_string(index)).c_str());
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * (times.size() - 1) + 0.5))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = times.back();
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(times.size());
}

void Headless(benchmark::State& state) { Scene(state, false); }
void Drawn(benchmark::State& state) { Scene(state, true); }

BENCHMARK(Headless)->Name("Scenes/Headless")->ArgName("scene")->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Drawn)->Name("Scenes/Drawn")->ArgName("scene")->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
