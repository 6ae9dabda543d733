// What the game costs while a child looks at a still scene: the game launched in a window (on a
// display, the benchmark's own Xvfb when there is none) or off-screen, left on its main menu,
// and the processor time of all its threads over a few seconds after it settled, as a share of
// one core. Its frame loop runs at the display's refresh rate (60 Hz under Xvfb).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchSupport.h"

namespace {

using namespace std::chrono_literals;

// User and system time of process `pid` so far, all threads, in seconds.
double ProcessSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (fields.size() < 13) return -1;
    // Fields 14 and 15 of the line (utime, stime), counted from the state (field 3).
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void IdleMenu(benchmark::State& state, cp::bench::Screen screen) {
    cp::bench::HeadlessEnvironment();
    std::vector<std::string> env;
    std::string error;
    if (!cp::bench::ScreenEnvironment(screen, env, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto dataDir = std::filesystem::temp_directory_path() / "chillypops-bench-idle";
    const auto cache = std::filesystem::temp_directory_path() / "chillypops-bench-idle-raster";
    env.push_back("CHILLY_RASTER_CACHE=" + cache.string());
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<std::string> envText = cp::bench::EnvironmentWith(env);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = CHILLY_GAME_EXE, flag = "--data-dir", dir = dataDir.string();
    char* argv[] = {exe.data(), flag.data(), dir.data(), nullptr};
    double share = 0;
    int runs = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("could not start the game");
            return;
        }
        std::this_thread::sleep_for(2s); // started, entrance played
        const double before = ProcessSeconds(pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(4s);
        const double after = ProcessSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        kill(pid, SIGTERM); // SDL turns it into a quit
        int status = 0;
        waitpid(pid, &status, 0);
        if (before < 0 || after < 0) {
            state.SkipWithError("the game ended before it was measured");
            return;
        }
        share += (after - before) / wall;
        ++runs;
        state.SetIterationTime(wall);
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::remove_all(cache, ec);
    if (runs) state.counters["core_share_pct"] = 100 * share / runs;
}

BENCHMARK_CAPTURE(IdleMenu, window, cp::bench::Screen::Window)
    ->Name("Idle/MainMenu/Window")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(IdleMenu, offscreen, cp::bench::Screen::Offscreen)
    ->Name("Idle/MainMenu/Offscreen")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
