// chillypops: play in a window, run a walkthrough headless, or take a screenshot off-screen.
#include "app/App.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include <unistd.h>

#include "app/Options.h"
#include "backend/headless/Monkey.h"
#include "backend/headless/Walkthrough.h"
#include "backend/sdl/AppFolders.h"
#include "backend/sdl/GraphicsProbe.h"
#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "backend/sdl/SdlApp.h"
#include "backend/sdl/SdlAppServices.h"
#include "backend/sdl/SdlAudioDevice.h"
#include "backend/sdl/SoundRecording.h"
#include "backend/sdl/SdlLocales.h"
#include "backend/sdl/TextSetter.h"
#include "game/GameComponents.h"
#include "platform/Ads.h"
#include "game/flow/GameManager.h"
#include "game/presentation/sound/SoundSwitch.h"
#include "platform/AppServices.h"
#include "platform/Language.h"
#include "platform/Log.h"
#include "platform/InputFile.h"
#include "platform/PlatformComponents.h"
#include "platform/compat/KeepFiles.h"
#include "platform/compat/Threads.h"

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#endif
#include "platform/Runtime.h"
#include "platform/SceneLoader.h"
#include "platform/Settings.h"
#include "platform/Random.h"

namespace fs = std::filesystem;
using namespace cp;

namespace {

fs::path FindContent(const Options& o, const char* argv0) {
    if (!o.contentDir.empty()) return o.contentDir;
    if (const char* env = std::getenv("CHILLY_CONTENT")) return env;
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = exe.parent_path().parent_path() / "share" / "chillypops" / "content";
        if (Exists(installed / "scenes")) return installed;
    }
    if (Exists(fs::path(CHILLY_SOURCE_CONTENT) / "scenes")) return CHILLY_SOURCE_CONTENT;
    return CHILLY_INSTALLED_CONTENT;
}

bool StartScene(Runtime& rt, const Options& o) {
    if (!o.sceneFile.empty()) {
        // As given, or inside the content folder (demo/ads-panel.json).
        fs::path file = o.sceneFile;
        std::string problem;
        if (StateOf(file, problem) == PathState::Missing && file.is_relative() && Exists(rt.contentDir() / file)) file = rt.contentDir() / file;
        auto r = ReadSceneFile(file);
        if (!r.data) { LogError(r.error); return false; }
        return rt.ReplaceScene(*r.data, -1);
    }
    return rt.LoadSceneNow(o.scene);
}

// Runs the script on a game made by `start`; at each `restart` line that game ends (its settings
// saved, as at a quit) and a new one is started, as the program would start again.
int Headless(const Options& o, const std::function<std::unique_ptr<Runtime>()>& start) {
    std::unique_ptr<sdl::OffscreenRenderer> offscreen;
    std::unique_ptr<sdl::SoundRecording> recording;
    int steps = 0, afterLine = 0;
    double seconds = 0;
    for (;;) {
        std::unique_ptr<Runtime> rt = start();
        if (!rt) return 1;
        if (!o.recordSound.empty()) {
            if (!recording) recording = std::make_unique<sdl::SoundRecording>(rt->contentDir() / "sounds", o.recordSound);
            rt->SetAudioDevice(recording->device());
        }
        Walkthrough walk(*rt, o.fps, [&](Runtime& r, const fs::path& file, std::string& error) {
            if (!offscreen) offscreen = std::make_unique<sdl::OffscreenRenderer>();
            return offscreen->SaveScreenshot(r, file, error);
        });
        if (recording) walk.SetAfterFrame([&, before = seconds](Runtime& r) { recording->Pace(before + r.time()); });
        walk.AllowRestart();
        bool ok = walk.RunFile(o.script, afterLine);
        rt->settings().Save();
        steps += walk.stepsRun();
        seconds += rt->time();
        if (!ok) {
            std::fprintf(stderr, "walkthrough FAILED at %s\n", walk.failure().c_str());
            return 1;
        }
        if (walk.restartAfter() == 0) {
            if (recording) recording->Pace(seconds + 1.0); // the last clips sound out
            break;
        }
        afterLine = walk.restartAfter();
        offscreen.reset();
        rt.reset();
        ClearLog(); // a new start writes a new log
        Log("walkthrough: the game starts again (line " + std::to_string(afterLine) + ")");
    }
    std::printf("walkthrough %s: %d steps passed in %.2f game seconds\n", o.script.string().c_str(), steps, seconds);
    return 0;
}

// The language of texts and voices: --lang, else the grown-ups' choice, else (in a window) the
// system's first supported language, else English.
void ChooseLanguage(Runtime& rt, const Options& o, bool fromSystem) {
    std::string code = o.lang;
    if (code.empty() && rt.settings().HasKey(lang::kSettingKey)) {
        const int id = rt.settings().GetInt(lang::kSettingKey);
        if (const lang::Language* l = lang::ById(id)) code = l->code;
        else LogWarning("setting \"" + std::string(lang::kSettingKey) + "\" is " + std::to_string(id) + ", which names no language; it is not used");
    }
    if (code.empty() && fromSystem) code = lang::Match(lang::SystemPreferred()).code;
    lang::Use(code.empty() ? lang::English().code : code, rt.contentDir());
}

int Screenshot(Runtime& rt, const Options& o) {
    Walkthrough walk(rt, o.fps);
    // The added half rounds to the nearest frame instead of cutting off: 0.29 s at 100 fps
    // multiplies to just under 29 and still plays 29 frames.
    walk.Frames(static_cast<int>(o.screenshotAt * o.fps + 0.5));
    sdl::OffscreenRenderer offscreen;
    std::string error;
    if (!offscreen.SaveScreenshot(rt, o.screenshot, error)) {
        std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
        return 1;
    }
    std::printf("saved %s\n", o.screenshot.string().c_str());
    return 0;
}

// Random input over every scene; a fresh game again whenever the monkey makes it quit.
int PlayMonkey(const RuntimeConfig& base, const Options& o) {
    RuntimeConfig cfg = base;
    fs::path ownData;
    if (o.dataDir.empty()) { // never the player's own settings
        std::error_code ec;
        fs::path temp = fs::temp_directory_path(ec); // TMPDIR, when it names a folder
        if (ec) temp = "/tmp";
        ownData = temp / ("chillypops-monkey-" + std::to_string(::getpid()));
        cfg.settingsFile = ownData / "settings.json";
    }
    cfg.seed = static_cast<uint32_t>(*o.monkey);
    std::unique_ptr<sdl::OffscreenRenderer> offscreen;
    MonkeyOptions mo;
    mo.seed = *o.monkey;
    mo.events = o.monkeyEvents;
    mo.drawEvery = o.monkeyDrawEvery;
    mo.trace = o.monkeyTrace;
    SetLogEcho(o.monkeyTrace);
    Monkey monkey(
        mo,
        [&]() -> std::unique_ptr<Runtime> {
            auto rt = std::make_unique<Runtime>(cfg);
            if (o.online) rt->app().SetOnline(*o.online);
            if (o.product) GameManager::Instance().IceCreams = o.product;
            ChooseLanguage(*rt, o, false);
            sound::ApplyStoredMute(*rt);
            if (!StartScene(*rt, o)) return nullptr;
            return rt;
        },
        [](Runtime&, std::mt19937_64& random) { GameManager::Instance().IceCreams = Chance(random, 0.5) ? 1 : 2; },
        [&](Runtime& rt) {
            if (!offscreen) offscreen = std::make_unique<sdl::OffscreenRenderer>();
            std::string error;
            if (!offscreen->Render(rt, error)) LogError("monkey: drawing failed: " + error);
        });
    const bool ok = monkey.Run();
    std::printf("%s\n", monkey.Summary().c_str());
    if (!ownData.empty()) {
        std::error_code ec;
        fs::remove_all(ownData, ec);
    }
    return ok ? 0 : 1;
}

// Where the game finds its content and keeps its settings, from the command line.
RuntimeConfig ConfigFor(const Options& o, const char* argv0) {
    RuntimeConfig cfg;
    cfg.contentDir = FindContent(o, argv0);
    if (!o.dataDir.empty()) {
        cfg.settingsFile = o.dataDir / "settings.json";
    } else {
        const fs::path data = sdl::FoldersFor(kAppIdentifier).data;
        cfg.settingsFile = data.empty() ? sdl::LegacyDataDir() / "settings.json" : sdl::SettingsFileIn(data, sdl::LegacyDataDir());
    }
    cfg.seed = o.seed;
    cfg.screenWidth = o.width;
    cfg.screenHeight = o.height;
    return cfg;
}

// What the command line sets on a new game before its first scene.
void Prepare(Runtime& rt, const Options& o, bool offscreen) {
    if (o.online) rt.app().SetOnline(*o.online);
    if (auto* local = dynamic_cast<LocalAdsSdk*>(&rt.ads())) {
        LocalAdsMode mode = offscreen ? LocalAdsMode::None : LocalAdsMode::Fill;
        if (!o.ads.empty()) ParseLocalAdsMode(o.ads, mode);
        local->SetMode(mode);
    }
    if (o.product) GameManager::Instance().IceCreams = o.product;
    if (!o.links.empty())
        rt.app().SetLinks(o.links == "web" ? AppServices::Links::Web : o.links == "none" ? AppServices::Links::None : AppServices::Links::All);
    ChooseLanguage(rt, o, !offscreen);
    sound::ApplyStoredMute(rt); // a window's sound device takes it over (Runtime::SetAudioDevice)
}

#ifdef __EMSCRIPTEN__
// The page's frames: the browser calls Frame once per display refresh (no loop of ours may hold
// its main thread). The next scene's pictures are made a slice at a time, in every frame.
struct PageLoop {
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<sdl::SdlApp> app;
    bool firstShown = false;
};
constexpr double kPageSliceSeconds = 0.006;

// Once the first frame is on the page: the pictures made for it go to the browser's store (a
// later visit reads them rather than making them again), and the page does what waited for it.
void FirstFrameInPage() {
    compat::KeepWrittenFiles();
    EM_ASM({
        if (typeof Module.chillyFirstFrame === "function") Module.chillyFirstFrame();
    });
}

void PageFrame(void* arg) {
    auto* loop = static_cast<PageLoop*>(arg);
    // One slice a frame: while a scene change waits for its pictures, its own step (in the
    // runtime's frame) makes them.
    if (auto* renderer = loop->app->renderer())
        if (auto ahead = renderer->sceneAhead(); ahead && !loop->rt->sceneSwapWaiting()) ahead->Step();
    const sdl::SdlApp::FrameOutcome outcome = loop->app->Frame(*loop->rt);
    if (outcome == sdl::SdlApp::FrameOutcome::Presented && !loop->firstShown) {
        loop->firstShown = true;
        FirstFrameInPage();
    }
    if (outcome != sdl::SdlApp::FrameOutcome::Quit) return;
    // The game ended (the exit box's Yes): settings saved and kept, sound and window closed, and
    // the page shows its own end (page.js), from which the game starts again.
    emscripten_cancel_main_loop();
    loop->app->EndFrames(*loop->rt);
    delete loop;
    EM_ASM({
        if (typeof Module.chillyEnded === "function") Module.chillyEnded();
    });
}

int RunInPage(std::unique_ptr<Runtime> rt, std::unique_ptr<sdl::SdlApp> app) {
    if (auto* renderer = app->renderer())
        if (auto ahead = renderer->sceneAhead()) ahead->SetSliced(true, kPageSliceSeconds);
    auto* loop = new PageLoop{std::move(rt), std::move(app)};
    Runtime* r = loop->rt.get();
    loop->app->BeginFrames(*r, [r] { r->settings().Save(); });
    // main returns; the runtime stays (EXIT_RUNTIME=0) and the browser calls the frames.
    emscripten_set_main_loop_arg(&PageFrame, loop, 0, 0);
    return 0;
}

#endif

#ifdef __EMSCRIPTEN__
// A start whose language's letters the page is still fetching (lang::Waiting): the first frame's
// words wait for them, and chilly_fonts_in goes on with it.
struct WaitingStart {
    std::unique_ptr<Runtime> rt;
    Options o;
    RuntimeConfig cfg;
    std::string argv0;
};
WaitingStart* gWaitingStart = nullptr;
#endif

int PlayInWindow(std::unique_ptr<Runtime> rtOwner, const Options& o, const RuntimeConfig& cfg, const char* argv0) {
#ifdef __EMSCRIPTEN__
    if (!lang::Waiting().empty()) {
        gWaitingStart = new WaitingStart{std::move(rtOwner), o, cfg, argv0};
        return 0;
    }
#endif
    Runtime& rt = *rtOwner; // a page's frames outlive this function
    sdl::SdlAppOptions so;
    so.contentDir = cfg.contentDir;
    so.width = o.width;
    so.height = o.height;
    so.fullscreen = o.fullscreen;
    so.fitToScreen = !o.windowGiven;
    so.toggleMute = [](Runtime& r) { sound::ToggleMute(r); };
#ifndef __EMSCRIPTEN__ // a page has no child processes (nor a choice of renderers to check)
    {
        std::error_code ec;
        const fs::path self = fs::canonical("/proc/self/exe", ec);
        so.probeCommand = {ec ? std::string(argv0) : self.string(), "--probe-graphics"};
    }
#endif
    auto appOwner = std::make_unique<sdl::SdlApp>(so);
    sdl::SdlApp& app = *appOwner;
    // The first scene is loaded and its pictures begun before the window opens: the video
    // system takes tens of milliseconds to start, and they are made meanwhile.
    app.Attach(rt);
    if (o.online) rt.app().SetOnline(*o.online);
    if (!StartScene(rt, o)) return 1;
    app.PrepareFirstFrame(rt);
    std::string error;
    if (!app.OpenWindow(error)) {
        std::fprintf(stderr, "chillypops: %s\n", error.c_str());
        return 1;
    }
    if (!app.StartRenderer(&rt, error)) { // the scene's pictures are handed to the renderer
        std::fprintf(stderr, "chillypops: %s\n", error.c_str());
        return 1;
    }
    if (o.firstFrameOnly) { // start-up measurement: one frame presented, then out
        rt.Frame(1.0 / 60, {});
        app.Render(rt);
        std::puts("first frame presented");
        std::fflush(stdout);
#ifdef __EMSCRIPTEN__
        FirstFrameInPage();
#endif
        app.AfterFirstFrame();
        app.FinishGraphicsCheck(); // as if the game had played on: later starts find its note
        app.LeaveNow(0);
    }
#ifdef __EMSCRIPTEN__
    return RunInPage(std::move(rtOwner), std::move(appOwner));
#else
    rt.settings().WriteInBackground(); // no frame waits for the disk; Save waits for the writes
    const int code = app.Run(rt, [&] { rt.settings().Save(); }); // saved before it returns
    app.LeaveNow(code); // a quit ends at once, whatever the sound device is doing
#endif
}

} // namespace

#ifdef __EMSCRIPTEN__
// A language's recorded voices came into the page (page.js): they are said from now on.
extern "C" EMSCRIPTEN_KEEPALIVE void chilly_voices_in() { lang::ForgetVoiceClips(); }

// A language's font came into the page, or cannot be had (page.js): the texts are set with it
// from now on, and a start that waited for it goes on (in that language, or in the one before).
extern "C" EMSCRIPTEN_KEEPALIVE void chilly_fonts_in() {
    sdl::TextSetter::FontFilesChanged();
    lang::LettersIn();
    if (!gWaitingStart || !lang::Waiting().empty()) return;
    std::unique_ptr<WaitingStart> start(gWaitingStart);
    gWaitingStart = nullptr;
    PlayInWindow(std::move(start->rt), start->o, start->cfg, start->argv0.c_str());
}

// The page's back gesture (page.js): the back key, as a phone's.
extern "C" EMSCRIPTEN_KEEPALIVE void chilly_back_key() {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_AC_BACK;
        e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        SDL_PushEvent(&e);
    }
}
#endif

int cp::RunApp(int argc, char** argv, const std::function<void()>& registerMore) {
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "chillypops: %s\n", error.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(Usage(), stdout);
        return 0;
    }
    if (o.probeGraphics) return sdl::RunGraphicsProbe();
    if (o.debugLog) SetDebugLog(true);
    lang::SetSystemLocales(&sdl::PreferredLocales);
    RegisterPlatformComponents();
    RegisterGameComponents();
    if (registerMore) registerMore();

    RuntimeConfig cfg = ConfigFor(o, argv[0]);
    const bool offscreen = o.headless || !o.screenshot.empty() || o.monkey;
    // Without threads (a page) a scene file is read in the frame that asks for it: the same as
    // reading it aside and waiting, with no thread to wait for.
    cfg.deterministicLoads = offscreen || !compat::kThreads;
    if (o.monkey) return PlayMonkey(cfg, o);
    if (o.headless) {
        return Headless(o, [&]() -> std::unique_ptr<Runtime> {
            auto rt = std::make_unique<Runtime>(cfg);
            Prepare(*rt, o, offscreen);
            if (!StartScene(*rt, o)) return nullptr;
            return rt;
        });
    }
    auto rt = std::make_unique<Runtime>(cfg);
    Prepare(*rt, o, offscreen);
    if (offscreen) {
        if (!StartScene(*rt, o)) return 1;
        return Screenshot(*rt, o);
    }
    return PlayInWindow(std::move(rt), o, cfg, argv[0]);
}
