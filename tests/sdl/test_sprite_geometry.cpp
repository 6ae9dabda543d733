// Nine-slice patches and sprite bounds: corners keep their size however the sprite is stretched.
#include <vector>

#include "backend/sdl/SpriteGeometry.h"
#include "platform/SpriteInfo.h"
#include "tests/sdl/SdlTestSupport.h"

namespace cp::sdl::test {
namespace {

// Checks sprite geometry at two levels. The NineSlice cases call SpritePatches directly and
// measure the patches it returns. The RendererBounds cases build a scene from JSON and compare the
// renderer's bounds first with expected numbers, then with the item that BuildDrawList makes from
// the same scene, so that bounds and drawing stay in step.
struct SliceCase {
    const char* name;
    Vec2 size;
    float border;                     // all four sides, world units; the sprite is 1 x 1
    std::vector<float> columnWidths;  // of the patches, left to right
};

class NineSlice : public ::testing::TestWithParam<SliceCase> {};

TEST_P(NineSlice, CornersKeepTheirSize) {
    const SliceCase& c = GetParam();
    DrawItem item;
    item.size = c.size;
    item.sliced = true;
    const float borders[4] = {c.border, c.border, c.border, c.border};
    const auto patches = SpritePatches(item, {1, 1}, borders);
    std::vector<float> widths;
    // Takes one row of patches, those that start at the same y0 as the first; they must come left
    // to right to match the table.
    for (const Patch& p : patches)
        if (p.y0 == patches.front().y0) widths.push_back(p.x1 - p.x0);
    ASSERT_EQ(widths.size(), c.columnWidths.size());
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.columnWidths[i], 1e-5) << "column " << i;
    // The patches tile the item's rectangle exactly.
    float area = 0;
    // A gap would make this sum too small and an overlap too large; the wide case must give 4 x 2
    // = 8.
    for (const Patch& p : patches) area += (p.x1 - p.x0) * (p.y1 - p.y0);
    EXPECT_NEAR(area, c.size.x * c.size.y, 1e-4);
    // Corner patches show exactly the corner of the texture.
    EXPECT_NEAR(patches.front().u1 - patches.front().u0, c.border, 1e-5);
}

// Width 4 less two borders of 0.2 leaves 3.6 for the middle. At 0.4 nothing is left, so there is
// no middle column. At 0.3 the borders do not fit and share the width, 0.15 each, though each
// corner still shows 0.2 of the texture.
INSTANTIATE_TEST_SUITE_P(Sizes, NineSlice,
                         ::testing::Values(SliceCase{"wide", {4, 2}, 0.2f, {0.2f, 3.6f, 0.2f}},
                                           SliceCase{"exactly_the_borders", {0.4f, 0.4f}, 0.2f, {0.2f, 0.2f}},
                                           SliceCase{"smaller_than_the_borders", {0.3f, 1}, 0.2f, {0.15f, 0.15f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both strings are pasted into the scene's JSON after an existing field, so each is empty or
// starts with a comma.
struct BoundsCase {
    const char* name;
    std::string renderer; // extra SpriteRenderer fields
    std::string object;   // extra object fields
    Vec2 centre, size;
};

class RendererBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(RendererBounds, CoverTheDrawnRectangle) {
    const BoundsCase& c = GetParam();
    auto rt = MakeScene(R"({ "name": "S")" + c.object + R"(, "components": [ { "type": "SpriteRenderer", "sprite": "frame")" +
                        c.renderer + " } ] }");
    const Bounds b = rt->Find("S")->GetComponent<SpriteRenderer>()->bounds();
    EXPECT_NEAR(b.center().x, c.centre.x, 1e-4);
    EXPECT_NEAR(b.center().y, c.centre.y, 1e-4);
    EXPECT_NEAR(b.size().x, c.size.x, 1e-4);
    EXPECT_NEAR(b.size().y, c.size.y, 1e-4);
    // What is drawn: the item's corners lie on the bounds.
    const DrawList list = BuildDrawList(*rt);
    // Stops the test here on an empty list, before front() is used.
    ASSERT_EQ(list.world.size(), 1u);
    const DrawItem& item = list.world.front();
    const Vec3 corner = item.world.point({item.size.x / 2, item.size.y / 2, 0});
    // Either side will do, since a turn can carry the right-hand corner to the left: turned by 90,
    // (2, 1) lands at x 1 or -1, depending on the direction.
    EXPECT_TRUE(std::abs(corner.x - b.min.x) < 1e-4 || std::abs(corner.x - b.max.x) < 1e-4);
}

// Scale 2 makes 4 x 2 into 8 x 4, and a quarter turn swaps the sides to 2 x 4.
INSTANTIATE_TEST_SUITE_P(
    Renderers, RendererBounds,
    ::testing::Values(BoundsCase{"simple_uses_the_sprite_size", "", R"(, "position": [1, 2])", {1, 2}, {1, 1}},
                      BoundsCase{"sliced_uses_its_size", R"(, "drawMode": "sliced", "size": [4, 2])", "", {0, 0}, {4, 2}},
                      BoundsCase{"sliced_and_scaled", R"(, "drawMode": "sliced", "size": [4, 2])", R"(, "scale": 2)", {0, 0}, {8, 4}},
                      BoundsCase{"sliced_and_turned", R"(, "drawMode": "sliced", "size": [4, 2])", R"(, "rotation": 90)", {0, 0}, {2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cp::sdl::test
