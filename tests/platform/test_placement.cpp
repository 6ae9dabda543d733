// Where things are drawn and pressed: a sprite whose pivot is off its centre, and UI elements on
// a canvas that lies in the scene and moves across the view with the camera.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/DrawList.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

using namespace cp;
using cp::test::Probe;

namespace {

// A level whose pivot is at its bottom; a button on a world-space canvas beside a sprite, and a
// button on an ordinary canvas.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Level", "position": [2, -1, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "Fixture/panel", "drawMode": "sliced", "size": [1, 0.6], "pivot": [0.5, 0],
     "sortingOrder": 3}]},
  {"name": "Box", "position": [6, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "Fixture/box", "sortingOrder": 4}]},
  {"name": "Target", "components": [{"type": "Probe", "tag": "target"}]},
  {"name": "Scene UI", "components": [{"type": "Canvas", "worldSpace": true, "sortingOrder": 5}], "children": [
    {"name": "Fill", "position": [6, 2], "components": [
      {"type": "Image", "sprite": "Fixture/box", "size": [1, 1]},
      {"type": "Button", "onClick": {"target": "Target", "method": "Pick", "argument": 2}}]}]},
  {"name": "Screen UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "Home", "position": [-7, 4], "components": [
      {"type": "Image", "sprite": "Fixture/box", "size": [1, 1]},
      {"type": "Button", "onClick": {"target": "Target", "method": "Ping"}}]}]}
]})";

struct Placement : ::testing::Test {
    test::TestRuntime t;
    void SetUp() override {
        t.Scene(kScene);
        t.Frames(1);
        Probe::Journal().clear();
    }
    Vec2 World(float x, float y) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint({x, y, 0});
        return {s.x, s.y};
    }
    void Tap(Vec2 px) {
        t.Frames(1, {px, true});
        t.Frames(1, {px, false});
    }
    int Count(const std::string& entry) {
        auto& j = Probe::Journal();
        return static_cast<int>(std::count(j.begin(), j.end(), entry));
    }
    const DrawItem* Drawn(const DrawList& list, const std::string& sprite, float x) {
        for (const DrawItem& d : list.world)
            if (d.sprite == sprite && std::abs(d.world.translation().x - x) < 0.01f) return &d;
        return nullptr;
    }
};

TEST_F(Placement, ASpriteWithItsPivotAtTheBottomGrowsUpwards) {
    auto* level = t->Find("Level")->GetComponent<SpriteRenderer>();
    for (float height : {0.6f, 1.5f}) {
        level->SetSize({1, height});
        Bounds b = level->bounds();
        EXPECT_NEAR(b.min.y, -1, 1e-5) << height;
        EXPECT_NEAR(b.max.y, -1 + height, 1e-5) << height;
        EXPECT_NEAR(b.center().x, 2, 1e-5);
        // Drawn where its bounds say: the rectangle's centre half its height above the object.
        const DrawList list = BuildDrawList(t.rt());
        const DrawItem* d = Drawn(list, "Fixture/panel", 2);
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->world.translation().y, -1 + height / 2, 1e-5) << height;
    }
    // A pivot turns with its object: turned upside down, the level hangs below it.
    t->Find("Level")->transform().SetLocalEulerAngles({0, 0, 180});
    EXPECT_NEAR(level->bounds().max.y, -1, 1e-5);
    EXPECT_NEAR(level->bounds().min.y, -2.5f, 1e-5);
}

TEST_F(Placement, AWorldSpaceButtonIsPressedAndDrawnWhereItLiesInTheScene) {
    // The camera at the origin: the button is pressed where it lies.
    Tap(World(6, 2));
    EXPECT_EQ(Count("target.Pick 2"), 1);
    // The camera pans: the button stays with the scene, so the same pixel now misses it and the
    // pixel over its new place in the view hits it.
    t->Find("Main Camera")->transform().SetLocalPosition({5, 0, -10});
    t.Frames(1);
    Probe::Journal().clear();
    Vec2 oldPixel = t->pointer().CanvasToPixel({6, 2});
    Tap(oldPixel);
    EXPECT_EQ(Count("target.Pick 2"), 0);
    Tap(World(6, 2));
    EXPECT_EQ(Count("target.Pick 2"), 1);
    // The ordinary canvas keeps its place on the screen.
    Tap(t->pointer().CanvasToPixel({-7, 4}));
    EXPECT_EQ(Count("target.Ping"), 1);

    // Drawn among the sprites by its canvas's sorting order (over the box of order 4), in
    // world units; the screen canvas stays in the UI list.
    const DrawList list = BuildDrawList(t.rt());
    auto at = [&](const std::string& sprite, float x, float y) {
        for (std::size_t i = 0; i < list.world.size(); ++i) {
            Vec3 p = list.world[i].world.translation();
            if (list.world[i].sprite == sprite && std::abs(p.x - x) < 0.01f && std::abs(p.y - y) < 0.01f) return int(i);
        }
        return -1;
    };
    const int box = at("Fixture/box", 6, 0), fill = at("Fixture/box", 6, 2);
    ASSERT_GE(box, 0);
    ASSERT_GE(fill, 0);
    EXPECT_LT(box, fill);
    EXPECT_EQ(list.world[fill].sortingOrder, 5);
    ASSERT_EQ(list.ui.size(), 1u);
    EXPECT_NEAR(list.ui[0].world.translation().x, -7, 1e-5);
}

} // namespace
