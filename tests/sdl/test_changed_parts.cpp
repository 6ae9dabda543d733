// A renderer drawing straight onto its surface keeps what the frame before left there and draws
// again only the parts that changed. Frame after frame, it must show exactly what a renderer
// that draws every pixel of every frame shows: the game's own scenes left running (twinkles,
// particles, tweens, objects coming and going) and a fixture that moves things under and over
// still ones.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "game/GameComponents.h"
#include "tests/sdl/SdlTestSupport.h"

namespace cp::sdl::test {
namespace {

struct Compared {
    int differing = 0;      // pixels (of every second row and column) that differ at the checks
    int partialFrames = 0;  // frames the renderer drew only in part
    int frames = 0;
};

// Draws every frame of `frames` with a renderer that keeps its surface and with one told before
// each frame that its surface was lost; compares the two every few frames.
Compared DrawBothWays(Runtime& rt, int frames, double dt, const std::function<void(int)>& step = {}) {
    OffscreenRenderer kept, whole;
    std::string error;
    Compared out;
    for (int i = 0; i < frames; ++i) {
        if (step) step(i);
        rt.Frame(dt, {});
        EXPECT_TRUE(kept.Render(rt, error)) << error;
        if (whole.renderer()) whole.renderer()->InvalidateTarget();
        EXPECT_TRUE(whole.Render(rt, error)) << error;
        EXPECT_TRUE(whole.renderer()->drewEverything());
        ++out.frames;
        if (!kept.renderer()->drewEverything()) ++out.partialFrames;
        if (i % 10 == 9 || i == frames - 1)
            for (int y = 0; y < kept.height(); y += 2)
                for (int x = 0; x < kept.width(); x += 2) {
                    const SDL_Color a = kept.Pixel(x, y), b = whole.Pixel(x, y);
                    out.differing += a.r != b.r || a.g != b.g || a.b != b.b;
                }
    }
    return out;
}

// A runtime of the game's own content in scene `index` (nullptr when it does not load).
std::unique_ptr<Runtime> GameScene(int index) {
    static const bool registered = (RegisterPlatformComponents(), RegisterGameComponents(), true);
    (void)registered;
    SetLogEcho(false);
    RuntimeConfig config;
    config.contentDir = GameContent();
    config.deterministicLoads = true;
    auto rt = std::make_unique<Runtime>(config);
    if (!rt->LoadSceneNow(index)) return nullptr;
    return rt;
}

class EveryScene : public ::testing::TestWithParam<int> {};

TEST_P(EveryScene, DrawnInPartsLooksLikeDrawnWhole) {
    auto rt = GameScene(GetParam());
    ASSERT_TRUE(rt);
    const Compared c = DrawBothWays(*rt, 75, 1.0 / 30);
    EXPECT_EQ(c.differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene, ::testing::Range(0, 9), [](const auto& info) { return "scene" + std::to_string(info.param); });

// The main menu keeps still apart from a few twinkles: most of its frames are drawn in part.
TEST(ChangedParts, AStillMenuIsDrawnInParts) {
    auto rt = GameScene(0);
    ASSERT_TRUE(rt);
    for (int i = 0; i < 90; ++i) rt->Frame(1.0 / 30, {}); // past the menu's opening tweens
    const Compared c = DrawBothWays(*rt, 60, 1.0 / 60);
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.partialFrames, c.frames / 2);
}

// Things moving under a still translucent cover and over a still picture, one going away and
// coming back, one sliding out of the view, a still frame after all of that.
TEST(ChangedParts, MovingHiddenAndCoveredItems) {
    auto rt = MakeScene(R"(
        { "name": "Back", "components": [ { "type": "SpriteRenderer", "sprite": "halves" } ], "scale": 3 },
        { "name": "Mover", "position": [-6, 0, 0], "components": [ { "type": "SpriteRenderer", "sprite": "solid", "color": [0, 0.5, 1, 1] } ] },
        { "name": "Blinker", "position": [3, 2, 0], "components": [ { "type": "SpriteRenderer", "sprite": "frame", "drawMode": "sliced", "size": [2, 1] } ] },
        { "name": "Leaver", "position": [6, -3, 0], "components": [ { "type": "SpriteRenderer", "sprite": "solid", "color": [1, 0, 0, 1] } ] },
        { "name": "Cover", "components": [ { "type": "SpriteRenderer", "sprite": "solid", "color": [0, 0, 0, 0.4] } ], "scale": [6, 3, 1] }
    )");
    const Compared c = DrawBothWays(*rt, 60, 1.0 / 60, [&](int i) {
        if (i < 50) rt->Find("Mover")->transform().SetLocalPosition({-6 + 0.25f * i, 0.05f * i, 0});
        rt->FindAny("Blinker")->SetActive(i % 14 < 7);
        if (i < 50) rt->Find("Leaver")->transform().SetLocalPosition({6 + 0.3f * i, -3, 0});
    });
    EXPECT_EQ(c.differing, 0);
    EXPECT_GT(c.partialFrames, 0);
}

} // namespace
} // namespace cp::sdl::test
