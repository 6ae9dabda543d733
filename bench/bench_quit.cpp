// From a quit to the end of the process: the game launched in a window (on a display, the
// benchmark's own Xvfb when there is none) and sent SIGTERM, which SDL turns into a quit, at a
// round of moments after its launch: before and while its sound starts (SDL_mixer and its codecs
// loaded after the first frame, the device opened) and after. Timed from the signal to the exit
// reaped, each run a later start (a first run fills the raster cache untimed). Run with the sound driver the machine has, and with SDL's dummy driver.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchSupport.h"

namespace {

void QuitToExit(benchmark::State& state, bool dummySound) {
    cp::bench::HeadlessEnvironment();
    std::vector<std::string> env;
    std::string error;
    if (!cp::bench::ScreenEnvironment(cp::bench::Screen::Window, env, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto dataDir = std::filesystem::temp_directory_path() / "chillypops-bench-quit";
    const auto cache = std::filesystem::temp_directory_path() / "chillypops-bench-quit-raster";
    env.push_back("CHILLY_RASTER_CACHE=" + cache.string());
    env.push_back(dummySound ? "SDL_AUDIODRIVER=dummy" : "SDL_AUDIODRIVER=");
    std::vector<std::string> envText = cp::bench::EnvironmentWith(env);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = CHILLY_GAME_EXE, flag = "--data-dir", dir = dataDir.string();
    char* argv[] = {exe.data(), flag.data(), dir.data(), nullptr};
    const int kAfterLaunchMs[] = {70, 90, 110, 140, 180, 250, 400, 800};
    std::vector<double> quits;
    int round = -1; // the first run fills the raster cache (a first start) and is not timed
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
        const bool filling = round < 0;
        const int afterLaunchMs = filling ? 1500 : kAfterLaunchMs[round % std::size(kAfterLaunchMs)];
        ++round;
        std::this_thread::sleep_for(std::chrono::milliseconds(afterLaunchMs));
        const auto t0 = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        if (filling) continue;
        quits.push_back(seconds);
        // CHILLY_BENCH_LIST=1: each quit listed with its moment
        if (std::getenv("CHILLY_BENCH_LIST")) std::fprintf(stderr, "quit %d ms after launch: %.1f ms\n", afterLaunchMs, seconds * 1000);
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::remove_all(cache, ec);
    if (!quits.empty()) {
        std::sort(quits.begin(), quits.end());
        state.counters["quit_median_ms"] = quits[quits.size() / 2] * 1000;
        state.counters["quit_max_ms"] = quits.back() * 1000;
    }
}

BENCHMARK_CAPTURE(QuitToExit, sound, false)->Name("Quit/Window/Sound")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(25);
BENCHMARK_CAPTURE(QuitToExit, dummy, true)->Name("Quit/Window/DummySound")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(17);

} // namespace
