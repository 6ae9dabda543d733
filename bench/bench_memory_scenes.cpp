// Peak memory in each scene, as a player's window holds it: the game launched in a window (on a
// display, the benchmark's own Xvfb when there is none) with --scene N, a later start (a first
// run filled the raster cache and wrote the graphics note, untimed), left 2.5 s, and the largest
// resident size it reached then (VmHWM). Set beside the bare SDL2 program's (bench/bare, drawing
// the fastest software way, --surface) and the pictures the scene shows, decoded: 4 bytes a
// pixel of each sprite at the largest size it is drawn at in those 2.5 s (one per drawn item,
// reckoned from the draw lists of the same scene run in this process), and of the texts as they
// are rendered (the most the frames of that run held at once). `ratio` is the peak over bare + pictures (the aim: at most 1.5).
//
// Memory/FirstStart is a first start (no raster cache, no note): the game's own peak, and that
// of the graphics check's child beside it (GraphicsProbe), and the largest sum of the two seen.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SoftwarePath.h"
#include "backend/sdl/ViewMapping.h"
#include "bench/BenchProcess.h"
#include "bench/BenchSupport.h"
#include "game/GameComponents.h"
#include "platform/DrawList.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/SpriteInfo.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 1280, kHeight = 723;
constexpr auto kInScene = 2500ms;

// A field of /proc/PID/status in kB (0 when the process is gone).
long StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const std::string name = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
    return 0;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> kids;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t k; in >> k;) kids.push_back(k);
    }
    return kids;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> envText = cp::bench::EnvironmentWith(env);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

struct Peaks {
    double game = 0, child = 0, sum = 0; // MB: the game's VmHWM, its children's largest, the largest sum seen
};

// Runs the game for `time`, watching it and its children every few milliseconds, then quits it.
bool WatchGame(const std::vector<std::string>& args, const std::vector<std::string>& env, std::chrono::milliseconds time, Peaks& peaks) {
    const pid_t pid = Spawn(args, env);
    if (pid < 0) return false;
    const auto end = std::chrono::steady_clock::now() + time;
    long childKb = 0, sumKb = 0;
    while (std::chrono::steady_clock::now() < end) {
        long sum = StatusKb(pid, "VmRSS");
        for (pid_t k : ChildrenOf(pid)) {
            sum += StatusKb(k, "VmRSS");
            childKb = std::max(childKb, StatusKb(k, "VmHWM"));
        }
        sumKb = std::max(sumKb, sum);
        std::this_thread::sleep_for(3ms);
    }
    const long gameKb = StatusKb(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    peaks = {gameKb / 1024.0, childKb / 1024.0, sumKb / 1024.0};
    return gameKb > 0;
}

// The bare program's peak, read while its window stays after its frame; the median of three.
double BarePeakMb(std::vector<std::string> env) {
    env.push_back("CHILLY_BARE_HOLD_MS=300");
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        Peaks peaks;
        if (!WatchGame({CHILLY_BARE_EXE, "--surface"}, env, 250ms, peaks)) return 0;
        runs.push_back(peaks.game);
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

// The scene's pictures decoded, in MB: the scene played in this process for the same time at the
// window's size, each drawn sprite item at the largest size it was drawn at, and the texts the
// frames rendered.
double PicturesMb(int scene) {
    cp::RuntimeConfig config;
    config.contentDir = CHILLY_SOURCE_CONTENT;
    config.settingsFile = fs::temp_directory_path() / ("chilly-bench-pictures-" + std::to_string(::getpid())) / "settings.json";
    config.deterministicLoads = true;
    cp::Runtime rt(config);
    rt.SetScreenSize(kWidth, kHeight);
    if (!rt.LoadSceneNow(scene)) return 0;
    rt.StartPendingComponents();
    cp::sdl::OffscreenRenderer off;
    std::map<std::pair<std::string, long long>, double> sprites; // (sprite, item) -> largest pixels
    double textPixels = 0;
    std::string error;
    const int frames = static_cast<int>(kInScene.count() * 60 / 1000);
    for (int f = 0; f < frames; ++f) {
        rt.Frame(1.0 / 60, {});
        const cp::DrawList list = cp::BuildDrawList(rt);
        for (bool ui : {false, true}) {
            const cp::sdl::ViewMapping view = cp::sdl::ViewMapping::For(list, kHeight, ui);
            for (const cp::DrawItem& item : ui ? list.ui : list.world) {
                if (item.kind == cp::DrawItem::Kind::Rect) continue;
                cp::Vec2 o;
                const cp::sdl::PixelMap m = cp::sdl::MapOf(item, view, o);
                const double w = std::ceil(std::fabs(item.size.x) * std::hypot(m.a, m.c));
                const double h = std::ceil(std::fabs(item.size.y) * std::hypot(m.b, m.d));
                if (!(w * h > 0) || w * h > 16.0 * kWidth * kHeight) continue;
                if (item.kind == cp::DrawItem::Kind::Sprite && item.info) {
                    double& most = sprites[{item.sprite, item.order}];
                    most = std::max(most, w * h);
                }
            }
        }
        if (off.Render(rt, error)) textPixels = std::max(textPixels, off.renderer()->texts().bytes() / 4.0);
    }
    if (std::getenv("CHILLY_MEMORY_DETAIL")) {
        cp::sdl::Renderer& r = *off.renderer();
        std::fprintf(stderr, "scene %d: rasters %zu (%.1f MB), pictures %zu (%.1f MB), pool %.1f MB, texts %zu (%.1f MB)\n", scene,
                     r.textures().textureCount(), r.textures().bytes() / 1048576.0, r.pictureCount(), r.pictures().bytes() / 1048576.0,
                     const_cast<cp::sdl::PictureCache&>(r.pictures()).pool().bytes() / 1048576.0, r.texts().textureCount(), r.texts().bytes() / 1048576.0);
    }
    double pixels = textPixels;
    for (const auto& [key, p] : sprites) pixels += p;
    std::error_code ec;
    fs::remove_all(config.settingsFile.parent_path(), ec);
    return pixels * 4 / (1024.0 * 1024.0);
}

struct Folders {
    fs::path data = fs::temp_directory_path() / ("chillypops-bench-memory-" + std::to_string(::getpid()));
    fs::path cache = fs::temp_directory_path() / ("chillypops-bench-memory-raster-" + std::to_string(::getpid()));
    ~Folders() {
        std::error_code ec;
        fs::remove_all(data, ec);
        fs::remove_all(cache, ec);
    }
};

std::vector<std::string> GameArgs(const Folders& f, int scene) {
    return {CHILLY_GAME_EXE, "--scene", std::to_string(scene), "--data-dir", f.data.string()};
}

void SceneMemory(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    static const bool registered = (cp::RegisterPlatformComponents(), cp::RegisterGameComponents(), true);
    (void)registered;
    const int scene = static_cast<int>(state.range(0));
    std::vector<std::string> env;
    std::string error;
    if (!cp::bench::ScreenEnvironment(cp::bench::Screen::Window, env, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Folders folders;
    env.push_back("CHILLY_RASTER_CACHE=" + folders.cache.string());
    Peaks peaks;
    for (auto _ : state) {
        // A first start fills the cache and writes the note; the later start is measured.
        if (!WatchGame(GameArgs(folders, scene), env, 4000ms, peaks) || !WatchGame(GameArgs(folders, scene), env, kInScene, peaks)) {
            state.SkipWithError("the game did not start");
            return;
        }
    }
    const double bare = BarePeakMb(env), pictures = PicturesMb(scene);
    state.counters["peak_mb"] = peaks.game;
    state.counters["bare_mb"] = bare;
    state.counters["pictures_mb"] = pictures;
    state.counters["ratio"] = peaks.game / (bare + pictures);
}

void FirstStartMemory(benchmark::State& state) {
    cp::bench::HeadlessEnvironment();
    std::vector<std::string> env;
    std::string error;
    if (!cp::bench::ScreenEnvironment(cp::bench::Screen::Window, env, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Peaks peaks;
    for (auto _ : state) {
        Folders folders; // empty: a first start
        env.push_back("CHILLY_RASTER_CACHE=" + folders.cache.string());
        if (!WatchGame(GameArgs(folders, 0), env, 4000ms, peaks)) {
            state.SkipWithError("the game did not start");
            return;
        }
        env.pop_back();
    }
    state.counters["game_peak_mb"] = peaks.game;
    state.counters["child_peak_mb"] = peaks.child;
    state.counters["both_peak_mb"] = peaks.sum;
    state.counters["both_over_game"] = peaks.game > 0 ? peaks.sum / peaks.game : 0;
}

BENCHMARK(SceneMemory)->Name("Memory/Scene")->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(FirstStartMemory)->Name("Memory/FirstStart")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
