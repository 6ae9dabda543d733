// The next scene's rasters and texts are made on the worker pool while the running scene is
// drawn, so that the new scene's first frame (and a hidden object shown later) makes none; a swap
// that comes before they are all made still draws the scene whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "SdlTestSupport.h"
#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "platform/DrawList.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

namespace fs = std::filesystem;

// Two scenes over the fixture sprites: the menu, and a stage with a hidden part and a label.
class SceneAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = (RegisterPlatformComponents(), true);
        (void)registered;
        SetLogEcho(false);
        content = fs::temp_directory_path() / ("chillypops-ahead-" + cp::test::RunName());
        fs::remove_all(content);
        fs::create_directories(content / "scenes");
        fs::copy(FixtureContent() / "sprites", content / "sprites", fs::copy_options::recursive);
        const std::string camera = R"({ "name": "Main Camera", "position": [0, 0, -10],
            "components": [ { "type": "Camera", "backgroundColor": [1, 1, 1, 1] } ] })";
        std::ofstream(content / "scenes" / "0-menu.json") << R"({ "objects": [ )" << camera << R"(,
            { "name": "Solid", "components": [ { "type": "SpriteRenderer", "sprite": "solid", "color": [0, 0.5, 1, 1] } ] } ] })";
        std::ofstream(content / "scenes" / "1-stage.json") << R"({ "objects": [ )" << camera << R"(,
            { "name": "Halves", "scale": 3, "components": [ { "type": "SpriteRenderer", "sprite": "halves" } ] },
            { "name": "Lid", "active": false, "position": [-4, 2, 0],
              "components": [ { "type": "SpriteRenderer", "sprite": "frame", "drawMode": "sliced", "size": [3, 1.5] } ] },
            { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
              { "name": "Label", "position": [0, -3], "components": [ { "type": "Text", "text": "Well done", "size": [6, 1.2] } ] } ] } ] })";
        RuntimeConfig config;
        config.contentDir = content;
        config.deterministicLoads = true;
        rt = std::make_unique<Runtime>(config);
        ASSERT_TRUE(rt->LoadSceneNow(0));
        rt->StartPendingComponents();
        std::string error;
        ASSERT_TRUE(off.Render(*rt, error)) << error; // the start's first frame
        rt->SetScenePreparer(off.renderer()->sceneAhead());
    }
    void TearDown() override {
        rt.reset();
        fs::remove_all(content);
    }
    void Frame(double dt = 1.0 / 60) {
        rt->Frame(dt, {});
        off.renderer()->Draw(*rt);
    }
    // Whether the frame drawn now looks exactly as a renderer that never drew before draws it.
    int PixelsUnlikeAFreshRenderer() {
        OffscreenRenderer fresh;
        std::string error;
        EXPECT_TRUE(fresh.Render(*rt, error)) << error;
        int differing = 0;
        for (int y = 0; y < off.height(); ++y)
            for (int x = 0; x < off.width(); ++x) {
                const SDL_Color a = off.Pixel(x, y), b = fresh.Pixel(x, y);
                differing += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        return differing;
    }

    fs::path content;
    std::unique_ptr<Runtime> rt;
    OffscreenRenderer off;
};

TEST_F(SceneAheadTest, TheNewScenesFirstFrameAndItsHiddenPartsMakeNoPicture) {
    Renderer& r = *off.renderer();
    Frame(); // the menu plays a frame (the rest of what it may show is made aside)
    rt->LoadScene(1);
    // The stage is read, and its pictures set out on the pool; a pool that has them all made
    // before this frame ends swaps at its end already.
    Frame();
    EXPECT_GE(r.sceneAhead()->rastersAsked(), 2u); // the halves and the hidden frame
    EXPECT_EQ(r.sceneAhead()->textsAsked(), 1u);
    if (rt->sceneIndex() == 0) {
        for (int i = 0; i < 10000 && !r.sceneAhead()->Ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(r.sceneAhead()->Ready());
        rt->Frame(1.0 / 60, {});
    }
    ASSERT_EQ(rt->sceneIndex(), 1) << "ready: swapped at the frame's end";

    const uint64_t rasters = r.textures().made(), texts = r.texts().made();
    off.renderer()->Draw(*rt);
    EXPECT_EQ(r.textures().made(), rasters) << "the first frame only draws";
    EXPECT_EQ(r.texts().made(), texts);
    EXPECT_GE(r.stats().sprites, 1);
    EXPECT_EQ(r.stats().texts, 1);
    EXPECT_EQ(PixelsUnlikeAFreshRenderer(), 0);

    rt->FindAny("Lid")->SetActive(true);
    Frame();
    EXPECT_EQ(r.textures().made(), rasters) << "a hidden part shown later was made with the scene";
    EXPECT_EQ(PixelsUnlikeAFreshRenderer(), 0);
}

TEST_F(SceneAheadTest, WithoutWorkersTheSceneIsMadeInSlicesWhileTheRunningOneDraws) {
    Renderer& r = *off.renderer();
    r.sceneAhead()->SetSliced(true, 0); // one raster or text a frame
    Frame();
    rt->LoadScene(1);
    int frames = 0;
    for (; frames < 60; ++frames) {
        rt->Frame(1.0 / 60, {});
        if (rt->sceneIndex() == 1) break;
        off.renderer()->Draw(*rt);
    }
    ASSERT_EQ(rt->sceneIndex(), 1);
    const std::size_t pieces = r.sceneAhead()->rastersAsked() + r.sceneAhead()->textsAsked();
    EXPECT_GE(pieces, 3u);
    EXPECT_EQ(frames + 1, static_cast<int>(pieces)) << "a piece a frame, the swap in the frame of the last";
    const uint64_t rasters = r.textures().made(), texts = r.texts().made();
    off.renderer()->Draw(*rt);
    EXPECT_EQ(r.textures().made(), rasters) << "the first frame only draws";
    EXPECT_EQ(r.texts().made(), texts);
    EXPECT_EQ(PixelsUnlikeAFreshRenderer(), 0);
}

// A picture as large as the screen takes longer than a frame to make in one go: sliced, it is
// made a band of rows per slice, and drawn exactly as one made whole.
TEST_F(SceneAheadTest, WithoutWorkersALargePictureIsMadeABandOfRowsAtATime) {
    std::ofstream(content / "scenes" / "2-backdrop.json") << R"({ "objects": [
        { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
        { "name": "Backdrop", "scale": 9, "components": [ { "type": "SpriteRenderer", "sprite": "halves" } ] } ] })";
    Renderer& r = *off.renderer();
    r.sceneAhead()->SetSliced(true, 0); // one piece a frame
    Frame();
    rt->LoadScene(2);
    int frames = 0;
    for (; frames < 120 && rt->sceneIndex() != 2; ++frames) Frame();
    ASSERT_EQ(rt->sceneIndex(), 2);
    EXPECT_EQ(r.sceneAhead()->rastersAsked(), 1u);
    EXPECT_GE(frames, off.height() / TextureCache::kPartRows) << "a band of rows a frame";
    const uint64_t rasters = r.textures().made();
    off.renderer()->Draw(*rt);
    EXPECT_EQ(r.textures().made(), rasters) << "the first frame only draws";
    EXPECT_EQ(PixelsUnlikeAFreshRenderer(), 0);
}

// The first scene of a start: what its first frame shows is made before the renderer exists,
// from the one list of everything it may show; the rest (the hidden lid) after that frame.
TEST_F(SceneAheadTest, TheFirstScenesShownPicturesComeFirstAndTheRestAfterItsFirstFrame) {
    // The stage with the menu's solid too: two rasters to make at once.
    std::ofstream(content / "scenes" / "2-first.json") << R"({ "objects": [
        { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
        { "name": "Solid", "position": [3, 0, 0], "components": [ { "type": "SpriteRenderer", "sprite": "solid" } ] },
        { "name": "Halves", "scale": 3, "components": [ { "type": "SpriteRenderer", "sprite": "halves" } ] },
        { "name": "Lid", "active": false, "position": [-4, 2, 0],
          "components": [ { "type": "SpriteRenderer", "sprite": "frame", "drawMode": "sliced", "size": [3, 1.5] } ] } ] })";
    ASSERT_TRUE(rt->LoadSceneNow(2));
    rt->StartPendingComponents();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, rt->screenWidth(), rt->screenHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    ASSERT_NE(software, nullptr) << SDL_GetError();
    {
        auto ahead = std::make_shared<SceneAhead>(nullptr);
        ahead->BeginFirst(BuildSceneDrawList(*rt), target->h, true);
        EXPECT_EQ(ahead->rastersAsked(), 2u) << "the solid and the halves; not the hidden lid";
        Renderer r(software, target, nullptr, ahead);
        ahead->HandOver();
        const uint64_t firstRasters = r.textures().made();
        r.Draw(*rt);
        EXPECT_EQ(r.textures().made(), firstRasters) << "the first frame only draws";

        rt->Frame(1.0 / 60, {});
        r.Draw(*rt); // the rest is set out now
        EXPECT_EQ(ahead->rastersAsked(), 1u) << "the lid, and nothing the renderer has";
        ahead->HandOver();
        const uint64_t rasters = r.textures().made();
        rt->FindAny("Lid")->SetActive(true);
        rt->Frame(1.0 / 60, {});
        r.Draw(*rt);
        EXPECT_EQ(r.textures().made(), rasters) << "the hidden lid was made after the first frame";
        EXPECT_EQ(r.stats().sprites, 3);
    }
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(target);
}

// A first start on few cores: the first frame shows the large pieces from soft rasters (made at
// half their size on each side and stretched; none made in the frame), and once the scene's
// pictures have come the window is drawn again whole, exactly as a renderer that never drew soft.
TEST_F(SceneAheadTest, AFirstStartsLargePiecesComeSoftFirstAndWholeOnceTheSceneIsMade) {
    std::ofstream(content / "scenes" / "2-first.json") << R"({ "objects": [
        { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera", "backgroundColor": [1, 1, 1, 1] } ] },
        { "name": "Halves", "scale": 3, "components": [ { "type": "SpriteRenderer", "sprite": "halves" } ] } ] })";
    ASSERT_TRUE(rt->LoadSceneNow(2));
    rt->StartPendingComponents();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, rt->screenWidth(), rt->screenHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    ASSERT_NE(software, nullptr) << SDL_GetError();
    auto shown = [&] { // pixels that are not the white background
        int n = 0;
        for (int y = 0; y < target->h; ++y)
            for (int x = 0; x < target->w; ++x) n += (static_cast<const Uint32*>(target->pixels)[y * target->pitch / 4 + x] & 0xffffff) != 0xffffff;
        return n;
    };
    {
        auto ahead = std::make_shared<SceneAhead>(nullptr); // nothing kept on disk: a first start
        ahead->BeginFirst(BuildSceneDrawList(*rt), target->h, true, true, true);
        Renderer r(software, target, nullptr, ahead);
        r.DrawSmallOnesLater();
        ahead->HandOver();
        r.Draw(*rt);
        EXPECT_EQ(r.textures().made(), 0u) << "the first frame only draws";
        EXPECT_TRUE(r.textures().SizesOf("halves").empty()) << "its own raster is made after the first frame";
        EXPECT_EQ(r.stats().sprites, 1) << "drawn from its soft raster";
        const int first = shown();
        EXPECT_GT(first, target->w * target->h / 40);

        rt->Frame(1.0 / 60, {});
        r.Draw(*rt); // the rest is set out now
        ahead->HandOver();
        rt->Frame(1.0 / 60, {});
        r.Draw(*rt); // it has come: drawn again whole
        EXPECT_FALSE(r.holdingSmallOnes());
        ASSERT_FALSE(r.textures().SizesOf("halves").empty());
        OffscreenRenderer fresh;
        std::string error;
        ASSERT_TRUE(fresh.Render(*rt, error)) << error;
        ASSERT_EQ(fresh.width(), target->w);
        int differing = 0;
        for (int y = 0; y < target->h; ++y)
            for (int x = 0; x < target->w; ++x) {
                const Uint32 p = static_cast<const Uint32*>(target->pixels)[y * target->pitch / 4 + x];
                const SDL_Color b = fresh.Pixel(x, y);
                differing += (p >> 16 & 255) != b.r || (p >> 8 & 255) != b.g || (p & 255) != b.b;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_NEAR(shown(), first, first / 10) << "the soft frame showed the piece where and as large as it is";
    }
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(target);
}

TEST_F(SceneAheadTest, ASwapThatComesFirstStillDrawsTheSceneWhole) {
    rt->LoadScene(1);
    // Long frames: the longest wait is over before the pool can be done (or just after).
    for (int i = 0; i < 5 && rt->sceneIndex() == 0; ++i) Frame(0.2);
    ASSERT_EQ(rt->sceneIndex(), 1);
    EXPECT_EQ(PixelsUnlikeAFreshRenderer(), 0);
    rt->FindAny("Lid")->SetActive(true);
    Frame();
    EXPECT_EQ(PixelsUnlikeAFreshRenderer(), 0);
}

// Played over and over, the scenes keep no rasters of the scenes before: each visit holds the
// same rasters as the first (a hidden part of the running scene among them), so memory stays
// level however long the child plays.
TEST_F(SceneAheadTest, AGoneScenesRastersGoAndEachVisitHoldsTheSameOnes) {
    Renderer& r = *off.renderer();
    auto visit = [&](int index) {
        rt->LoadScene(index);
        for (int i = 0; i < 600 && rt->sceneIndex() != index; ++i) Frame();
        EXPECT_EQ(rt->sceneIndex(), index);
        Frame();
        Frame();
        return r.textures().textureCount();
    };
    Frame();
    std::size_t first[2] = {0, 0};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::size_t stage = visit(1);
        EXPECT_TRUE(r.textures().SizesOf("solid").empty()) << "the menu's raster went with the menu";
        EXPECT_FALSE(r.textures().SizesOf("halves").empty());
        EXPECT_FALSE(r.textures().SizesOf("frame").empty()) << "the hidden lid is kept for when it shows";
        const std::size_t menu = visit(0);
        EXPECT_FALSE(r.textures().SizesOf("solid").empty());
        EXPECT_TRUE(r.textures().SizesOf("halves").empty());
        if (round == 0) {
            first[0] = menu;
            first[1] = stage;
        }
        EXPECT_EQ(menu, first[0]);
        EXPECT_EQ(stage, first[1]);
    }
    EXPECT_EQ(PixelsUnlikeAFreshRenderer(), 0);
}

} // namespace
} // namespace cp::sdl::test
