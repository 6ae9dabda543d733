// The whole game as a child plays it (tests/walkthroughs/game/whole-game.walk: both products,
// every scene twice), run headless as a whole process, as CTest runs it. Reports how many game
// seconds pass per wall second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kWalk = fs::path(CHILLY_SOURCE_CONTENT) / ".." / "tests" / "walkthroughs" / "game" / "whole-game.walk";

// Runs the walkthrough once; returns the game seconds it reports, or a negative number.
double PlayOnce(int fps) {
    const fs::path data = fs::temp_directory_path() / ("chilly-bench-whole-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string command = std::string("'") + CHILLY_GAME_EXE + "' --headless --online --fps " + std::to_string(fps) +
                                " --data-dir '" + data.string() + "' --script '" + kWalk.string() + "' 2>/dev/null";
    double gameSeconds = -1;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, out)) {
            std::string s = line;
            if (auto at = s.find(" steps passed in "); at != std::string::npos) gameSeconds = std::stod(s.substr(at + 17));
        }
        if (::pclose(out) != 0) gameSeconds = -1;
    }
    fs::remove_all(data);
    return gameSeconds;
}

void BM_WholeGame(benchmark::State& state) {
    const int fps = static_cast<int>(state.range(0));
    double game = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double g = PlayOnce(fps);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (g < 0) {
            state.SkipWithError("the whole-game walkthrough failed");
            return;
        }
        game += g;
    }
    state.counters["game_s_per_wall_s"] = game / wall;
    state.counters["game_s"] = game / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeGame)->Name("WholeGame/Headless")->Arg(30)->Arg(60)->Arg(144)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
