// Every scene of the game left running on its own: per-frame times (p50, p99, max) and heap
// allocations per frame after a warm-up, headless (the runtime's frame alone, as the walkthrough
// runner runs it) and drawn (the runtime's frame and the off-screen software drawing). Heap
// blocks are counted at operator new and at SDL's allocator; the benchmark binary alone counts.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "backend/sdl/OffscreenRenderer.h"
#include "bench/BenchSupport.h"
#include "game/GameComponents.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"

namespace {
std::atomic<long long> gAllocations{0};
}

void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kWarmUpFrames = 120, kMeasuredFrames = 300;

void* CountedMalloc(std::size_t n) { ++gAllocations; return std::malloc(n); }
void* CountedCalloc(std::size_t n, std::size_t s) { ++gAllocations; return std::calloc(n, s); }
void* CountedRealloc(void* p, std::size_t n) { ++gAllocations; return std::realloc(p, n); }

void CountSdlAllocations() {
    static const bool done = [] {
        SDL_malloc_func m;
        SDL_calloc_func c;
        SDL_realloc_func r;
        SDL_free_func f;
        SDL_GetMemoryFunctions(&m, &c, &r, &f);
        // Blocks SDL allocated before are freed with the same free: std::free on glibc.
        SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, std::free);
        return true;
    }();
    (void)done;
}

void Scene(benchmark::State& state, bool drawn) {
    cp::bench::HeadlessEnvironment();
    CountSdlAllocations();
    static const bool registered = (cp::RegisterPlatformComponents(), cp::RegisterGameComponents(), true);
    (void)registered;
    const int index = static_cast<int>(state.range(0));
    std::vector<double> times;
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
        for (int i = 0; i < kWarmUpFrames + kMeasuredFrames; ++i) {
            const long long before = gAllocations.load();
            const auto t0 = std::chrono::steady_clock::now();
            rt.Frame(kFrame, {});
            if (off) off->Render(rt, error);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (i >= kWarmUpFrames) {
                times.push_back(ms);
                allocations += gAllocations.load() - before;
            }
        }
    }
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
