// A drawn frame that does what the frames before it did asks the heap for nothing, on SDL's
// software renderer as a window without a graphics processor draws: a large item turning and
// growing (a new picture every frame), a small one spinning across the view, a stream of
// spinning particles that grow and fade (as many as it may have at once: a new most would add
// an item to the draw list), a button and a label. Every operator new and every
// block of SDL's allocator is counted, on the drawing thread and on the workers, so this binary
// holds only these tests.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"
#include "steady/support/HeapCount.h"
#include "support/TestRuntime.h"

namespace {
void* CountedMalloc(std::size_t n) {
    cp::test::CountHeapBlock();
    return std::malloc(n);
}
void* CountedCalloc(std::size_t n, std::size_t size) {
    cp::test::CountHeapBlock();
    return std::calloc(n, size);
}
void* CountedRealloc(void* p, std::size_t n) {
    cp::test::CountHeapBlock();
    return std::realloc(p, n);
}

// Before SDL allocates anything; no display or sound card needed.
const bool kCounting = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, std::free) == 0;
}();
} // namespace

namespace cp {
namespace {

constexpr const char* kBusyDrawnScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [ {"type": "Camera", "backgroundColor": [0.9, 0.95, 1, 1]} ]},
  {"name": "Big", "position": [-3, 0, 0], "scale": [2.5, 2.5, 1], "components": [
     {"type": "SpriteRenderer", "sprite": "Fixture/panel", "color": [1, 0.8, 0.8, 1]} ]},
  {"name": "Small", "position": [3, 2, 0], "scale": [0.4, 0.4, 1], "components": [
     {"type": "SpriteRenderer", "sprite": "Fixture/box", "sortingOrder": 3} ]},
  {"name": "Stream", "position": [2, -1, 0], "components": [
     {"type": "ParticleSystem", "sprite": "Fixture/box", "loop": true, "playOnAwake": true, "rate": 40, "burst": 5,
      "startLifetime": 0.8, "startSize": 0.3, "sizeJitter": 0.1, "spinSpeed": 200, "endSizeScale": 1.8, "fadeOut": FADE,
      "startColor": [1, 0.9, 0.3, ALPHA], "maxParticles": 24, "sortingOrder": 5} ]},
  {"name": "Canvas", "components": [ {"type": "Canvas"} ], "children": [
     {"name": "Go", "position": [6, -3.5], "components": [
        {"type": "Image", "sprite": "Fixture/box", "size": [1.5, 1.5]}, {"type": "Button"} ]},
     {"name": "Label", "position": [0, 4], "components": [
        {"type": "Text", "text": "A label longer than any short string buffer", "size": [8, 1]} ]} ]}
]})";

// The scene with its particles fading, or opaque all their lives.
std::string BusyScene(bool fading) {
    std::string scene = kBusyDrawnScene;
    auto put = [&](const std::string& name, const char* value) { scene.replace(scene.find(name), name.size(), value); };
    put("ALPHA", fading ? "0.9" : "1");
    put("FADE", fading ? "0.5" : "0");
    return scene;
}

struct DrawnScene : ::testing::Test {
    void Load(bool fading) {
        ASSERT_TRUE(kCounting);
        t.Scene(BusyScene(fading));
        StartTween(*t->Find("Big"), TweenSpec::Rotate(-360).Over(0.7f).Looping(LoopType::Loop));
        StartTween(*t->Find("Big"), TweenSpec::Scale({3.2f, 3.2f}).Over(0.45f).Looping(LoopType::PingPong));
        StartTween(*t->Find("Small"), TweenSpec::Rotate(360).Over(0.9f).Looping(LoopType::Loop));
        StartTween(*t->Find("Small"), TweenSpec::Move({-3, -2}).Over(1.3f).Looping(LoopType::PingPong));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            t.Frames(1);
            ASSERT_TRUE(drawn.Render(t.rt(), error)) << error;
        }
    }
    test::TestRuntime t;
    sdl::OffscreenRenderer drawn;
    std::string error;
};

struct BusyDrawnScene : DrawnScene, ::testing::WithParamInterface<bool> {
    void SetUp() override { Load(GetParam()); }
};
struct OpaqueDrawnScene : DrawnScene {
    void SetUp() override { Load(false); }
};

TEST_P(BusyDrawnScene, SteadyDrawnFramesAllocateNothing) {
    Frames(300); // rasters and texts made, every cycle gone round, the stream at its steady count
    const long long before = test::HeapBlocks();
    int pictures = 0, made = 0;
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        pictures += drawn.renderer()->stats().pictures;
        made += drawn.renderer()->stats().picturesMade;
    }
    EXPECT_EQ(test::HeapBlocks() - before, 0);
    // It was busy all along: many composed items a frame, new pictures in every frame.
    EXPECT_GT(pictures, 240 * 15);
    EXPECT_GT(made, 240 * 2);
}

// After hundreds of frames of pictures drawn into the memory of gone ones and straight from the
// compositor's scratch, the frame is exactly what a renderer that never drew before draws.
// (Fading particles are left out: a fresh renderer fades them from their opaque picture in its
// first frame, a kept one draws their own translucent one, a level or two apart.)
TEST_F(OpaqueDrawnScene, AKeptRendererDrawsWhatAFreshOneDraws) {
    Frames(200);
    sdl::OffscreenRenderer fresh;
    ASSERT_TRUE(fresh.Render(t.rt(), error)) << error;
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const SDL_Color a = drawn.Pixel(x, y), b = fresh.Pixel(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0);
}

// The game's main menu and its product choice drawn as a window without a graphics processor
// draws them, as the child who does nothing leaves them: after the first two seconds (and the
// pictures made aside handed over), the five seconds in which the title comes in, the Play
// button starts to swing and the choice's sparkles and snowflakes come and go ask the heap for
// nothing, as the scenes benchmark measures them. (The stages still make a picture's surface or
// run list at a size no gone picture left: see docs/PERFORMANCE.md.)
struct DrawnGameScene : ::testing::TestWithParam<int> {};

TEST_P(DrawnGameScene, AsksTheHeapForNothing) {
    ASSERT_TRUE(kCounting);
    test::TestRuntime t{std::filesystem::path(CHILLY_TEST_DIR) / ".." / "content", 60};
    ASSERT_TRUE(t->LoadSceneNow(GetParam()));
    sdl::OffscreenRenderer drawn;
    std::string error;
    t.Frames(1);
    ASSERT_TRUE(drawn.Render(t.rt(), error)) << error; // the first frame as a start draws it
    sdl::Renderer& renderer = *drawn.renderer();
    // The pictures made aside are handed over in the frame after they are ready, however busy
    // the machine is (the frames go on meanwhile, as a window's would).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 1; i < 120 || (!renderer.sceneAhead()->Ready() && std::chrono::steady_clock::now() < until); ++i) {
        t.Frames(1);
        renderer.Draw(t.rt());
        if (i >= 120) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 2; ++i) {
        t.Frames(1);
        renderer.Draw(t.rt());
    }
    const long long before = test::HeapBlocks();
    int pictures = 0;
    for (int i = 0; i < 300; ++i) {
        t.Frames(1);
        renderer.Draw(t.rt());
        pictures += renderer.stats().pictures;
    }
    EXPECT_EQ(test::HeapBlocks() - before, 0);
    EXPECT_EQ(t->sceneIndex(), GetParam());
    EXPECT_GT(pictures, 300) << "it was drawn";
}

INSTANTIATE_TEST_SUITE_P(MenuAndChoice, DrawnGameScene, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "MainMenu" : "Selection"; });

INSTANTIATE_TEST_SUITE_P(Particles, BusyDrawnScene, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Fading" : "Opaque"; });

} // namespace
} // namespace cp
