#include "backend/sdl/SdlApp.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "backend/sdl/AppFolders.h"
#include "backend/sdl/FramePacer.h"
#include "backend/sdl/GraphicsProbe.h"
#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "backend/sdl/SdlAppServices.h"
#include "backend/sdl/SdlAudioDevice.h"
#include "backend/sdl/WindowPlacement.h"
#include "backend/sdl/SdlInput.h"
#include "backend/sdl/SdlLibraries.h"
#include "backend/sdl/SdlLog.h"
#include "backend/sdl/TextCache.h"
#include "backend/sdl/TextureCache.h"
#include "backend/sdl/WorkerPool.h"
#include "platform/AppServices.h"
#include "platform/DrawList.h"
#include "platform/InputFile.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SpriteInfo.h"
#include "platform/compat/Threads.h"

namespace cp::sdl {
namespace {

constexpr double kMaxFrameSeconds = 0.1;   // a long stall does not jump the game ahead
constexpr int kIconPixels = 64;
constexpr int kMinWindowW = 320, kMinWindowH = 181;

// The window's icon: from the raster cache when an earlier start made it (so that no start
// needs SDL_image for it), else rasterised and kept there.
// `problem` says why a file there could not be read.
SDL_Surface* LoadIcon(const std::filesystem::path& file, RasterDiskCache* disk, std::string& problem) {
    const bool svg = file.extension() == ".svg";
    std::string s;
    if (!ReadInputFile(file, svg ? kMaxSvgBytes : kMaxPngBytes, s, problem)) return nullptr;
    if (!svg) {
        const ImageLibrary* image = ImageLib();
        SDL_RWops* rw = image ? SDL_RWFromConstMem(s.data(), static_cast<int>(s.size())) : nullptr;
        return rw ? image->LoadRw(rw, 1) : nullptr;
    }
    if (s.empty()) return nullptr;
    const uint64_t key = RasterDiskCache::Hash("window icon\n" + s);
    if (disk && disk->enabled())
        if (SDL_Surface* kept = disk->Load(key, kIconPixels, kIconPixels)) return kept;
    const ImageLibrary* image = ImageLib();
    SDL_RWops* rw = image ? SDL_RWFromConstMem(s.data(), static_cast<int>(s.size())) : nullptr;
    SDL_Surface* icon = rw ? image->LoadSizedSvg(rw, kIconPixels, kIconPixels) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (icon && icon->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(icon, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(icon);
        icon = argb;
    }
    if (icon && disk && disk->enabled()) disk->Store(key, icon);
    return icon;
}

// A first start on one or two cores makes the first frame's large pictures soft first (see
// SceneAhead::BeginFirst): with more cores they are made whole as soon. Composed pictures only.
bool SoftFirstHere(bool accelerated) { return compat::kThreads && !accelerated && WorkerPool::Shared().lanes() <= 2; }

} // namespace

SdlApp::SdlApp(SdlAppOptions options) : options_(std::move(options)), input_(std::make_unique<SdlInput>()) {
    audio_ = std::make_shared<SdlAudioDevice>(options_.contentDir / "sounds", true); // opened after the first frame
    audio_->HoldDecoding(true); // the music is decoded once the first frame is on screen
    services_ = std::make_shared<SdlAppServices>();
}

SdlApp::~SdlApp() {
    PutBackComposeTable(); // a window never opened
    ahead_.reset();
    probe_.reset(); // a check still running is ended: the next start checks again
    if (audio_) audio_->WaitForOpen(); // the audio system starts no later than the video one stops
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    // Only what this app started: the sound device may outlive it inside a runtime.
    if (logStarted_) StopSdlLog();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::vector<std::filesystem::path> SdlApp::IconCandidates(const std::filesystem::path& contentDir) {
    return {contentDir / "icon.svg", contentDir / ".." / "packaging" / "chillypops.svg"};
}

// The game takes no typed text (it never starts SDL's text input), yet the X input method SDL
// opens reads the locale's table of compose sequences, half a megabyte parsed a character at a
// time (and with a lock for each once any thread runs): a third of the wait for the video system
// on a machine like the one the start-up is measured on. XCOMPOSEFILE names an empty file while
// the video system starts (libX11 and libxkbcommon read it instead), and is put back at once, so
// that nothing started from here later (a browser for a link) inherits it. Set before the first
// thread starts: setting a new variable may move the environment other threads read.
void SdlApp::LeaveOutComposeTable() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    if (composeLeftOut_ || videoStarted_ || options_.offscreen) return;
    composeLeftOut_ = true;
    if (const char* before = std::getenv("XCOMPOSEFILE")) composeFileBefore_ = before;
    setenv("XCOMPOSEFILE", "/dev/null", 1);
#endif
}

void SdlApp::PutBackComposeTable() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    if (!std::exchange(composeLeftOut_, false)) return;
    if (composeFileBefore_) setenv("XCOMPOSEFILE", composeFileBefore_->c_str(), 1);
    else unsetenv("XCOMPOSEFILE");
#endif
}

std::filesystem::path SdlApp::CacheDir() const {
    return options_.rasterCacheDir ? *options_.rasterCacheDir : RasterCacheDir(FoldersFor(kAppIdentifier).cache);
}

void SdlApp::PrepareFirstFrame(Runtime& firstScene) {
    // A full screen's size is known only once the video system runs: StartRenderer does it then.
    if (window_ || ahead_ || options_.fullscreen) return;
    LeaveOutComposeTable(); // before the pictures' threads start
    if (!logStarted_) { // the first scene's lines reach the system log too
        UseSdlLog();
        logStarted_ = true;
    }
    const std::filesystem::path cacheDir = CacheDir();
    if (!disk_ && !cacheDir.empty()) disk_ = std::make_shared<RasterDiskCache>(cacheDir);
    // The form StartRenderer will most likely choose (it reads the note again only when another
    // video driver started).
#ifdef __ANDROID__
    const bool accelerated = true;
#else
    const char* hinted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string driver = hinted && *hinted ? hinted : std::getenv("DISPLAY") ? "x11" : "wayland";
    bool accelerated = !options_.offscreen && SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!options_.offscreen && !accelerated) {
        const Graphics noted = GraphicsNote::Read(cacheDir, driver, false);
        if (noted != Graphics::Unknown) note_.emplace(driver, noted); // StartRenderer reads it no more
        accelerated = noted == Graphics::Gpu;
    }
#endif
    firstScene.SetScreenSize(options_.width, options_.height); // as the window will be, on most screens
    firstScene.StartPendingComponents(); // what they show at the start is then in the frame
    ahead_ = std::make_shared<SceneAhead>(disk_);
    ahead_->BeginFirst(BuildSceneDrawList(firstScene), options_.height, !accelerated, !options_.offscreen, SoftFirstHere(accelerated));
}

bool SdlApp::Init(std::string& error) { return OpenWindow(error) && StartRenderer(nullptr, error); }

bool SdlApp::OpenWindow(std::string& error) {
    // Hints that must be in place before the window exists.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // A touch also makes a mouse event marked SDL_TOUCH_MOUSEID, which the input ignores; the
    // mouse makes no touch events, so each press counts once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (options_.offscreen) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        // Nothing is shown: the software renderer's frame stays in memory rather than going
        // through an OpenGL texture (which would load and start a GL driver for nothing).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }

    LeaveOutComposeTable();
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    PutBackComposeTable();
    if (started != 0) {
        error = std::string("the video system did not start: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    if (!logStarted_) {
        UseSdlLog();
        logStarted_ = true;
    }

#ifdef __EMSCRIPTEN__
    // A page draws in software into a canvas of the window's size, which the browser scales to
    // the screen's pixels: a canvas of the screen's own density would get the picture in a corner.
    const Uint32 flags = SDL_WINDOW_RESIZABLE;
#else
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    int w = options_.width, h = options_.height;
    if (options_.fitToScreen) FitToUsableArea(0, w, h);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kMinWindowW, kMinWindowH);
    if (options_.fullscreen) ToggleFullscreen(); // as F11 does: also where no window manager would
    return true;
}

bool SdlApp::StartRenderer(Runtime* firstScene, std::string& error) {
    if (!window_) {
        error = "no window";
        return false;
    }
    const std::filesystem::path cacheDir = CacheDir();
    // The software renderer unless an earlier start found a graphics processor (or the player
    // chose a renderer): finding out costs as much as the rest of a start, so it is done aside
    // once the first frame is on screen (AfterFirstFrame), and remembered (GraphicsProbe.h).
    const bool chosenByUser = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    const std::string videoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const Graphics noted = chosenByUser || options_.offscreen     ? Graphics::Unknown
                           : note_ && note_->first == videoDriver ? note_->second
                                                                  : GraphicsNote::Read(cacheDir, videoDriver);
#ifdef __ANDROID__
    const bool accelerated = true; // every device has a graphics processor
#else
    const bool accelerated = !options_.offscreen && (chosenByUser || noted == Graphics::Gpu);
#endif
    if (!options_.offscreen && !chosenByUser && noted == Graphics::Unknown && !options_.probeCommand.empty() && !cacheDir.empty())
        probe_ = std::make_unique<GraphicsProbe>(options_.probeCommand, cacheDir, videoDriver);
    if (!disk_ && !cacheDir.empty()) disk_ = std::make_shared<RasterDiskCache>(cacheDir);
    auto disk = disk_;
    if (firstScene) {
        UpdateSizes(*firstScene);
        if (!ahead_) { // not begun before the window opened
            int w = 0, h = 0;
            DrawableSize(w, h);
            firstScene->StartPendingComponents(); // what they show at the start is then in the frame
            ahead_ = std::make_shared<SceneAhead>(disk);
            ahead_->BeginFirst(BuildSceneDrawList(*firstScene), h, !accelerated, !options_.offscreen, SoftFirstHere(accelerated));
        }
    }
    if (accelerated) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!sdlRenderer_) {
            LogWarning(std::string("the accelerated renderer did not start (") + SDL_GetError() + "): drawing with the software renderer");
            if (!chosenByUser) GraphicsNote::Write(cacheDir, videoDriver, Graphics::NoAcceleration, "");
        } else if (const std::string gl = OpenGlRendererName(sdlRenderer_); !chosenByUser && DrawsOnCpu(gl)) {
            // Noted as a graphics processor once, but no longer (a driver removed, say).
            Log("the graphics driver (" + gl + ") draws on the CPU: drawing with the software renderer instead");
            GraphicsNote::Write(cacheDir, videoDriver, Graphics::CpuOpenGl, gl);
            SDL_DestroyRenderer(sdlRenderer_);
            sdlRenderer_ = nullptr;
        }
    } else if (noted != Graphics::Unknown) {
        Log(std::string("drawing with the software renderer (found at an earlier start: ") + GraphicsWord(noted) + ")");
    }
    if (!sdlRenderer_) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // the window's own surface, no GL behind it
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        error = std::string("no renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, nullptr, disk, ahead_);
    // In a window the first frame shows the large pieces; the small ones come on the next frames.
    if (ahead_ && !options_.offscreen) renderer_->DrawSmallOnesLater();
    if (ahead_) {
        ahead_->HandOver(); // the first frame's pictures
        ahead_.reset();     // the renderer's from now on
    }
    return true;
}

void SdlApp::SetIcon() {
    std::vector<std::filesystem::path> tries;
    if (!options_.iconFile.empty()) tries.push_back(options_.iconFile);
    for (const auto& p : IconCandidates(options_.contentDir)) tries.push_back(p);
    for (const auto& file : tries) {
        std::string problem;
        if (StateOf(file, problem) == PathState::Missing) continue;
        if (SDL_Surface* icon = problem.empty() ? LoadIcon(file, disk_.get(), problem) : nullptr) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
            return;
        }
        if (!problem.empty()) LogWarning("window icon " + file.string() + " " + problem);
    }
    LogWarning("no window icon found (looked for " + tries.front().string() + ")");
}

void SdlApp::DrawableSize(int& w, int& h) const {
    w = h = 0;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    else if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h); // before the renderer exists
}

void SdlApp::UpdateSizes(Runtime& rt) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    DrawableSize(dw, dh);
    input_->SetSizes(ww, wh, dw, dh);
    if (dw > 0 && dh > 0) rt.SetScreenSize(dw, dh);
}

void SdlApp::Attach(Runtime& rt) {
    if (audio_) rt.SetAudioDevice(audio_);
    if (services_) rt.SetAppServices(services_);
    if (window_) UpdateSizes(rt);
}

void SdlApp::ToggleFullscreen() {
    if (!fullscreen_) fullscreen_ = std::make_unique<FullscreenToggle>();
    fullscreen_->Toggle(window_);
}

int SdlApp::Run(Runtime& rt, std::function<void()> onSuspendOrQuit) {
    if (!window_) return 1;
    BeginFrames(rt, std::move(onSuspendOrQuit));
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    FramePacer pacer(FramePacer::PeriodOf(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0), vsync_);
    for (FrameOutcome outcome; (outcome = Frame(rt)) != FrameOutcome::Quit;) {
        if (outcome == FrameOutcome::Background) { // nothing drawn: wait for the app to come back
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        WaitUntil(pacer.Presented(FramePacer::Clock::now()));
    }
    EndFrames(rt);
    return 0;
}

// Sleeps to the next frame's deadline, woken early by a quit: the wait is SDL's for events
// (it sleeps on the display's connection, and a signal or an event sent from another thread
// wakes it) to the last whole millisecond, then a plain sleep for the rest. An event other than a
// quit that comes meanwhile leaves the rest to the plain sleep, so frames keep their pace.
void SdlApp::WaitUntil(std::chrono::steady_clock::time_point wake) {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(wake - steady_clock::now()) - milliseconds(1);
    if (left.count() > 0 && SDL_WaitEventTimeout(nullptr, static_cast<int>(left.count())) == 1 &&
        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
        return;
    if (wake > steady_clock::now()) std::this_thread::sleep_until(wake);
}

void SdlApp::BeginFrames(Runtime& rt, std::function<void()> onSuspendOrQuit) {
    loop_ = Loop{};
    loop_.save = std::move(onSuspendOrQuit);
    loop_.last = SDL_GetPerformanceCounter();
    // CHILLY_SLOW_FRAMES=1: a frame whose work (its step and drawing, not the wait for the
    // display) takes longer than one frame at 60 per second is listed on stderr.
    loop_.listSlow = std::getenv("CHILLY_SLOW_FRAMES") != nullptr;
    UpdateSizes(rt);
    // Scene changes read the next scene in the background and make its pictures aside while
    // this one plays on; the swap comes once they are there.
    if (renderer_) rt.SetScenePreparer(renderer_->sceneAhead());
}

void SdlApp::EndFrames(Runtime& rt) {
    rt.SetScenePreparer(nullptr);
    if (loop_.save) loop_.save();
}

bool SdlApp::HandleEvents(Runtime& rt) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return false;
        case SDL_APP_WILLENTERBACKGROUND:
            if (loop_.save) loop_.save();
            loop_.background = true;
            if (audio_) audio_->Pause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            loop_.background = false;
            if (audio_) audio_->Pause(false);
            loop_.last = SDL_GetPerformanceCounter();
            break;
        case SDL_WINDOWEVENT:
            // Uncovered, shown again or resized: what the window shows is drawn anew.
            if (renderer_ && e.window.event != SDL_WINDOWEVENT_MOVED && e.window.event != SDL_WINDOWEVENT_ENTER &&
                e.window.event != SDL_WINDOWEVENT_LEAVE && e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED &&
                e.window.event != SDL_WINDOWEVENT_FOCUS_LOST)
                renderer_->InvalidateTarget();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11 ||
                ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
                ToggleFullscreen();
            else if (e.key.keysym.sym == SDLK_m) {
                if (options_.toggleMute) options_.toggleMute(rt);
                else rt.audio().SetMuted(!rt.audio().muted());
            }
            break;
        default:
            break;
        }
        input_->Handle(e);
    }
    return true;
}

SdlApp::FrameOutcome SdlApp::Frame(Runtime& rt) {
    if (!HandleEvents(rt)) return FrameOutcome::Quit;
    if (loop_.background) return FrameOutcome::Background;

    UpdateSizes(rt);
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = std::min(static_cast<double>(now - loop_.last) / ticksPerSecond, kMaxFrameSeconds);
    loop_.last = now;
    rt.Frame(dt, input_->NextFrame()); // the scene change step comes at its end
    if (rt.app().quitRequested() || (services_ && services_->quitRequested())) return FrameOutcome::Quit;

    if (rt.input().cursorVisible() != loop_.cursorShown) {
        loop_.cursorShown = rt.input().cursorVisible();
        SDL_ShowCursor(loop_.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    }
    Render(rt);
    if (loop_.listSlow)
        if (const double ms = static_cast<double>(SDL_GetPerformanceCounter() - now) * 1000 / ticksPerSecond; ms > 1000.0 / 60)
            std::fprintf(stderr, "slow frame: scene %d at %.3f s: %.1f ms\n", rt.sceneIndex(), rt.time(), ms);
#ifdef __EMSCRIPTEN__
    // A page shows a frame only once its frame function has returned: the sound device (its
    // audio context) opens in the frame after the first, so that the first picture is not held
    // back by it.
    if (!decodingReleased_ && ++loop_.presented > 1) AfterFirstFrame();
#else
    if (!decodingReleased_) AfterFirstFrame();
#endif
    return FrameOutcome::Presented;
}

void SdlApp::AfterFirstFrame() {
    if (decodingReleased_) return;
    decodingReleased_ = true;
    if (audio_) {
        audio_->OpenAside(); // SDL_mixer and its codecs load on a thread of their own
        audio_->HoldDecoding(false);
    }
    if (window_) SetIcon();
    if (probe_) probe_->Start();
}

void SdlApp::FinishGraphicsCheck() {
    if (probe_) probe_->Wait();
}

void SdlApp::LeaveNow(int code) {
    probe_.reset(); // killed: the next start checks again
    std::fflush(nullptr);
    std::_Exit(code);
}

void SdlApp::Draw(Runtime& rt) {
    // The software renderer draws into the window's surface, which is made anew when the
    // window's size changes: the pictures are blitted straight onto the current one.
    if (renderer_->software()) renderer_->SetSoftwareTarget(SDL_GetWindowSurface(window_));
    renderer_->Draw(rt);
}

void SdlApp::Render(Runtime& rt) {
    if (!renderer_) return;
    Draw(rt);
    if (renderer_->drewEverything()) {
        SDL_RenderPresent(sdlRenderer_);
        return;
    }
    // Drawn straight onto the window's surface, and only in part: only those parts are shown.
    SDL_RenderFlush(sdlRenderer_);
    const std::vector<SDL_Rect>& changed = renderer_->changedRects();
    if (!changed.empty() && SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size())) != 0)
        renderer_->InvalidateTarget();
}

bool SdlApp::SaveScreenshot(Runtime& rt, const std::filesystem::path& png, std::string& error) {
    if (!renderer_) {
        error = "no window";
        return false;
    }
    UpdateSizes(rt);
    Draw(rt);
    int w = 0, h = 0;
    DrawableSize(w, h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot && SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
    if (!ok) error = std::string("could not read the window's pixels: ") + SDL_GetError();
    if (ok) {
        ok = SavePngFile(shot, png, error);
    }
    if (shot) SDL_FreeSurface(shot);
    SDL_RenderPresent(sdlRenderer_);
    return ok;
}

} // namespace cp::sdl
