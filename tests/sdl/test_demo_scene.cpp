// The demo scene (every kind of drawable) loads without a warning, draws each kind, and the
// window's screenshot is what the off-screen renderer draws.
#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <unistd.h>

#include "backend/sdl/GraphicsProbe.h"
#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "backend/sdl/SdlApp.h"
#include "platform/compat/Threads.h"
#include "platform/ParticleSystem.h"
#include "tests/sdl/SdlTestSupport.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

std::unique_ptr<Runtime> DemoAfter(double seconds, int w, int h) {
    static const bool registered = (RegisterPlatformComponents(), true);
    (void)registered;
    SetLogEcho(false);
    RuntimeConfig config;
    config.contentDir = GameContent();
    config.screenWidth = w;
    config.screenHeight = h;
    auto rt = std::make_unique<Runtime>(config);
    SceneReadResult read = ReadSceneFile(GameContent() / "demo" / "demo.json");
    EXPECT_TRUE(read.data) << read.error;
    if (read.data) rt->ReplaceScene(*read.data, 0);
    for (double t = 0; t < seconds; t += 1.0 / 60) rt->Frame(1.0 / 60, {});
    return rt;
}

std::filesystem::path ShotDir() {
    const char* dir = std::getenv("CHILLY_SCREENSHOT_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

TEST(DemoScene, LoadsWithoutWarningsAndDrawsEveryKind) {
    ClearLog();
    auto rt = DemoAfter(0.7, 1280, 723);
    for (const auto& line : LogLines()) EXPECT_EQ(line.level, LogLevel::Info) << line.text;
    const DrawList list = BuildDrawList(*rt);
    bool sliced = false, flipped = false, rotated = false, text = false, uiSprite = false;
    std::set<std::string> sprites;
    int particles = 0;
    for (const DrawItem& d : list.world) {
        sliced |= d.sliced;
        flipped |= d.flipX || d.flipY;
        rotated |= std::abs(d.world.m[1][0]) > 1e-3f;
        particles += d.sprite == "Demo/star" && d.size.x < 0.6f;
        sprites.insert(d.sprite);
        EXPECT_NE(d.info, nullptr) << d.sprite;
    }
    for (const DrawItem& d : list.ui) {
        text |= d.kind == DrawItem::Kind::Text;
        uiSprite |= d.kind == DrawItem::Kind::Sprite;
    }
    EXPECT_TRUE(sliced);
    EXPECT_TRUE(flipped);
    EXPECT_TRUE(rotated);
    EXPECT_TRUE(text);
    EXPECT_TRUE(uiSprite);
    EXPECT_GT(particles, 10);
    EXPECT_TRUE(sprites.count("Demo/block")) << "the animator swaps the ball's sprite half way";

    OffscreenRenderer off;
    std::string error;
    for (auto [w, h] : {std::pair{1280, 723}, std::pair{1000, 1000}}) {
        rt->SetScreenSize(w, h);
        const auto file = ShotDir() / ("demo-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        ASSERT_TRUE(off.SaveScreenshot(*rt, file, error)) << error;
        EXPECT_EQ(off.renderer()->stats().skipped, 0);
    }
}

// How many of the sampled pixels (one in 49) of the window's screenshot differ from the
// off-screen frame.
long DifferingPixels(SdlApp& app, Runtime& rt, OffscreenRenderer& off, const std::filesystem::path& file) {
    std::string error;
    int w = 0, h = 0;
    app.DrawableSize(w, h);
    rt.SetScreenSize(w, h);
    EXPECT_TRUE(app.SaveScreenshot(rt, file, error)) << error;
    EXPECT_TRUE(off.Render(rt, error)) << error;
    SDL_Surface* shot = IMG_Load(file.string().c_str());
    if (!shot) return -1;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(shot);
    EXPECT_EQ(rgba->w, w);
    EXPECT_EQ(rgba->h, h);
    long differing = 0;
    for (int y = 0; y < std::min(h, rgba->h); y += 7)
        for (int x = 0; x < std::min(w, rgba->w); x += 7) {
            SDL_Color a;
            SDL_GetRGBA(reinterpret_cast<Uint32*>(static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch)[x], rgba->format, &a.r, &a.g,
                        &a.b, &a.a);
            differing += !ColourNear(a, off.Pixel(x, y), 8);
        }
    SDL_FreeSurface(rgba);
    // The letterbox bars of a square window.
    if (w == h) {
        EXPECT_TRUE(ColourNear(off.Pixel(w / 2, 3), {0, 0, 0, 255}));
    }
    return differing;
}

// Off-screen, and as a window opens where there is a display (here SDL's off-screen driver,
// whose OpenGL draws on the CPU, so the window falls back on the software renderer), before and
// after the window changes size.
class WindowScreenshot : public ::testing::TestWithParam<bool> {};

SdlAppOptions SquareWindow(bool offscreen) {
    SdlAppOptions options;
    options.contentDir = GameContent();
    options.width = 1000;
    options.height = 1000;
    options.offscreen = offscreen;
    options.rasterCacheDir = std::filesystem::path(); // no folder of the user's touched
    return options;
}

TEST_P(WindowScreenshot, MatchesTheOffscreenFrameAtEverySize) {
    auto rt = DemoAfter(0.3, 1000, 1000);
    SdlApp app(SquareWindow(GetParam()));
    std::string error;
    ASSERT_TRUE(app.Init(error)) << error;
    const std::string tag = GetParam() ? "offscreen" : "window";
    OffscreenRenderer off;
    EXPECT_EQ(DifferingPixels(app, *rt, off, ShotDir() / ("demo-" + tag + ".png")), 0);
    // A new surface behind the window. The window keeps the rasters it made for the smaller size
    // where they are large enough, while the off-screen frame makes new ones: a few edges of
    // small sprites are resampled differently.
    SDL_SetWindowSize(app.window(), 1280, 723);
    SDL_PumpEvents();
    int w = 0, h = 0;
    app.DrawableSize(w, h);
    EXPECT_EQ(w, 1280);
    const long samples = ((1280 + 6) / 7) * ((723 + 6) / 7);
    EXPECT_LT(DifferingPixels(app, *rt, off, ShotDir() / ("demo-" + tag + "-resized.png")), samples / 100);
}

// The first frame's large pictures are made while the renderer starts, or (as the game starts)
// while the window opens, in the form the start expects, and the small ones on the next frames: a guess that turns out wrong (a note that
// says "graphics processor" where OpenGL draws on the CPU) still gives the same frame.
TEST(DemoScene, TheFirstFramesPicturesAreMadeWhileTheRendererStarts) {
    struct Case {
        const char* name;
        bool beforeTheWindow;
        Graphics noted;
    };
    for (const Case c : {Case{"while the renderer starts", false, Graphics::Unknown},
                         Case{"while the window opens", true, Graphics::Unknown},
                         Case{"while the window opens, guessing the other form", true, Graphics::Gpu}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("chillypops-ahead-" + cp::test::RunName());
        std::filesystem::remove_all(dir);
        GraphicsNote::Write(dir, "offscreen", c.noted, "");
        auto rt = DemoAfter(0.3, 1000, 1000);
        SdlAppOptions options = SquareWindow(false);
        options.rasterCacheDir = dir;
        SdlApp app(options);
        std::string error;
        app.Attach(*rt);
        if (c.beforeTheWindow) app.PrepareFirstFrame(*rt);
        ASSERT_TRUE(app.OpenWindow(error)) << error;
        if (!c.beforeTheWindow) app.Attach(*rt);
        ASSERT_TRUE(app.StartRenderer(rt.get(), error)) << error;
        // Without threads (the browser build) the rest is made in slices, one before each frame, as
        // a page's frame does.
        const auto ahead = app.renderer()->sceneAhead();
        if (!compat::kThreads) ahead->SetSliced(true);
        // Most of the demo's pieces are small on this window: the first frames show the large
        // ones, and the small ones all come while the next frames are drawn, as an off-screen
        // start (which makes everything first) draws them.
        EXPECT_TRUE(app.renderer()->holdingSmallOnes());
        int w = 0, h = 0;
        app.DrawableSize(w, h);
        rt->SetScreenSize(w, h);
        app.Render(*rt);
        const int firstSprites = app.renderer()->stats().sprites;
        EXPECT_GT(firstSprites, 0) << "the large pieces";
        EXPECT_GT(app.renderer()->stats().skipped, 3) << "no small piece made in the first frame";
        for (int frame = 0; frame < 1000 && app.renderer()->holdingSmallOnes(); ++frame) {
            if (!compat::kThreads) ahead->Step();
            app.Render(*rt);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(app.renderer()->holdingSmallOnes());
        EXPECT_GT(app.renderer()->stats().sprites, firstSprites + 3) << "the small ones drawn";
        EXPECT_GT(app.renderer()->textures().textureCount(), 3u) << "rasters made aside and handed over";
        OffscreenRenderer off;
        EXPECT_EQ(DifferingPixels(app, *rt, off, ShotDir() / "demo-ahead.png"), 0);
        std::filesystem::remove_all(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowScreenshot, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "offscreen" : "window"); });

} // namespace
} // namespace cp::sdl::test
