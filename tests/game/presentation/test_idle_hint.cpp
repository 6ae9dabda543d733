// The idle hand on small scenes of its own: where it points for each way the stages turn and
// flip their hint arrows, and that its pictures never take a press from what lies under them.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "game/presentation/effects/IdleHint.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

const std::string kCamera = R"({ "name": "Main Camera", "position": [0, 0, -10],
    "components": [ { "type": "Camera", "orthographicSize": 5 } ] })";
const std::string kHint = R"({ "name": "IdleHint", "components": [ { "type": "IdleHint" } ] })";

Vec2 WorldOf(Runtime& rt, Vec2 pixel) {
    Vec3 w = rt.mainCamera()->ScreenToWorldPoint({pixel.x, pixel.y, 0});
    return {w.x, w.y};
}

struct ArrowCase {
    const char* what;
    const char* sprite;
    float turn;  // degrees about z
    bool flipY;
    float alpha;
    Vec2 expected; // where the hand taps; NaN x: no tap at all
};

TEST(IdleHint, TapsJustPastTheTipOfTheArrowTheWayItPoints) {
    // "Shared/arrow" is 0.9 x 1.1 and points down; "Shared/arrow-right" is 1.1 x 0.9 and points
    // right. The hand taps 0.3 past the tip, on what the arrow shows.
    const float below = -(0.55f + IdleHint::kArrowReach);
    const float beside = 0.55f + IdleHint::kArrowReach;
    const float none = std::nanf("");
    const ArrowCase cases[] = {
        {"a down arrow", "Shared/arrow", 0, false, 1, {0, below}},
        {"a right arrow turned down", "Shared/arrow-right", -90, false, 1, {0, below}},
        {"a right arrow as it is", "Shared/arrow-right", 0, false, 1, {beside, 0}},
        {"a right arrow turned round and flipped", "Shared/arrow-right", 180, true, 1, {-beside, 0}},
        {"a down arrow flipped", "Shared/arrow", 0, true, 1, {0, -below}},
        {"a hidden arrow", "Shared/arrow", 0, false, 0, {none, 0}},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestRuntime t(CHILLY_SOURCE_CONTENT);
        t.Scene(R"({ "objects": [ )" + kCamera + "," + kHint + R"(,
            { "name": "Arrow", "position": [2, 1, 0], "rotation": [0, 0, )" + std::to_string(c.turn) + R"(],
              "components": [ { "type": "SpriteRenderer", "sprite": ")" + c.sprite + R"(", "flipY": )" +
                (c.flipY ? "true" : "false") + R"(, "color": [1, 1, 1, )" + std::to_string(c.alpha) + R"(] } ] } ] })");
        t.Frames(1);
        auto* hint = t->Find("IdleHint")->GetComponent<IdleHint>();
        const IdleHint::Move m = hint->FindMove();
        if (std::isnan(c.expected.x)) {
            EXPECT_EQ(m.kind, IdleHint::Move::Kind::None);
            continue;
        }
        ASSERT_EQ(m.kind, IdleHint::Move::Kind::Tap);
        const Vec2 at = WorldOf(t.rt(), m.from);
        EXPECT_NEAR(at.x, 2 + c.expected.x, 0.02f);
        EXPECT_NEAR(at.y, 1 + c.expected.y, 0.02f);
    }
}

TEST(IdleHint, ShowsAfterTheIdleTimeAndAPressThereStillReachesTheButtonUnderIt) {
    // A wobbling UI button: the hand taps it after 5 s; a press there reaches the button.
    test::TestRuntime t(CHILLY_SOURCE_CONTENT, 30);
    t.Scene(R"({ "objects": [ )" + kCamera + "," + kHint + R"(,
        { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
          { "name": "Go", "position": [3, -2], "components": [
            { "type": "Image", "sprite": "Shared/next", "size": [1.5, 1.5] },
            { "type": "Button" }, { "type": "ButtonEffect" } ] } ] } ] })");
    SceneObject* button = t->Find("Go");
    ASSERT_NE(button, nullptr);
    auto* hint = t->Find("IdleHint")->GetComponent<IdleHint>();
    t.Run(4.9);
    EXPECT_FALSE(hint->showing());
    t.Run(0.5);
    ASSERT_TRUE(hint->showing());
    const IdleHint::Move m = hint->move();
    ASSERT_EQ(m.kind, IdleHint::Move::Kind::Tap);
    EXPECT_EQ(m.source, button);
    const Vec2 at = WorldOf(t.rt(), m.from);
    EXPECT_NEAR(at.x, 3, 0.02f);
    EXPECT_NEAR(at.y, -2, 0.02f);
    // the hand lies over the button; the UI still finds the button there
    EXPECT_EQ(t->pointer().UiAt(t->pointer().PixelToCanvas(m.from)), button);
    t.Frames(1, {m.from, true});
    EXPECT_FALSE(hint->showing());
}

} // namespace
