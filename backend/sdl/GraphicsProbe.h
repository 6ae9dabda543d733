#pragma once
// Which renderer the window gets, found out without holding up a start.
//
// SDL's accelerated renderer is only worth having with a graphics driver: where its OpenGL draws
// on the CPU (Mesa's llvmpipe, say: a machine without a graphics driver, many virtual machines),
// SDL's software renderer with the game's own compositor is much faster, and starting OpenGL
// only to find that out costs as much as the rest of a start. So a window starts on the software
// renderer unless an earlier start found a GPU; once the first frame is on screen, a child
// process (this program with --probe-graphics) starts the accelerated renderer in a hidden
// window and says what draws (where there is no graphics device at all it says so without
// starting anything: OpenGL there is drawn on the CPU). The answer is kept in the cache folder for a week. A driver that
// crashes or hangs in the probe only ends the child: the game goes on drawing, and the note says
// the accelerated renderer is not to be used.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

struct SDL_Renderer;

namespace cp::sdl {

enum class Graphics {
    Unknown,        // never found out (or so long ago that it may have changed)
    Gpu,            // the accelerated renderer draws on a graphics processor: use it
    CpuOpenGl,      // it is an OpenGL that draws on the CPU: the software renderer is faster
    NoAcceleration, // there is no accelerated renderer
    Broken,         // starting it crashed, hung or gave no answer
};
const char* GraphicsWord(Graphics g);

// The note of what an earlier start found, in the cache folder, for one video driver (x11,
// wayland, ...).
struct GraphicsNote {
    static constexpr const char* kFile = "graphics";
    static constexpr auto kLasts = std::chrono::hours(24 * 7);

    // Unknown when there is no note, it is over a week old, it is for another video driver, or it
    // is damaged (one log line naming the file unless `report` is false; it is then found out and
    // written again).
    static Graphics Read(const std::filesystem::path& dir, const std::string& videoDriver, bool report = true);
    // Unknown removes the note; an empty `dir` keeps nothing.
    static void Write(const std::filesystem::path& dir, const std::string& videoDriver, Graphics g, const std::string& renderer);
};

// The GL_RENDERER of an OpenGL renderer ("llvmpipe (LLVM 15.0.6, 256 bits)"); empty for others.
std::string OpenGlRendererName(SDL_Renderer* renderer);
// Whether an OpenGL renderer of that name draws on the CPU.
bool DrawsOnCpu(const std::string& glRenderer);

// Whether `devices` (/dev) holds a graphics device a driver can draw with: a DRM node
// (dri/card*, dri/renderD*) or NVIDIA's own (nvidia0, nvidiactl).
bool HasGraphicsDevice(const std::filesystem::path& devices);
// The child's side: starts the accelerated renderer in a hidden window, prints one line saying
// what draws ("graphics: gpu NAME", "graphics: cpu-opengl NAME" or "graphics: no-acceleration")
// and returns the exit status. On Linux without a graphics device it answers cpu-opengl at once,
// starting nothing, so the child stays small.
int RunGraphicsProbe();
// The answer from what the child printed and how it ended.
Graphics ProbeAnswer(const std::string& printed, bool exitedNormally, int exitStatus, std::string& renderer);

// Runs the probe command as a child process, watched by a thread of its own; the answer is
// noted and logged.
class GraphicsProbe {
public:
    GraphicsProbe(std::vector<std::string> command, std::filesystem::path noteDir, std::string videoDriver,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~GraphicsProbe(); // a probe still running is ended, nothing noted
    GraphicsProbe(const GraphicsProbe&) = delete;
    GraphicsProbe& operator=(const GraphicsProbe&) = delete;

    void Start();
    // Waits for the answer (noted by then); Unknown when it never started or was ended early.
    Graphics Wait();

private:
    void Watch();

    std::vector<std::string> command_;
    std::filesystem::path noteDir_;
    std::string videoDriver_;
    std::chrono::milliseconds timeout_;
    std::thread watcher_;
    std::atomic<bool> stop_{false};
    Graphics answer_ = Graphics::Unknown;
};

} // namespace cp::sdl
