// Pixels and world points through the letterbox: the pointer reads a pixel back as the world
// point that was drawn there, at any window shape.
#include "backend/sdl/ViewMapping.h"
#include "tests/sdl/SdlTestSupport.h"

namespace cp::sdl::test {
namespace {

// The camera's z has to stay at -10, because the tests reach the plane z 0 by asking for depth 10.
struct WindowCase {
    int width, height;
    Vec3 camera; // camera position
};

class ViewMappingAt : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        const auto& c = GetParam();
        rt = MakeScene("", c.width, c.height);
        rt->mainCamera()->transform().SetPosition(c.camera);
        cam = rt->mainCamera();
    }
    std::unique_ptr<Runtime> rt;
    Camera* cam = nullptr;
};

TEST_P(ViewMappingAt, ViewportEdgesAreViewEdges) {
    const auto& c = GetParam();
    const Viewport vp = cam->viewport();
    // orthographicSize is already half the view's height, while viewWidth is the whole width, so
    // only the width is halved.
    const float halfW = cam->viewWidth() / 2, halfH = cam->orthographicSize;
    // The viewport touches two opposite window sides and is centred.
    EXPECT_TRUE(std::abs(vp.width - c.width) < 0.5f || std::abs(vp.height - c.height) < 0.5f);
    // Equal bars on both sides mean that twice the offset plus the viewport fills the window.
    EXPECT_NEAR(vp.x * 2 + vp.width, c.width, 1e-3);
    EXPECT_NEAR(vp.y * 2 + vp.height, c.height, 1e-3);
    EXPECT_NEAR(vp.width / vp.height, kDefaultAspect, 1e-4);

    const Vec3 bottomLeft = cam->ScreenToWorldPoint({vp.x, vp.y, 10});
    const Vec3 topRight = cam->ScreenToWorldPoint({vp.x + vp.width, vp.y + vp.height, 10});
    EXPECT_NEAR(bottomLeft.x, c.camera.x - halfW, 1e-3);
    EXPECT_NEAR(bottomLeft.y, c.camera.y - halfH, 1e-3);
    EXPECT_NEAR(topRight.x, c.camera.x + halfW, 1e-3);
    EXPECT_NEAR(topRight.y, c.camera.y + halfH, 1e-3);
    EXPECT_NEAR(bottomLeft.z, 0, 1e-4) << "depth 10 in front of a camera at z -10 is the scene plane";
}

// Compares two separate routes, the renderer's mapping and the camera's own conversion, so a
// change to one without the other fails here.
TEST_P(ViewMappingAt, DrawingPutsAWorldPointWhereThePointerReadsIt) {
    const DrawList list = BuildDrawList(*rt);
    const ViewMapping world = ViewMapping::For(list, rt->screenHeight(), false);
    // These points are fixed in the world, not relative to the camera: with the camera at x 12.5,
    // x -8.8 lies 21.3 units to its left.
    for (Vec2 p : {Vec2{0, 0}, Vec2{-8.8f, -4.9f}, Vec2{3.25f, 4.5f}, Vec2{7.1f, -2}}) {
        const Vec2 drawn = world.ToTarget(p); // SDL pixels, y down
        const Vec3 screen = cam->WorldToScreenPoint({p.x, p.y, 0});
        EXPECT_NEAR(drawn.x, screen.x, 1e-2);
        // The target counts y down from the top, the screen up from the bottom: in a window 723
        // high, drawn y 100 is screen y 623.
        EXPECT_NEAR(rt->screenHeight() - drawn.y, screen.y, 1e-2);
        const Vec3 back = cam->ScreenToWorldPoint({screen.x, screen.y, 10});
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
}

// The canvas origin has to land on the window's centre even when the camera has moved, so this
// mapping must not follow the camera.
TEST_P(ViewMappingAt, CanvasIsCentredOnTheViewAtTheSameScale) {
    const DrawList list = BuildDrawList(*rt);
    const ViewMapping world = ViewMapping::For(list, rt->screenHeight(), false);
    const ViewMapping ui = ViewMapping::For(list, rt->screenHeight(), true);
    const Vec2 centre = ui.ToTarget({0, 0});
    EXPECT_NEAR(centre.x, GetParam().width / 2.0f, 1e-2);
    EXPECT_NEAR(centre.y, GetParam().height / 2.0f, 1e-2);
    EXPECT_FLOAT_EQ(ui.pixelsPerUnit, world.pixelsPerUnit);
}

INSTANTIATE_TEST_SUITE_P(Windows, ViewMappingAt,
                         ::testing::Values(WindowCase{1280, 723, {0, 0, -10}}, WindowCase{1000, 1000, {0, 0, -10}},
                                           WindowCase{2560, 1446, {0, 0, -10}}, WindowCase{1920, 800, {0, 0, -10}},
                                           WindowCase{1280, 723, {12.5f, -3, -10}}),
                         [](const auto& info) {
                             // Test names must be unique and 1280x723 occurs twice, so the suffix
                             // tells them apart; a case moved only in y would get none.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                    (info.param.camera.x != 0 ? "_moved_camera" : "");
                         });

} // namespace
} // namespace cp::sdl::test
