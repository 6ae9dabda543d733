// Large rasters made at the size they are drawn: the SVG's root set to that size, rasterised in
// bands of rows at once that join without a seam, chosen once per sprite so that a window being
// resized does not rasterise again at every size, and drawn texel for texel.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SvgRaster.h"
#include "backend/sdl/TextureCache.h"
#include "platform/SpriteInfo.h"
#include "tests/sdl/SdlTestSupport.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

SDL_Surface* Rasterise(const std::string& svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
}

Uint32 At(const SDL_Surface* s, int x, int y) { return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x]; }

// A picture whose left half is red and right half clear, in the root forms SVG files come in.
struct RootCase {
    const char* name;
    std::string svg;
    bool sized;
};

const std::string kHalves = R"(<rect x="0" y="0" width="50" height="20" fill="#ff0000"/></svg>)";

const RootCase kRoots[] = {
    {"width_height_and_viewbox", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="20" viewBox="0 0 100 20">)" + kHalves, true},
    {"viewbox_only", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 20">)" + kHalves, true},
    {"size_in_px_without_viewbox", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100px" height="20px">)" + kHalves, true},
    {"declaration_comment_and_single_quotes",
     "<?xml version='1.0'?>\n<!-- <svg width='1'> -->\n<svg xmlns='http://www.w3.org/2000/svg' width='100' height='20' "
     "preserveAspectRatio='xMidYMid meet'\n viewBox='0,0,100,20'>" + kHalves,
     true},
    {"viewbox_not_at_the_origin", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="20" viewBox="50 0 100 20">)"
                                  R"(<rect x="50" y="0" width="50" height="20" fill="#ff0000"/></svg>)",
     true},
    {"percent_size_and_no_viewbox", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" height="20">)" + kHalves, false},
    {"no_root_element", "<g>" + kHalves, false},
    {"cut_short", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height=)", false},
};

class SvgRoots : public ::testing::TestWithParam<RootCase> {};

TEST_P(SvgRoots, AreStretchedToTheSizeAskedForOrRefused) {
    const RootCase& c = GetParam();
    const std::string sized = SvgAtSize(c.svg, 300, 40);
    ASSERT_EQ(!sized.empty(), c.sized);
    if (!c.sized) return;
    // Stretched: 3 pixels across per unit, 2 down, where the picture is 5 times as wide as high.
    SDL_Surface* s = Rasterise(sized, 300, 40);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, 300);
    EXPECT_EQ(s->h, 40);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    EXPECT_EQ(At(argb, 75, 20), 0xffff0000u);
    EXPECT_EQ(At(argb, 140, 39), 0xffff0000u);
    EXPECT_EQ(At(argb, 160, 0) >> 24, 0u);
    EXPECT_EQ(At(argb, 225, 20) >> 24, 0u);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
}

INSTANTIATE_TEST_SUITE_P(Forms, SvgRoots, ::testing::ValuesIn(kRoots), [](const auto& info) { return std::string(info.param.name); });

// The game's large pictures, made in bands, are the ones made whole: no seam where two bands
// meet and nothing missing or added. Edges that fall exactly between two of the rasteriser's
// sample rows may land on either (a fifth of a pixel), so a pixel may differ by no more than the
// picture's own contrast around it, and few do at all.
TEST(RasterBands, JoinWithoutASeam) {
    struct Size {
        int w, h;
    };
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(GameContent() / "sprites")) {
        if (entry.path().extension() != ".svg") continue;
        std::string error;
        const fs::path relative = fs::relative(entry.path(), GameContent() / "sprites");
        const auto info = ReadSpriteInfo(GameContent() / "sprites", (relative.parent_path() / relative.stem()).generic_string(), error);
        if (!info || std::max(info->widthUnits, info->heightUnits) < 600) continue;
        const std::string svg = Read(entry.path());
        const float k = 1280.0f / std::max(info->widthUnits, info->heightUnits);
        for (const Size size : {Size{static_cast<int>(info->widthUnits * k), static_cast<int>(info->heightUnits * k)},
                                Size{static_cast<int>(info->widthUnits * 0.61f), static_cast<int>(info->heightUnits * 0.61f) + 1}}) {
            SCOPED_TRACE(entry.path().string() + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
            SDL_Surface* whole = Rasterise(SvgAtSize(svg, size.w, size.h), size.w, size.h);
            SDL_Surface* bands = RasteriseInBands(svg, size.w, size.h);
            ASSERT_TRUE(whole);
            if (!bands) { // too small for bands, or a machine of one core: made whole
                SDL_FreeSurface(whole);
                continue;
            }
            ASSERT_EQ(bands->w, whole->w);
            ASSERT_EQ(bands->h, whole->h);
            // What shows: colour times alpha (a clear pixel's colour is anything).
            auto distance = [](Uint32 a, Uint32 b) {
                const int aa = int(a >> 24), ba = int(b >> 24);
                int d = std::abs(aa - ba);
                for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(int(a >> shift & 255) * aa - int(b >> shift & 255) * ba) / 255);
                return d;
            };
            long differing = 0, beyondContrast = 0;
            for (int y = 0; y < whole->h; ++y)
                for (int x = 0; x < whole->w; ++x) {
                    const Uint32 want = At(whole, x, y);
                    const int d = distance(want, At(bands, x, y));
                    if (d <= 2) continue;
                    ++differing;
                    int contrast = 0;
                    for (int ny = std::max(0, y - 1); ny <= std::min(whole->h - 1, y + 1); ++ny)
                        for (int nx = std::max(0, x - 1); nx <= std::min(whole->w - 1, x + 1); ++nx)
                            contrast = std::max(contrast, distance(want, At(whole, nx, ny)));
                    beyondContrast += d > contrast + 2;
                }
            EXPECT_EQ(beyondContrast, 0);
            EXPECT_LE(differing, static_cast<long>(whole->w) * whole->h / 200);
            ++checked;
            SDL_FreeSurface(whole);
            SDL_FreeSurface(bands);
        }
    }
    EXPECT_GT(checked, 10);
}

// A band leaves out only the root's own plain shapes that cannot reach its rows (here 100 to
// 200 of the root's units).
TEST(RasterBands, LeaveOutOnlyPlainShapesOutsideTheirRows) {
    struct Case {
        const char* element;
        bool kept;
    };
    const Case cases[] = {
        {R"svg(<circle cx="50" cy="20" r="10" fill="#f00"/>)svg", false},            // wholly above
        {R"svg(<circle cx="50" cy="95" r="10" fill="#f00"/>)svg", true},             // reaching in
        {R"svg(<circle cx="50" cy="300" r="10"/>)svg", false},                       // wholly below
        {R"svg(<ellipse cx="50" cy="80" rx="5" ry="30"/>)svg", true},                // its height counts, not its width
        {R"svg(<ellipse cx="50" cy="80" rx="30" ry="5"/>)svg", false},
        {R"svg(<rect x="0" y="210" width="10" height="5"/>)svg", false},
        {R"svg(<rect x="0" y="40" width="10" height="70"/>)svg", true},
        {R"svg(<rect x="0" width="10" height="150"/>)svg", true},                    // y defaults to 0
        {R"svg(<circle cx="50" cy="85" r="10" stroke="#000" stroke-width="8"/>)svg", true}, // its stroke reaches in
        {R"svg(<circle cx="50" cy="85" r="10" stroke="none" stroke-width="8"/>)svg", false},
        {R"svg(<circle cx="50" cy="20" r="10" transform="translate(0 100)"/>)svg", true},
        {R"svg(<circle id="dot" cx="50" cy="20" r="10"/>)svg", true},
        {R"svg(<circle cx="50" cy="20" r="10" style="fill:red"/>)svg", true},
        {R"svg(<circle cx="50" cy="20em" r="10"/>)svg", true},                        // a unit it does not read
        {R"svg(<g><circle cx="50" cy="20" r="10"/></g>)svg", true},                  // not the root's own
        {R"svg(<path d="M 0 0 H 10 V 10 Z"/>)svg", true},
        {R"svg(<!-- <circle cx="50" cy="20" r="10"/> -->)svg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string body = std::string(">\n<rect x=\"0\" y=\"0\" width=\"10\" height=\"400\"/>\n") + c.element + "\n</svg>\n";
        const std::string band = WithoutShapesOutside(body, 100, 200);
        EXPECT_EQ(band.find(c.element) != std::string::npos, c.kept) << band;
        EXPECT_NE(band.find(R"svg(<rect x="0" y="0" width="10" height="400"/>)svg"), std::string::npos);
        EXPECT_NE(band.find("</svg>"), std::string::npos);
    }
}

} // namespace
} // namespace cp::sdl::test

namespace cp::sdl::test {
namespace {

const SpriteInfo& Background() {
    static const SpriteInfo info = [] {
        std::string error;
        auto i = ReadSpriteInfo(GameContent() / "sprites", "Menu/background", error);
        EXPECT_TRUE(i) << error;
        return i ? *i : SpriteInfo{};
    }();
    return info;
}

// A window whose size changes: the first raster is made at the size drawn, later sizes are
// served by it (smaller ones) or by a bucket raster (larger), so that resizing a window
// rasterises the background once in a while, not at every new size.
TEST(DrawnSizeRasters, TheFirstIsMadeAtTheDrawnSizeLaterSizesAsBuckets) {
    SetLogEcho(false);
    const SpriteInfo& bg = Background();
    ASSERT_GT(bg.widthUnits, 0);
    TextureCache cache(nullptr, nullptr);
    cache.SetPremultipliedFirst(true);
    auto get = [&](int w, int h) {
        SpriteRaster* r = cache.Get(bg, std::max(w / bg.widthUnits, h / bg.heightUnits), w, h);
        EXPECT_TRUE(r && r->premultiplied);
        return r;
    };
    SpriteRaster* first = get(1280, 722);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->premultiplied->w, 1280);
    EXPECT_EQ(first->premultiplied->h, 722);
    EXPECT_EQ(get(1000, 565)->id, first->id);
    SpriteRaster* larger = get(1600, 904);
    EXPECT_NE(larger->id, first->id);
    EXPECT_GE(larger->premultiplied->w, 1600);
    EXPECT_GE(larger->premultiplied->h, 904);
    EXPECT_NE(std::pair(larger->premultiplied->w, larger->premultiplied->h), std::pair(1600, 904)) << "a bucket's size";
    EXPECT_EQ(get(1610, 909)->id, larger->id);
    EXPECT_EQ(cache.textureCount(), 2u);
}

// Made ahead of drawing (all of a frame's rasters at once), at the drawn size too; a later start
// loads it from disk; drawn texel for texel, the frame shows the raster's own pixels.
TEST(DrawnSizeRasters, AreMadeAheadKeptOnDiskAndDrawnTexelForTexel) {
    SetLogEcho(false);
    const fs::path dir = fs::temp_directory_path() / ("cp-drawn-size-" + cp::test::RunName());
    fs::remove_all(dir);
    const std::string scene = R"({ "name": "Bg", "components": [ { "type": "SpriteRenderer", "sprite": "Menu/background" } ] },
                                  { "name": "Star", "position": [3, 2, 0], "components": [ { "type": "SpriteRenderer", "sprite": "Shared/star" } ] })";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "later start");
        auto rt = MakeScene(scene, 1280, 723, GameContent());
        OffscreenRenderer off;
        off.SetRasterCacheDir(dir);
        std::string error;
        ASSERT_TRUE(off.Render(*rt, error)) << error;
        TextureCache& textures = off.renderer()->textures();
        ASSERT_EQ(textures.SizesOf("Menu/background"), (std::vector<std::pair<int, int>>{{1280, 722}}));
        ASSERT_TRUE(textures.disk());
        EXPECT_EQ(textures.disk()->hits() > 0, start == 1);
        EXPECT_EQ(textures.disk()->misses() == 0, start == 1);
        // The view is 722.8 pixels high: the background covers rows 1 to 722.
        SpriteRaster* raster = textures.Get(Background(), 0.7228f, 1280, 722);
        ASSERT_TRUE(raster);
        const SDL_Surface* pixels = textures.Premultiplied(*raster);
        ASSERT_TRUE(pixels);
        int differing = 0;
        for (int y = 0; y < 722; y += 7)
            for (int x = 0; x < 1280; x += 3) {
                const Uint32 v = At(pixels, x, y);
                const SDL_Color got = off.Pixel(x, y + 1);
                differing += got.r != (v >> 16 & 255) || got.g != (v >> 8 & 255) || got.b != (v & 255);
            }
        // Only under the star.
        EXPECT_LT(differing, 300);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace cp::sdl::test
