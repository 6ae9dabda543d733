// SDL_image, SDL_ttf and SDL_mixer opened on first use: what a missing library or function
// gives (one line naming it, the game going on without that feature), and that a later start
// opens none of them before its first frame.
#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/TextureCache.h"
#include "backend/sdl/SdlApp.h"
#include "backend/sdl/SdlAudioDevice.h"
#include "backend/sdl/SdlLibraries.h"
#include "game/GameComponents.h"
#include "tests/sdl/SdlTestSupport.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoSuchLibrary = "libchilly-no-such-library.so.0";

// Lines that contain `text` (and `also`, when given).
int LinesMentioning(const std::string& text, const std::string& also = "") {
    int n = 0;
    for (const auto& line : LogLines())
        n += line.text.find(text) != std::string::npos && line.text.find(also) != std::string::npos;
    return n;
}

// While alive, `which` opens a file that is not there; afterwards it opens the real one again.
struct WithoutLibrary {
    explicit WithoutLibrary(SdlLibrary which) : which(which) { ReopenLibraryForTests(which, kNoSuchLibrary); }
    ~WithoutLibrary() { ReopenLibraryForTests(which, nullptr); }
    SdlLibrary which;
};

TEST(OpenLibrary, FillsEveryFunctionOrNamesWhatIsMissing) {
    struct Case {
        const char* file;
        const char* function;
        bool opens;
        std::string why; // part of the reason given
    };
    const Case cases[] = {
        {kSoundLibName, "Mix_Playing", true, ""},
        {kNoSuchLibrary, "Mix_Playing", false, kNoSuchLibrary},
        {kSoundLibName, "Mix_NoSuchFunction", false, std::string(kSoundLibName) + " lacks Mix_NoSuchFunction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.function);
        void* playing = nullptr;
        void* volume = nullptr;
        const LibraryFunction functions[] = {{"Mix_Volume", &volume}, {c.function, &playing}};
        std::string why;
        EXPECT_EQ(OpenLibrary(c.file, functions, 2, why), c.opens);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (c.opens) { // the very functions this test links
            EXPECT_EQ(playing, reinterpret_cast<void*>(&Mix_Playing));
            EXPECT_EQ(volume, reinterpret_cast<void*>(&Mix_Volume));
        }
    }
}

// A red sprite on the left and black text in the middle, drawn without a disk cache, with each
// of the two libraries missing in turn: the other one's part is still drawn.
TEST(MissingLibrary, TheFrameIsDrawnWithoutWhatItWouldMake) {
    SetLogEcho(false);
    for (const SdlLibrary missing : {SdlLibrary::Image, SdlLibrary::Text}) {
        const bool noImage = missing == SdlLibrary::Image;
        const std::string title = noImage ? "SDL2_image" : "SDL2_ttf";
        SCOPED_TRACE(title + " missing");
        ClearLog();
        WithoutLibrary without(missing);
        auto rt = MakeScene(R"({ "name": "S", "position": [-6, 0, 0], "components": [ { "type": "SpriteRenderer",
              "sprite": "solid", "color": [1, 0, 0, 1] } ] },
            { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
              { "name": "Label", "components": [ { "type": "Text", "text": "Hello", "fontSize": 1, "size": [4, 1.5],
                "color": [0, 0, 0, 1] } ] } ] })");
        OffscreenRenderer off;
        std::string error;
        for (int frame = 0; frame < 2; ++frame) ASSERT_TRUE(off.Render(*rt, error)) << error;
        int x = 0, y = 0;
        WorldToPixel(*rt, {-6, 0}, x, y);
        EXPECT_TRUE(ColourNear(off.Pixel(x, y), noImage ? SDL_Color{255, 255, 255, 255} : SDL_Color{255, 0, 0, 255}));
        long ink = 0;
        for (int py = 0; py < off.height(); ++py)
            for (int px = 0; px < off.width(); ++px) ink += off.Pixel(px, py).r < 100;
        if (noImage) {
            EXPECT_GT(ink, 200) << "the text is drawn all the same";
        } else {
            EXPECT_EQ(ink, 0);
        }
        // One line, naming the library and the file tried, however many pictures or texts wanted it.
        EXPECT_EQ(LinesMentioning(title + " cannot be used", kNoSuchLibrary), 1);
        EXPECT_EQ(LinesMentioning(kNoSuchLibrary), 1);
        EXPECT_EQ(LinesMentioning("could not be drawn"), 0);
        const bool saved = off.SavePng(fs::temp_directory_path() / "chillypops-no-library.png", error);
        EXPECT_EQ(saved, !noImage);
        if (noImage) {
            EXPECT_NE(error.find("SDL2_image is not available"), std::string::npos) << error;
        }
    }
}

TEST(MissingLibrary, WithoutTheMixerTheGamePlaysSilently) {
    SetLogEcho(false);
    ClearLog();
    WithoutLibrary without(SdlLibrary::Sound);
    for (const bool aside : {false, true}) {
        SCOPED_TRACE(aside ? "opened aside" : "opened at once");
        SdlAudioDevice audio(GameContent() / "sounds", true);
        const int early = audio.Play("click", false, 1);
        EXPECT_GT(early, 0);
        if (aside) {
            audio.OpenAside();
            audio.WaitForOpen();
        } else {
            audio.Open();
        }
        EXPECT_FALSE(audio.opened());
        EXPECT_FALSE(audio.IsPlaying(early));
        const int later = audio.Play("music-loop", true, 1);
        EXPECT_GT(later, early);
        audio.SetVolume(later, 0.5f);
        audio.SetMuted(true);
        audio.Pause(true);
        audio.Stop(later);
    }
    EXPECT_EQ(LinesMentioning("SDL2_mixer cannot be used", kNoSuchLibrary), 1);
    EXPECT_EQ(LinesMentioning("without sound"), 1);
}

// Sound asked for while the mixer opens aside waits for it, then sounds.
TEST(SdlAudioDevice, OpenedAsideVoicesAskedForMeanwhileSound) {
    SdlAudioDevice audio(GameContent() / "sounds", true);
    audio.OpenAside();
    const int loop = audio.Play("mixer-loop", true, 1);
    EXPECT_TRUE(audio.IsPlaying(loop));
    audio.WaitForOpen();
    ASSERT_TRUE(audio.opened()) << "run with SDL_AUDIODRIVER=dummy";
    EXPECT_TRUE(audio.IsPlaying(loop));
    EXPECT_GE(Mix_Playing(-1), 1);
}

// As the game starts in a window (its first scene loaded and its pictures begun before the
// window opens): a first start fills the disk cache (by the time its scene's pictures have come,
// a few frames in: on one or two cores its first frame is drawn from soft ones, never kept); a
// later one draws its first frame without opening any of the three libraries, then opens the
// mixer aside and takes the window icon from the cache.
TEST(LaterStart, OpensNoLibraryBeforeItsFirstFrame) {
    SetLogEcho(false);
    static const bool registered = (RegisterPlatformComponents(), RegisterGameComponents(), true);
    (void)registered;
    const fs::path cache = fs::temp_directory_path() / ("chillypops-libs-start-" + cp::test::RunName());
    fs::remove_all(cache);
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "later start" : "first start");
        for (SdlLibrary lib : {SdlLibrary::Image, SdlLibrary::Text, SdlLibrary::Sound}) ReopenLibraryForTests(lib, nullptr);
        SdlAppOptions options;
        options.contentDir = GameContent();
        options.rasterCacheDir = cache;
        SdlApp app(options);
        RuntimeConfig config;
        config.contentDir = GameContent();
        Runtime rt(config);
        std::string error;
        app.Attach(rt);
        ASSERT_TRUE(rt.LoadSceneNow(0));
        app.PrepareFirstFrame(rt);
        ASSERT_TRUE(app.OpenWindow(error)) << error;
        ASSERT_TRUE(app.StartRenderer(&rt, error)) << error;
        EXPECT_GT(app.renderer()->textures().textureCount() + app.renderer()->softRasters(), 0u)
            << "the pictures begun before the window are handed over";
        rt.Frame(1.0 / 60, {});
        app.Render(rt);
        EXPECT_EQ(ImageLibOpened(), !later);
        EXPECT_EQ(TextLibOpened(), !later);
        EXPECT_FALSE(SoundLibOpened());
        if (!later) { // played on until the scene's pictures have come (and are kept)
            for (int frame = 0; frame < 1000 && app.renderer()->holdingSmallOnes(); ++frame) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                rt.Frame(1.0 / 60, {});
                app.Render(rt);
            }
            EXPECT_FALSE(app.renderer()->holdingSmallOnes());
        }
        app.AfterFirstFrame();
        app.audio()->WaitForOpen();
        EXPECT_TRUE(SoundLibOpened());
        EXPECT_TRUE(app.audio()->opened());
        EXPECT_EQ(ImageLibOpened(), !later) << "the window icon is kept in the cache";
    }
    fs::remove_all(cache);
}

} // namespace
} // namespace cp::sdl::test
