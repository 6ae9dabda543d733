// Items far larger than the view (a sprite whose file says it is 1000 world units wide, a scale
// of 500, a turned or sliced giant) are drawn as the part of them that the view shows, whichever
// way the renderer draws; nothing of their size reaches SDL.
#include <tuple>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "tests/sdl/SdlTestSupport.h"

namespace cp::sdl::test {
namespace {

// Draws items far larger than the view and compares the middle and a corner of the picture with
// one expected colour. A case carries its objects as scene text, and the suite pairs each of the
// 11 cases with each of the 3 draw paths, giving 33 tests that must agree on the same colours.
// White is also what shows where an item covers nothing, as with the flattened one.
struct HugeCase {
    const char* name;
    std::string objects;
    SDL_Color centre; // what the middle of the view shows
};

constexpr SDL_Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255}, kGreen{0, 255, 0, 255};

// `extra` lands inside the component after the sprite, `object` among the object's own fields
// after its name. Both must therefore begin with a comma when they are not empty, or the scene
// text does not parse.
std::string Item(const char* sprite, const char* extra, const char* object = "") {
    return std::string(R"({ "name": "Giant")") + object + R"(, "components": [ { "type": "SpriteRenderer", "sprite": ")" + sprite +
           "\"" + extra + " } ] }";
}

// The positions decide which part meets the view. For sprites one unit in size, the two-coloured
// one at scale 500 about x = 200 spans -50 to 450, so its left half, -50 to 200, lies over the
// view. The one at scale 1000 about y = 497 reaches down to 497 - 500 = -3, so the middle and the
// upper corner are covered while its edge passes below them.
const HugeCase kCases[] = {
    {"file a hundred views wide", Item("huge", ""), kBlue},
    {"file a hundred views wide, turned", Item("huge", "", R"(, "rotation": 33)"), kBlue},
    {"scale of 500", Item("solid", R"(, "color": [1, 0, 0, 1])", R"(, "scale": 500)"), kRed},
    {"scale of 500, turned and flipped", Item("solid", R"(, "color": [1, 0, 0, 1], "flipX": true)", R"(, "scale": 500, "rotation": 71)"), kRed},
    {"scale of 100000", Item("solid", R"(, "color": [0, 1, 0, 1])", R"(, "scale": 100000)"), kGreen},
    {"sliced to 5000 units", Item("frame", R"(, "drawMode": "sliced", "size": [5000, 5000])"), kWhite},
    {"two colours at scale 500, the red half over the view", Item("halves", "", R"(, "scale": 500, "position": [200, 0])"), kRed},
    {"centred far away, edge through the view", Item("solid", R"(, "color": [1, 0, 0, 1])", R"(, "scale": 1000, "position": [0, 497])"), kRed},
    {"flattened to nothing", Item("solid", R"(, "color": [1, 0, 0, 1])", R"(, "scale": [1e30, 0, 1])"), kWhite},
    {"a UI rectangle 500 canvases wide",
     R"({ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
          { "name": "Veil", "scale": 500, "components": [ { "type": "Image", "color": [0, 0, 1, 1], "size": [10, 10] } ] },
          { "name": "Turned", "scale": 500, "rotation": 10, "components": [ { "type": "Image", "color": [0, 0, 1, 1], "size": [10, 10] } ] } ] })",
     kBlue},
    {"a UI label at scale 5000",
     R"({ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
          { "name": "Label", "scale": 5000, "components": [ { "type": "Text", "text": "Hi", "color": [0, 0, 0, 1], "size": [4, 1] } ] } ] })",
     kWhite},
};

struct Path {
    const char* name;
    DrawPath path;
};

class HugeItems : public ::testing::TestWithParam<std::tuple<HugeCase, Path>> {};

TEST_P(HugeItems, DrawWhatTheViewShowsOfThem) {
    const auto& [c, path] = GetParam();
    auto rt = MakeScene(c.objects);
    OffscreenRenderer off;
    // Chosen before the first Render, so both frames are drawn this way.
    off.SetDrawPath(path.path);
    std::string error;
    // The runtime does not advance in between, so the second frame must look the same even where
    // the renderer reuses what the first one left.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(off.Render(*rt, error)) << error;
        // The middle of a view of 1280 by 723. The corner below catches an item cut off too early,
        // which the middle alone would not show.
        EXPECT_TRUE(ColourNear(off.Pixel(640, 361), c.centre)) << "frame " << frame;
        EXPECT_TRUE(ColourNear(off.Pixel(3, 3), c.centre)) << "frame " << frame << ", a corner of the view";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, HugeItems,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Path{"blitted", DrawPath::Automatic},
                                                              Path{"picture_textures", DrawPath::PictureTextures},
                                                              Path{"triangles", DrawPath::Triangles})),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores, so other
                             // characters are replaced: "scale of 500, turned and flipped" becomes
                             // "scale_of_500__turned_and_flipped_triangles" on the last path. The
                             // cast is needed because isalnum is undefined for negative values.
                             std::string n;
                             for (char ch : std::string(std::get<0>(info.param).name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n + "_" + std::get<1>(info.param).name;
                         });

} // namespace
} // namespace cp::sdl::test
