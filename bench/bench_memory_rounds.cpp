// Memory over many rounds of play: the whole game as a child plays it (whole-game.walk: both
// products, every scene twice), then its rounds again from the main menu (Play ... Home), ten
// rounds in all by default (CHILLY_ROUNDS=N for another count), each frame drawn as a window
// draws it. After every round it prints the process's resident memory and what the drawing's
// caches hold, and reports the resident memory after the first and the last round and the
// growth between them (the aim: within 10 %).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <malloc.h>
#include <unistd.h>

#include "backend/headless/Walkthrough.h"
#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "backend/sdl/TextureCache.h"
#include "backend/sdl/TextCache.h"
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

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A later round: the script from the menu's Play on, without the checks of stored counters
// (they count on over the rounds).
std::string LaterRound(const std::string& whole) {
    std::istringstream in(whole.substr(whole.find("tap PlayBtn")));
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("expect setting", 0) != 0) out += line + "\n";
    return out + "wait 1\n";
}

void BM_MemoryPerRound(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    static const bool registered = (cp::RegisterPlatformComponents(), cp::RegisterGameComponents(), true);
    (void)registered;
    const int rounds = std::getenv("CHILLY_ROUNDS") ? std::max(2, std::atoi(std::getenv("CHILLY_ROUNDS"))) : 10;
    const fs::path walk = fs::path(CHILLY_SOURCE_CONTENT) / ".." / "tests" / "walkthroughs" / "game" / "whole-game.walk";
    std::ifstream file(walk);
    std::stringstream text;
    text << file.rdbuf();
    const std::string later = LaterRound(text.str());
    double first = 0, last = 0;
    for (auto _ : state) {
        cp::bench::DrawnGame game("memory");
        if (!game.error.empty()) {
            state.SkipWithError(game.error.c_str());
            return;
        }
        cp::Runtime& rt = *game.rt;
        cp::sdl::OffscreenRenderer& off = *game.off;
        cp::Walkthrough walkthrough(rt, 60);
        cp::SetDebugLog(false); // as in a window
        walkthrough.SetAfterFrame([&](cp::Runtime& r) { off.renderer()->Draw(r); });
        std::fprintf(stderr, "start: %.1f MB resident\n", ResidentMb());
        for (int round = 1; round <= rounds; ++round) {
            const bool ok = round == 1 ? walkthrough.RunText(text.str(), walk.string()) : walkthrough.RunText(later, "a later round");
            if (!ok) {
                state.SkipWithError(("round " + std::to_string(round) + " failed: " + walkthrough.failure()).c_str());
                return;
            }
            cp::sdl::Renderer& r = *off.renderer();
            const double mb = ResidentMb();
            const struct mallinfo2 heap = mallinfo2();
            std::fprintf(stderr, "round %2d: %.1f MB resident (heap: %.1f MB in use, %.1f MB free, %.1f MB mapped); rasters %zu (%.1f MB), texts %zu, pictures %zu, log lines %zu\n",
                         round, mb, static_cast<double>(heap.uordblks) / (1 << 20), static_cast<double>(heap.fordblks) / (1 << 20),
                         static_cast<double>(heap.hblkhd) / (1 << 20), r.textures().textureCount(),
                         static_cast<double>(r.textures().bytes()) / (1 << 20), r.texts().textureCount(), r.pictureCount(), cp::LogLines().size());
            if (round == 1) first = mb;
            last = mb;
        }
    }
    state.counters["rss_round1_mb"] = first;
    state.counters["rss_last_mb"] = last;
    state.counters["rounds"] = rounds;
    state.counters["growth_pct"] = first > 0 ? (last - first) / first * 100 : 0;
}
BENCHMARK(BM_MemoryPerRound)->Name("PlayThrough/MemoryPerRound")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
