// Small fixture scenes drawn off-screen with the software renderer, and a few pixels read back:
// what the player would see of each kind of drawable, whichever way the renderer draws it
// (composed pictures blitted or copied as textures, or triangles), in the frame that makes the
// pictures and in the next one that reuses them.
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "tests/sdl/SdlTestSupport.h"

#include <unistd.h>

namespace cp::sdl::test {
namespace {

struct Probe {
    Vec2 at;          // world point, or a top-left pixel when `pixel`
    SDL_Color want;
    bool pixel = false;
};

struct PixelCase {
    const char* name;
    std::string objects;
    std::vector<Probe> probes;
    int width = 1280, height = 723;
    std::function<void(Runtime&)> setup = {};
};

constexpr SDL_Color kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
                    kBlue{0, 0, 255, 255}, kNavy{0, 0, 128, 255};

std::string Sprite(const char* name, const char* sprite, const char* extra = "", const char* object = "") {
    return std::string(R"({ "name": ")") + name + "\"" + object + R"(, "components": [ { "type": "SpriteRenderer", "sprite": ")" +
           sprite + "\"" + extra + " } ] }";
}

SpriteRenderer* RendererOf(Runtime& rt, const char* name) { return rt.Find(name)->GetComponent<SpriteRenderer>(); }

const std::vector<PixelCase>& Cases() {
    static const std::vector<PixelCase> cases = {
        {"sprite colour times material tint",
         Sprite("S", "solid", R"(, "color": [1, 0.5, 1, 1])"),
         {{{0, 0}, {255, 128, 128, 255}}},
         1280, 723,
         [](Runtime& rt) { RendererOf(rt, "S")->material().color = {1, 1, 0.5f, 1}; }},
        {"translucent sprite blends over the background",
         Sprite("S", "solid", R"(, "color": [0, 0, 1, 0.5])"),
         {{{0, 0}, {127, 127, 255, 255}}}},
        {"black bars above and below the view in a square window",
         Sprite("S", "solid", R"(, "color": [0, 1, 0, 1])"),
         {{{500, 10}, kBlack, true}, {{500, 990}, kBlack, true}, {{2, 500}, kWhite, true}, {{500, 500}, kGreen, true}},
         1000, 1000},
        {"black bars left and right in a tall-ish wide window",
         "",
         {{{50, 360}, kBlack, true}, {{1450, 360}, kBlack, true}, {{750, 360}, kWhite, true}},
         1500, 723},
        // At 1280 x 723 the view is 722.8 pixels high, so the first and last rows are only
        // partly inside it; the rows next to them are covered.
        {"a sprite exactly the size of the view fills it",
         Sprite("S", "solid", R"(, "color": [0, 1, 0, 1])", R"(, "scale": [17.708334, 10, 1])"),
         {{{0, 1}, kGreen, true}, {{1279, 1}, kGreen, true}, {{0, 721}, kGreen, true}, {{1279, 721}, kGreen, true}}},
        // Large and upright: its raster made at the size it is drawn and blitted as it is, or
        // (mirrored) composed from it.
        {"a large sprite drawn at its raster's size",
         Sprite("S", "halves", "", R"(, "scale": [17.708334, 10, 1])"),
         {{{-4, 0}, kRed}, {{4, 0}, kBlue}, {{-0.2f, 2}, kRed}, {{1, 1}, kRed, true}, {{1278, 721}, kBlue, true}}},
        {"a large mirrored sprite drawn at its raster's size",
         Sprite("S", "halves", R"(, "flipX": true)", R"(, "scale": [17.708334, 10, 1])"),
         {{{-4, 0}, kBlue}, {{4, 0}, kRed}, {{1, 1}, kBlue, true}, {{1278, 721}, kRed, true}}},
        {"a rotated sprite's corners turn with it",
         Sprite("S", "solid", R"(, "color": [0, 1, 0, 1])", R"(, "rotation": 45, "scale": 2)"),
         {{{1.3f, 0}, kGreen}, {{0.85f, 0.85f}, kWhite}}},
        {"a turned sprite keeps its tint and translucency",
         Sprite("S", "solid", R"(, "color": [1, 0, 0, 0.5])", R"(, "rotation": 30, "scale": 2)"),
         {{{0, 0}, {255, 128, 128, 255}}, {{0.9f, 0}, {255, 128, 128, 255}}, {{1.25f, 1.25f}, kWhite}}},
        // Under 40 pixels: drawn with its turn rounded to 5 degrees and its height to whole pixels.
        {"a small turned sprite keeps its place, size and colour",
         Sprite("S", "solid", R"(, "color": [0, 1, 0, 1])", R"(, "rotation": 33, "scale": 0.4)"),
         {{{0, 0}, kGreen}, {{0.1f, 0.1f}, kGreen}, {{0.3f, 0.3f}, kWhite}, {{0, 0.4f}, kWhite}}},
        // Faded as it is blitted in its first frame, its own translucent picture in the next.
        {"a small turned translucent sprite blends like a large one",
         Sprite("S", "solid", R"(, "color": [1, 0, 0, 0.5])", R"(, "rotation": 33, "scale": 0.4)"),
         {{{0, 0}, {255, 128, 128, 255}}, {{0.1f, -0.1f}, {255, 128, 128, 255}}, {{0.3f, 0.3f}, kWhite}}},
        {"non-uniform scale after rotation",
         Sprite("S", "solid", R"(, "color": [0, 1, 0, 1])", R"(, "rotation": 90, "scale": [3, 1])"),
         {{{0, 1.3f}, kGreen}, {{1.3f, 0}, kWhite}}},
        {"flipX mirrors the picture",
         Sprite("S", "halves", R"(, "flipX": true)"),
         {{{-0.25f, 0}, kBlue}, {{0.25f, 0}, kRed}}},
        {"sliced sprite keeps its corners and borders unscaled",
         Sprite("S", "frame", R"(, "drawMode": "sliced", "size": [4, 2])"),
         {{{-1.9f, 0}, kNavy}, {{-1.65f, 0}, kWhite}, {{-1.9f, -0.9f}, kNavy}, {{1.9f, 0.9f}, kNavy}, {{0, 0.65f}, kWhite}}},
        {"texture offset scrolls a repeating texture",
         Sprite("S", "halves"),
         {{{-0.4f, 0}, kRed}, {{-0.1f, 0}, kBlue}, {{0.3f, 0}, kRed}},
         1280, 723,
         [](Runtime& rt) { RendererOf(rt, "S")->material().mainTextureOffset = {0.25f, 0}; }},
        {"sorting order wins over depth, depth over scene order",
         Sprite("A", "solid", R"(, "color": [1, 0, 0, 1], "sortingOrder": 1)", R"(, "position": [-4, 0, 0])") + ", " +
             Sprite("B", "solid", R"(, "color": [0, 1, 0, 1])", R"(, "position": [-4, 0, -5])") + ", " +
             Sprite("C", "solid", R"(, "color": [1, 0, 0, 1])", R"(, "position": [0, 0, 0])") + ", " +
             Sprite("D", "solid", R"(, "color": [0, 1, 0, 1])", R"(, "position": [0, 0, 2])") + ", " +
             Sprite("E", "solid", R"(, "color": [1, 0, 0, 1])", R"(, "position": [4, 0, 0])") + ", " +
             Sprite("F", "solid", R"(, "color": [0, 1, 0, 1])", R"(, "position": [4, 0, 0])"),
         {{{-4, 0}, kRed}, {{0, 0}, kRed}, {{4, 0}, kGreen}}},
        {"UI draws over the scene, centred on the view whatever the camera's position",
         Sprite("World", "solid", R"(, "color": [0, 1, 0, 1], "size": [2, 2])", R"(, "position": [5, 0, 0])") +
             R"(, { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
                  { "name": "Img", "components": [ { "type": "Image", "sprite": "solid", "color": [1, 0, 0, 1] } ] } ] })",
         {{{640, 361}, kRed, true}, {{640 + 50, 361}, kGreen, true}},
         1280, 723,
         [](Runtime& rt) { rt.mainCamera()->transform().SetPosition({5, 0, -10}); }},
        // 1 unit is 72.3 pixels at this size: the 2-unit veil covers pixels 568 to 712 across.
        {"a UI image with no sprite is a plain veil blended over what lies below",
         Sprite("World", "solid", R"(, "color": [0, 0, 1, 1], "size": [1, 1])") +
             R"(, { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
                  { "name": "Veil", "components": [ { "type": "Image", "size": [2, 2], "color": [1, 0, 0, 0.5] } ] } ] })",
         {{{640, 361}, {128, 0, 127, 255}, true}, {{640 + 60, 361}, {255, 128, 128, 255}, true}, {{640 + 80, 361}, kWhite, true},
          {{640, 361 + 80}, kWhite, true}}},
        {"a turned veil turns with its object",
         R"({ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
                  { "name": "Veil", "rotation": 45,
                    "components": [ { "type": "Image", "size": [2, 2], "color": [0, 1, 0, 1] } ] } ] })",
         {{{640, 361}, kGreen, true}, {{640, 361 - 95}, kGreen, true}, {{640 + 65, 361 - 65}, kWhite, true}}},
        {"a missing sprite draws nothing",
         Sprite("S", "no-such-sprite"),
         {{{0, 0}, kWhite}}},
    };
    return cases;
}

struct Path {
    const char* name;
    DrawPath path;
};

class RenderedPixels : public ::testing::TestWithParam<std::tuple<PixelCase, Path>> {};

TEST_P(RenderedPixels, ShowWhatTheSceneSays) {
    const auto& [c, path] = GetParam();
    auto rt = MakeScene(c.objects, c.width, c.height);
    if (c.setup) c.setup(*rt);
    OffscreenRenderer off;
    off.SetDrawPath(path.path);
    std::string error;
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(off.Render(*rt, error)) << error;
        ASSERT_EQ(off.width(), c.width);
        for (const Probe& p : c.probes) {
            int x = static_cast<int>(p.at.x), y = static_cast<int>(p.at.y);
            if (!p.pixel) WorldToPixel(*rt, p.at, x, y);
            EXPECT_TRUE(ColourNear(off.Pixel(x, y), p.want))
                << "frame " << frame << " at (" << p.at.x << ", " << p.at.y << ") -> pixel " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderedPixels,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(Path{"blitted", DrawPath::Automatic},
                                                              Path{"picture_textures", DrawPath::PictureTextures},
                                                              Path{"triangles", DrawPath::Triangles})),
                         [](const auto& info) {
                             std::string n;
                             for (char ch : std::string(std::get<0>(info.param).name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n + "_" + std::get<1>(info.param).name;
                         });

TEST(RenderedPixels, MissingSpriteIsNamedInOneWarning) {
    ClearLog();
    auto rt = MakeScene(Sprite("S", "no-such-sprite"));
    OffscreenRenderer off;
    std::string error;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(off.Render(*rt, error)) << error;
    int mentions = 0;
    for (const auto& line : LogLines()) mentions += line.text.find("no-such-sprite") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

// Where the dark pixels of a label lie, as a share of the window width from the left.
struct TextCase {
    const char* align;
    float minShare, maxShare; // the ink's centre lies in this range
};

class TextPlacement : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextPlacement, InkSitsInItsRectangleByAlignment) {
    const TextCase& c = GetParam();
    // A 12-unit-wide rectangle centred on the view; the view is 17.7 units wide.
    auto rt = MakeScene(std::string(R"({ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Label", "components": [ { "type": "Text", "text": "Hello", "fontSize": 1, "size": [12, 1.5],
          "color": [0, 0, 0, 1], "align": ")") + c.align + R"(" } ] } ] })");
    OffscreenRenderer off;
    std::string error;
    ASSERT_TRUE(off.Render(*rt, error)) << error;
    long inkX = 0, ink = 0, inkOutsideRows = 0;
    const int top = 361 - 60, bottom = 361 + 60; // 1.5 units of height is 108 pixels
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x)
            if (off.Pixel(x, y).r < 100) {
                if (y < top || y > bottom) ++inkOutsideRows;
                inkX += x;
                ++ink;
            }
    ASSERT_GT(ink, 200) << "no text was drawn";
    EXPECT_EQ(inkOutsideRows, 0);
    const float share = static_cast<float>(inkX) / ink / off.width();
    EXPECT_GE(share, c.minShare);
    EXPECT_LE(share, c.maxShare);
}

// The rectangle spans 0.16 to 0.84 of the width.
INSTANTIATE_TEST_SUITE_P(Alignments, TextPlacement,
                         ::testing::Values(TextCase{"left", 0.16f, 0.30f}, TextCase{"center", 0.45f, 0.55f},
                                           TextCase{"right", 0.70f, 0.84f}),
                         [](const auto& info) { return std::string(info.param.align); });

// Pictures of moving items last one frame, and a new one may be drawn into the memory of a gone
// one or straight from the compositor's scratch: frame after frame, items that move, turn and
// grow look exactly as a renderer that never drew anything before draws them. `more`: objects
// added to the scene; `triangles`: what the kept renderer's last frame drew as triangles.
int PixelsAKeptRendererDrawsOtherwise(const std::string& more, int* triangles = nullptr) {
    auto rt = MakeScene(Sprite("Turner", "halves", "", R"(, "scale": 2)") + ", " +
                        Sprite("Grower", "frame", R"(, "drawMode": "sliced", "size": [2, 1])", R"(, "position": [-4, 1, 0])") + ", " +
                        Sprite("Mover", "solid", R"(, "color": [0, 0.5, 1, 1])", R"(, "position": [4, -2, 0], "scale": 0.3)") + more);
    OffscreenRenderer kept;
    std::string error;
    for (int i = 0; i < 40; ++i) {
        rt->Find("Turner")->transform().SetLocalEulerAngles({0, 0, 7.0f * i});
        rt->Find("Grower")->transform().SetLocalScale({1 + 0.05f * i, 1 + 0.03f * i, 1});
        rt->Find("Mover")->transform().SetLocalPosition({4 - 0.1f * i, -2 + 0.05f * i, 0});
        rt->Find("Mover")->transform().SetLocalEulerAngles({0, 0, 11.0f * i});
        rt->Frame(1.0 / 60, {});
        EXPECT_TRUE(kept.Render(*rt, error)) << error;
    }
    if (triangles) *triangles = kept.renderer()->stats().triangles;
    OffscreenRenderer fresh;
    EXPECT_TRUE(fresh.Render(*rt, error)) << error;
    int differing = 0;
    for (int y = 0; y < kept.height(); y += 2)
        for (int x = 0; x < kept.width(); x += 2) {
            const SDL_Color a = kept.Pixel(x, y), b = fresh.Pixel(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    return differing;
}

TEST(RenderedPixels, MovingItemsLookTheSameInAKeptRendererAsInAFreshOne) { EXPECT_EQ(PixelsAKeptRendererDrawsOtherwise(""), 0); }

// An item far too large for a picture is drawn as triangles, so every frame is drawn item by
// item after it was gone through: the moving items' pictures made in that pass are the ones drawn.
TEST(RenderedPixels, MovingItemsBesideOneDrawnAsTrianglesLookTheSameInAKeptRenderer) {
    int triangles = 0;
    EXPECT_EQ(PixelsAKeptRendererDrawsOtherwise(", " + Sprite("Giant", "solid", R"(, "color": [1, 1, 0.6, 1], "sortingOrder": -1)",
                                                              R"(, "scale": 60, "rotation": 71)"),
                                                &triangles),
              0);
    EXPECT_GT(triangles, 0);
}

// Each picture is held once: a raster whose pictures are all made lets go of its pixels once no
// frame has read them for a while, and what a scene shows only later is not read from the disk
// cache until it shows. Both are read again when a picture needs them, and the frames look
// exactly as a fresh renderer's.
TEST(RenderedPixels, PixelsLetGoAndReadAgainLookTheSame) {
    namespace fs = std::filesystem;
    const fs::path cache = fs::temp_directory_path() / ("cp-let-go-" + std::to_string(::getpid()));
    fs::remove_all(cache);
    const std::string scene = Sprite("Still", "halves", "", R"(, "scale": 2)") + ", " +
                              Sprite("Lid", "frame", R"(, "drawMode": "sliced", "size": [3, 1.5])", R"(, "active": false, "position": [-4, 2, 0])") +
                              ", " + Sprite("Mover", "solid", R"(, "color": [0, 0.5, 1, 1])", R"(, "position": [4, -2, 0], "scale": 0.3)");
    std::string error;
    {
        auto rt = MakeScene(scene); // an earlier start, the lid shown: the disk cache holds it all
        rt->FindAny("Lid")->SetActive(true);
        OffscreenRenderer earlier;
        earlier.SetRasterCacheDir(cache);
        ASSERT_TRUE(earlier.Render(*rt, error)) << error;
    }
    auto rt = MakeScene(scene);
    OffscreenRenderer kept;
    kept.SetRasterCacheDir(cache);
    ASSERT_TRUE(kept.Render(*rt, error)) << error; // then drawn as a window draws, the scene's rest made aside
    std::size_t most = 0;
    for (int i = 0; i < static_cast<int>(TextureCache::kLetGoFrames) + 40; ++i) {
        rt->Find("Mover")->transform().SetLocalPosition({4 - 0.05f * i, -2, 0});
        rt->Frame(1.0 / 60, {});
        kept.renderer()->Draw(*rt);
        if (i == 1) kept.renderer()->sceneAhead()->HandOver(); // the rest, begun the frame before, however busy the machine
        most = std::max(most, kept.renderer()->textures().bytes());
    }
    EXPECT_LT(kept.renderer()->textures().bytes(), most) << "the still item's raster was let go";
    EXPECT_FALSE(kept.renderer()->textures().SizesOf("frame").empty()) << "the hidden lid is known, to be read when it shows";
    rt->FindAny("Lid")->SetActive(true);
    rt->Find("Still")->transform().SetLocalEulerAngles({0, 0, 30}); // a new picture of it
    rt->Frame(1.0 / 60, {});
    kept.renderer()->Draw(*rt);
    OffscreenRenderer fresh;
    ASSERT_TRUE(fresh.Render(*rt, error)) << error;
    int differing = 0;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
            const SDL_Color a = kept.Pixel(x, y), b = fresh.Pixel(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0);
    fs::remove_all(cache);
}

} // namespace
} // namespace cp::sdl::test
