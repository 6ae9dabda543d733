#pragma once
// The game in a window: SDL video, events, sound and the frame loop. Game code never sees SDL;
// this is the only place that turns the outside world into input and a clock, and draws.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace cp {
class Runtime;
}

namespace cp::sdl {

class GraphicsProbe;
enum class Graphics;
class RasterDiskCache;
class Renderer;
class SceneAhead;
class SdlAudioDevice;
class SdlAppServices;
class SdlInput;
class FullscreenToggle;

struct SdlAppOptions {
    std::filesystem::path contentDir;  // holds sprites/, sounds/, ...
    int width = 1280, height = 723;    // window size in screen coordinates
    bool fitToScreen = false;          // shrunk (its shape kept) to fit the screen's usable area
    bool fullscreen = false;
    bool offscreen = false;            // SDL's off-screen video driver and software renderer
    std::string title = "Chilly Pops";
    std::filesystem::path iconFile;    // SVG or PNG; empty: the first of IconCandidates() found
    // Where rasterised sprites are kept between runs: unset means RasterCacheDir() of the app's cache folder (AppFolders.h),
    // an empty path means nowhere. The note of what draws fastest here (GraphicsProbe.h) is kept there too.
    std::optional<std::filesystem::path> rasterCacheDir;
    // What the M key does; unset: the sound device is muted or unmuted and nothing is kept.
    std::function<void(Runtime&)> toggleMute;
    // The command that checks the accelerated renderer in a child process once the first frame
    // is on screen (this program with --probe-graphics); empty: never checked, the software
    // renderer unless a note says otherwise.
    std::vector<std::string> probeCommand;
};

class SdlApp {
public:
    explicit SdlApp(SdlAppOptions options);
    ~SdlApp();
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    // Opens the window, renderer and sound. False, with `error` set, when no window can be made;
    // a missing sound device only means silence.
    bool Init(std::string& error);
    // Init in steps, so that the first scene can be loaded in between: the window, then the
    // renderer, which makes `firstScene`'s rasters and texts on other threads while it starts
    // (nullptr: none ahead). A start that loads its first scene before the window (after Attach)
    // calls PrepareFirstFrame then, so that those are made while the video system starts.
    void PrepareFirstFrame(Runtime& firstScene);
    bool OpenWindow(std::string& error);
    bool StartRenderer(Runtime* firstScene, std::string& error);

    std::shared_ptr<SdlAudioDevice> audio() const { return audio_; }
    std::shared_ptr<SdlAppServices> services() const { return services_; }
    // Gives the runtime this app's sound device and services, and the drawable size once the
    // window is open.
    void Attach(Runtime& rt);

    // Runs frames until the game or the player quits, sleeping between them to the display's
    // pace (FramePacer) and waiting while the app is in the background. `onSuspendOrQuit` (which
    // saves settings) is called when the app goes to the background, when the system ends it,
    // and on quit.
    int Run(Runtime& rt, std::function<void()> onSuspendOrQuit);

    // Run in parts, for a loop that is not ours (a browser's main loop calls Frame once per
    // display refresh): BeginFrames before the first, Frame for each, EndFrames after the last.
    void BeginFrames(Runtime& rt, std::function<void()> onSuspendOrQuit);
    enum class FrameOutcome {
        Presented,  // a frame was run, drawn and presented
        Background, // the app is in the background: nothing was run
        Quit,       // the game or the player quit: call EndFrames
    };
    // One frame of the window: its events, the runtime's frame (the scene change step at its
    // end), drawing and presenting. Never sleeps or waits for the display's pace.
    FrameOutcome Frame(Runtime& rt);
    void EndFrames(Runtime& rt);
    // Draws the runtime's current frame and presents it.
    void Render(Runtime& rt);
    // Draws the current frame and writes exactly what the window shows as a PNG.
    bool SaveScreenshot(Runtime& rt, const std::filesystem::path& png, std::string& error);

    // The window's size in pixels (larger than its size in screen coordinates on dense screens).
    void DrawableSize(int& w, int& h) const;
    void ToggleFullscreen();
    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    Renderer* renderer() const { return renderer_.get(); }

    // Once the first frame is on screen: the sound device opens aside and the long sounds may be
    // decoded, the window gets its icon, and the graphics are checked aside when no earlier
    // start found out what draws fastest here. Run calls it.
    void AfterFirstFrame();
    // Waits for that check (a start-up measurement that exits at once still leaves its note).
    void FinishGraphicsCheck();
    // Ends the process at once with `code`, once everything that must outlive it is on disk
    // (settings saved, raster cache files written whole): a graphics check still running is
    // ended, the log flushed, and nothing else waited for: not the sound device still starting
    // (its library, codecs and device checks can take a tenth of a second), not the pictures
    // still being made aside. The window goes with the process's connection to the display.
    [[noreturn]] void LeaveNow(int code);
    // Sleeps to `wake`, the next frame's deadline, or until a quit comes.
    static void WaitUntil(std::chrono::steady_clock::time_point wake);

    // Where the window icon is looked for under a content folder (installed, then source tree).
    static std::vector<std::filesystem::path> IconCandidates(const std::filesystem::path& contentDir);

private:
    std::filesystem::path CacheDir() const;
    // While the video system starts, the input method's table of compose sequences is left
    // unread (the game takes no typed text); put back as the player had it once it has started.
    void LeaveOutComposeTable();
    void PutBackComposeTable();
    void UpdateSizes(Runtime& rt);
    void SetIcon();
    void Draw(Runtime& rt); // does not present
    // Handles the window's events; false on quit.
    bool HandleEvents(Runtime& rt);

    // What the frames of one Run keep from one to the next.
    struct Loop {
        std::function<void()> save; // onSuspendOrQuit
        bool background = false;
        bool cursorShown = true;
        bool listSlow = false;
        uint64_t last = 0; // performance counter at the last frame
        int presented = 0;  // frames presented (a page starts its sound one frame after its first)
    };
    Loop loop_;

    SdlAppOptions options_;
    bool videoStarted_ = false;
    bool logStarted_ = false;
    bool composeLeftOut_ = false;
    std::optional<std::string> composeFileBefore_; // the player's XCOMPOSEFILE, if any
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    bool vsync_ = false;
    bool decodingReleased_ = false; // long sounds wait for the first frame
    std::unique_ptr<GraphicsProbe> probe_; // made when the graphics are to be checked
    std::optional<std::pair<std::string, Graphics>> note_; // the graphics note read before the window, for that video driver
    std::shared_ptr<SceneAhead> ahead_; // the first scene's pictures, until the renderer takes them
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<RasterDiskCache> disk_; // the renderer's; the window icon is kept there too
    std::unique_ptr<SdlInput> input_;
    std::shared_ptr<SdlAudioDevice> audio_;
    std::shared_ptr<SdlAppServices> services_;
    std::unique_ptr<FullscreenToggle> fullscreen_;
};

} // namespace cp::sdl
