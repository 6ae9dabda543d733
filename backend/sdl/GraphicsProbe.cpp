/*
 * Finds out in a child process what draws behind SDL's accelerated renderer, and keeps the answer
 * in a small file for later starts. In the parent, Start launches a watcher thread that spawns the
 * command, gathers its standard output through a pipe, and turns that text and the exit status
 * into one Graphics value, which is noted and logged. The child prints one prefixed line, whose
 * words must match the table that the note and the parser share. The answer is a plain field, so
 * Wait joins the watcher before reading it.
 */
#include "backend/sdl/GraphicsProbe.h"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/InputFile.h"
#include "platform/Log.h"

extern char** environ;

namespace cp::sdl {
namespace {

constexpr std::uintmax_t kMaxNoteBytes = 4096;
// Checked before each append of at most 512 bytes, so the kept text can reach 4095 + 512 = 4607
// bytes. Later output is still read but dropped, so a talkative child never blocks on a full pipe.
constexpr std::size_t kMaxAnswerBytes = 4096;
constexpr const char* kAnswerPrefix = "graphics: ";
// What earlier versions kept (OpenGL drawing on the CPU only): replaced by the note.
constexpr const char* kOldNote = "graphics-cpu-opengl";

// These words are stored in notes and printed as literals by RunGraphicsProbe, so changing one
// here alone makes existing notes and the child's answers unreadable. Unknown has no row: it can
// never be read back from either.
struct Word {
    Graphics g;
    const char* word;
};
constexpr Word kWords[] = {{Graphics::Gpu, "gpu"},
                           {Graphics::CpuOpenGl, "cpu-opengl"},
                           {Graphics::NoAcceleration, "no-acceleration"},
                           {Graphics::Broken, "broken"}};

// Matches the whole word, case included. `g` is left untouched on failure, so callers must test
// the result before using it.
bool FromWord(const std::string& word, Graphics& g) {
    for (const Word& w : kWords)
        if (word == w.word) {
            g = w.g;
            return true;
        }
    return false;
}

// A line break inside a driver or renderer name would shift the lines of the note or split the
// child's answer, so control characters become spaces. The cast keeps bytes from 0x80 up, which
// may be negative as plain char, from being taken for control characters.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (s.size() > 200) s.resize(200);
    return s;
}

} // namespace

const char* GraphicsWord(Graphics g) {
    for (const Word& w : kWords)
        if (w.g == g) return w.word;
    return "unknown";
}

// Looks at the file's kind, size and age before opening it. Ordinary reasons to check again (no
// note, too old, another video driver) stay silent; only a damaged note is logged.
Graphics GraphicsNote::Read(const std::filesystem::path& dir, const std::string& videoDriver, bool report) {
    if (dir.empty()) return Graphics::Unknown;
    const std::filesystem::path file = dir / kFile;
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return Graphics::Unknown;
    auto damaged = [&](const std::string& why) {
        if (report) LogWarning("graphics note " + file.string() + " ignored (" + why + "): the graphics are checked again after the first frame");
        return Graphics::Unknown;
    };
    if (status.type() != std::filesystem::file_type::regular) return damaged("not a file");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxNoteBytes) return damaged("too large");
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return damaged("unreadable");
    const auto age = std::filesystem::file_time_type::clock::now() - written;
    // A write time slightly in the future is put up with, as clocks get adjusted: a note dated 30
    // minutes ahead still counts, one dated two hours ahead (age -2 h) does not.
    if (age > kLasts || age < -std::chrono::hours(1)) return Graphics::Unknown; // stale: found out again, quietly
    // Read without blocking: a named pipe put there since the look above is refused, not waited on.
    std::string text, problem;
    if (!ReadInputFile(file, kMaxNoteBytes, text, problem)) return damaged(problem);
    std::istringstream in(text);
    std::string driver, word;
    // Only the first two lines matter here; the third, the renderer's name, is never read back.
    if (!std::getline(in, driver) || !std::getline(in, word)) return damaged("cut short");
    Graphics g = Graphics::Unknown;
    if (driver.empty() || !FromWord(word, g)) return damaged("not a graphics note");
    return driver == videoDriver ? g : Graphics::Unknown;
}

// Failures are swallowed throughout: without a note the next start merely checks again.
void GraphicsNote::Write(const std::filesystem::path& dir, const std::string& videoDriver, Graphics g, const std::string& renderer) {
    if (dir.empty()) return;
    std::error_code ec;
    const std::filesystem::path file = dir / kFile;
    std::filesystem::remove(dir / kOldNote, ec);
    if (g == Graphics::Unknown) {
        std::filesystem::remove(file, ec);
        return;
    }
    std::filesystem::create_directories(dir, ec);
    // Written aside and renamed into place: a start never reads half a note.
    const std::filesystem::path temp = dir / (std::string(kFile) + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::trunc);
        out << OneLine(videoDriver) << "\n" << GraphicsWord(g) << "\n" << OneLine(renderer) << "\n";
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return; // a note only: unwritable means checking again next time
        }
    }
    // The stream went out of scope above, so the file is closed before it gets its final name. The
    // rename replaces an existing note in one step.
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
}

// The prefix test also accepts names such as "opengles2". The renderer must still be alive, since
// glGetString answers for the current GL context; the function is looked up at run time, so
// nothing here links against OpenGL.
std::string OpenGlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

// A substring test, since the name carries more: "llvmpipe (LLVM 15.0.6, 256 bits)" matches
// "llvmpipe". An empty name gives false, so an accelerated renderer that is not OpenGL counts as a
// GPU.
bool DrawsOnCpu(const std::string& glRenderer) {
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (glRenderer.find(cpu) != std::string::npos) return true;
    return false;
}

// A `dri` folder alone is not enough: it must hold an entry whose name starts with "card" or
// "renderD". Otherwise the NVIDIA nodes are still tried.
bool HasGraphicsDevice(const std::filesystem::path& devices) {
    std::error_code ec;
    if (std::filesystem::is_directory(devices / "dri", ec)) {
        for (const auto& node : std::filesystem::directory_iterator(devices / "dri", ec)) {
            const std::string name = node.path().filename().string();
            if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
        }
    }
    for (const char* own : {"nvidia0", "nvidiactl"})
        if (std::filesystem::exists(devices / own, ec)) return true;
    return false;
}

// Each path returns 0, even when nothing accelerated was found: ProbeAnswer takes any other status
// as Broken and ignores the printed line.
int RunGraphicsProbe() {
    setpriority(PRIO_PROCESS, 0, 10); // the game beside it comes first
#ifdef __linux__
    // No graphics device: whatever OpenGL there is draws on the CPU. Said without starting it,
    // which would load Mesa's llvmpipe and LLVM (some 80 MB, more than the game's own peak).
    if (!HasGraphicsDevice("/dev")) {
        std::printf("%scpu-opengl no graphics device\n", kAnswerPrefix);
        std::fflush(stdout);
        return 0;
    }
#endif
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("%sno-acceleration\n", kAnswerPrefix);
        return 0;
    }
    SDL_Window* window = SDL_CreateWindow("graphics check", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info{};
    // Asking for acceleration is not taken as proof of getting it: a renderer that reports itself
    // as software is answered as no-acceleration.
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
        (info.name && std::strcmp(info.name, "software") == 0)) {
        std::printf("%sno-acceleration\n", kAnswerPrefix);
    } else {
        const std::string gl = OpenGlRendererName(renderer);
        const std::string name = gl.empty() ? std::string(info.name ? info.name : "accelerated") : gl;
        std::printf("%s%s %s\n", kAnswerPrefix, DrawsOnCpu(gl) ? "cpu-opengl" : "gpu", OneLine(name).c_str());
    }
    std::fflush(stdout);
    // The teardown is part of the test: a crash here makes the exit abnormal and a hang runs into
    // the parent's deadline, and both count as Broken although the line is already out.
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The first line with the prefix decides. "graphics: cpu-opengl llvmpipe (LLVM 15.0.6)" gives
// CpuOpenGl and the renderer "llvmpipe (LLVM 15.0.6)"; with no such line, or an unknown word, the
// answer is Broken.
Graphics ProbeAnswer(const std::string& printed, bool exitedNormally, int exitStatus, std::string& renderer) {
    renderer.clear();
    if (!exitedNormally || exitStatus != 0) return Graphics::Broken;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kAnswerPrefix, 0) != 0) continue; // a driver may print lines of its own
        std::istringstream words(line.substr(std::strlen(kAnswerPrefix)));
        std::string word;
        words >> word;
        Graphics g;
        if (!FromWord(word, g) || g == Graphics::Broken) return Graphics::Broken;
        // With no name after the word, as in "graphics: no-acceleration", this reads nothing and
        // `renderer` stays empty.
        std::getline(words >> std::ws, renderer);
        return g;
    }
    return Graphics::Broken;
}

GraphicsProbe::GraphicsProbe(std::vector<std::string> command, std::filesystem::path noteDir, std::string videoDriver,
                             std::chrono::milliseconds timeout)
    : command_(std::move(command)), noteDir_(std::move(noteDir)), videoDriver_(std::move(videoDriver)), timeout_(timeout) {}

// Watch looks at the flag at least every 50 ms or so while waiting for output. The join is needed
// because destroying a joinable std::thread ends the program.
GraphicsProbe::~GraphicsProbe() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
}

// A second call does nothing until Wait has joined the first watcher. An empty command is refused
// because Watch uses its first word as the program.
void GraphicsProbe::Start() {
    if (watcher_.joinable() || command_.empty()) return;
    watcher_ = std::thread([this] { Watch(); });
}

Graphics GraphicsProbe::Wait() {
    if (watcher_.joinable()) watcher_.join();
    return answer_;
}

// Runs on the watcher thread. If the pipe or the child cannot be made, the answer stays Unknown
// and no note is written, so a later start can try again.
void GraphicsProbe::Watch() {
    int out[2];
    // Close-on-exec keeps other children of this program from inheriting the write end, which
    // would delay the end of file. The copy that adddup2 puts on the child's standard output does
    // not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    for (const std::string& a : command_) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // No PATH search is made, so the first word must be a path to the program. Errors come back as
    // the return value, not in errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own write end, read would never report end of file and each probe
    // would run to the deadline.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        LogWarning("the graphics check (" + command_[0] + ") could not start: " + std::strerror(spawned) + "; drawing stays on the software renderer");
        return;
    }
    std::string printed;
    bool ended = false, timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    while (!ended) {
        if (stop_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // The short wait bounds how late the stop flag and the deadline are noticed when the child
        // is silent.
        const int ready = poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ended = true;
        else if (printed.size() < kMaxAnswerBytes) printed.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(n, kMaxAnswerBytes)));
    }
    close(out[0]);
    int status = 0;
    // Three ways lead here: stopped, timed out, or poll failed. Only the timeout says something
    // about the driver, so only it is noted; the child is killed and reaped in each case.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (!timedOut) return; // ended early by the game: nothing found out
        answer_ = Graphics::Broken;
        GraphicsNote::Write(noteDir_, videoDriver_, answer_, "");
        LogWarning("the graphics check gave no answer in " + std::to_string(timeout_.count()) + " ms: drawing stays on the software renderer");
        return;
    }
    // Its output closed: it has exited or is about to (a driver's exit handlers may still run,
    // or hang).
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // If the child can no longer be waited for, `status` keeps its initial 0, which reads as a
        // normal exit, and the printed text alone decides.
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (stop_ || std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string renderer;
    // A child ended by a signal has no exit status; the -1 merely fills the argument, as the false
    // flag already makes the answer Broken.
    answer_ = ProbeAnswer(printed, WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, renderer);
    GraphicsNote::Write(noteDir_, videoDriver_, answer_, renderer);
    switch (answer_) {
    case Graphics::Gpu: Log("graphics checked: the accelerated renderer draws on the GPU (" + renderer + "): later starts draw with it"); break;
    case Graphics::CpuOpenGl: Log("graphics checked: OpenGL draws on the CPU here (" + renderer + "): drawing stays on the software renderer"); break;
    case Graphics::NoAcceleration: Log("graphics checked: no accelerated renderer here: drawing stays on the software renderer"); break;
    default:
        LogWarning(std::string("the graphics check failed (") +
                   (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "no answer") +
                   "): drawing stays on the software renderer");
        break;
    }
}

} // namespace cp::sdl
