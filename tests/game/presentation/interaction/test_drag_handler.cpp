// The drag skeleton shared by the stages, driven by real pointer input through the runtime's
// routing: pick-up with the grab offset kept, motion in the z = 0 plane, strict drop zones, the
// return to rest, the end of a drag on an accepted drop, and the `stop` guard.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "FixtureDrag.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "support/TestRuntime.h"

using namespace cp;
using cp::test::FixtureDrag;
using cp::test::FixtureGuardedDrag;

namespace {

constexpr int kDragScene = 20;
const Vec3 kBottleRestLocal{-4, 1, 2};
const Vec3 kBottleRestWorld{-3, 1, 4};

struct DragTest : ::testing::Test {
    test::TestRuntime t;

    void SetUp() override {
        test::RegisterFixtureDrags();
        ASSERT_TRUE(t->LoadSceneNow(kDragScene));
        t.Frames(1); // the drag components take their rest pose
    }
    SceneObject& Obj(const std::string& name) { return *t->FindAny(name); }
    int Order(const std::string& name) { return Obj(name).GetComponent<SpriteRenderer>()->sortingOrder; }
    Vec3 World(const std::string& name) { return Obj(name).transform().position(); }
    Vec3 Local(const std::string& name) { return Obj(name).transform().localPosition(); }

    // One frame with the pointer over a world point, as the back end reports it in pixels.
    void Frame(Vec2 world, bool held) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint({world.x, world.y, 0});
        t->Frame(t.dt(), InputState{{s.x, s.y}, held});
    }
    void DragPath(Vec2 from, Vec2 to, int frames) {
        Frame(from, true);
        for (int i = 1; i <= frames; ++i) Frame(from + (to - from) * (static_cast<float>(i) / frames), true);
    }
};

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(DragTest, PickUpKeepsTheGrabPointAndReleaseReturnsToRest) {
    auto* drag = Obj("Bottle").GetComponent<FixtureDrag>();
    ExpectNear(drag->Pos, kBottleRestLocal, 0);
    EXPECT_EQ(drag->Sort, 3);
    int downs = 0, moves = 0, ups = 0;
    drag->ActionDownEvent.Subscribe([&] { ++downs; });
    auto moveHandle = drag->ActionMoveEvent.Subscribe([&] { ++moves; });
    drag->ActionUpEvent.Subscribe([&] { ++ups; });

    // A tap without moving leaves the rest pose as it was.
    Frame({-3, 1}, true);
    Frame({-3, 1}, false);
    ExpectNear(World("Bottle"), kBottleRestWorld);
    EXPECT_EQ(Order("Bottle"), 3);

    // Grabbed near its lower-left corner and carried: the corner stays under the finger.
    t->input().SetCursorVisible(false);
    Vec2 grab{-3.4f, 0.7f}, to{0.6f, -1.3f};
    DragPath(grab, to, 10);
    Vec3 held = World("Bottle");
    ExpectNear(held, {to.x + 0.4f, to.y + 0.3f, 0});
    EXPECT_EQ(held.z, 0.0f) << "held objects move in the plane z = 0";
    EXPECT_EQ(Order("Bottle"), FixtureDrag::kHeldOrder);
    EXPECT_EQ(moves, 10);

    drag->ActionMoveEvent.Unsubscribe(moveHandle);
    Frame(to, true);
    EXPECT_EQ(moves, 10);

    Frame(to, false);
    ExpectNear(Local("Bottle"), kBottleRestLocal, 0);
    ExpectNear(World("Bottle"), kBottleRestWorld);
    EXPECT_EQ(Order("Bottle"), 3);
    EXPECT_TRUE(t->input().cursorVisible());
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
}

TEST_F(DragTest, ADropZoneEdgeItselfDoesNotAccept) {
    // The object is held still at a known spot; the zone is then laid so that one edge passes
    // exactly through it (no drop), or one float step beyond it (drop).
    enum Edge { MinX, MinY, MaxX, MaxY };
    for (Edge edge : {MinX, MinY, MaxX, MaxY}) {
        for (bool onEdge : {true, false}) {
            SCOPED_TRACE("edge " + std::to_string(edge) + (onEdge ? " on the edge" : " just inside"));
            SetUp();
            auto* drag = Obj("Bottle").GetComponent<FixtureDrag>();
            Vec2 spot{0.3f, -0.6f};
            DragPath({-3, 1}, spot, 4);
            ASSERT_NE(Obj("Bottle").GetComponent<FixtureDrag>(), nullptr);
            Vec3 p = World("Bottle");
            const float inf = std::numeric_limits<float>::infinity();
            drag->minX = -100, drag->minY = -100, drag->maxX = 100, drag->maxY = 100;
            switch (edge) {
            case MinX: drag->minX = onEdge ? p.x : std::nextafter(p.x, -inf); break;
            case MinY: drag->minY = onEdge ? p.y : std::nextafter(p.y, -inf); break;
            case MaxX: drag->maxX = onEdge ? p.x : std::nextafter(p.x, inf); break;
            case MaxY: drag->maxY = onEdge ? p.y : std::nextafter(p.y, inf); break;
            }
            Frame(spot, true); // the pointer stays, so the object is tested at exactly p again
            bool dropped = Obj("Bottle").GetComponent<FixtureDrag>() == nullptr;
            EXPECT_EQ(dropped, !onEdge);
            if (!dropped) {
                EXPECT_EQ(World("Bottle").x, p.x);
            }
            Frame(spot, false);
        }
    }
}

TEST_F(DragTest, AnAcceptedDropEndsTheDragUntilAFreshComponentIsAdded) {
    auto* drag = Obj("Bottle").GetComponent<FixtureDrag>();
    int moves = 0, ups = 0;
    drag->ActionMoveEvent.Subscribe([&] { ++moves; });
    drag->ActionUpEvent.Subscribe([&] { ++ups; });

    // Carried right until it enters the zone (2 < x < 5, -1 < y < 2).
    Frame({-3, 1}, true);
    int frames = 0;
    while (Obj("Bottle").GetComponent<FixtureDrag>() && frames < 100) {
        Frame({-3 + 0.1f * ++frames, 1}, true);
    }
    ASSERT_EQ(Obj("Bottle").GetComponent<FixtureDrag>(), nullptr);
    EXPECT_EQ(Obj("Bottle").GetComponent<BoxCollider2D>(), nullptr);
    EXPECT_EQ(moves, frames) << "the move callback is raised in the drop frame too";
    ExpectNear(Local("Bottle"), {2.5f, 0.5f, 0}, 0);
    EXPECT_EQ(Order("Bottle"), FixtureDrag::kDroppedOrder);
    EXPECT_EQ(Obj("Arrow").GetComponent<SpriteRenderer>()->color.a, 0.0f);
    EXPECT_TRUE(LogContains("FixtureDrag: dropped Bottle"));

    // Dragging on and letting go change nothing: no return to rest, no release callback.
    Frame({-6, -3}, true);
    Frame({-6, -3}, false);
    ExpectNear(Local("Bottle"), {2.5f, 0.5f, 0}, 0);
    EXPECT_EQ(ups, 0);
    // A new press on it finds nothing to drag.
    Vec2 dropped{World("Bottle").x, World("Bottle").y};
    DragPath(dropped, {-6, -3}, 5);
    Frame({-6, -3}, false);
    ExpectNear(Local("Bottle"), {2.5f, 0.5f, 0}, 0);

    // A second trip: the fresh component rests where the object was when it started.
    Obj("Bottle").AddComponent<BoxCollider2D>();
    auto* again = Obj("Bottle").AddComponent<FixtureDrag>();
    Frame({-6, -3}, false);
    ExpectNear(again->Pos, {2.5f, 0.5f, 0}, 0);
    EXPECT_EQ(again->Sort, FixtureDrag::kDroppedOrder);
    DragPath(dropped, {-6, -3}, 5);
    EXPECT_LT(World("Bottle").x, -5.0f);
    Frame({-6, -3}, false);
    ExpectNear(Local("Bottle"), {2.5f, 0.5f, 0}, 0);
    EXPECT_EQ(Order("Bottle"), FixtureDrag::kDroppedOrder);
}

// A drop target the scene lacks is named once, however many frames the drag goes on, and the
// piece still goes back to rest.
TEST_F(DragTest, AMissingDropTargetIsNamedOnceOverAWholeDrag) {
    ClearLog();
    Obj("Bottle").GetComponent<FixtureDrag>()->target = "Nobody";
    DragPath({-3, 1}, {3, 1}, 30);
    Frame({3, 1}, false);
    const std::string line = "FixtureDrag on \"Bottle\": no active \"Nobody\" with a sprite renderer to drop on";
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(), [&](const LogLine& l) { return l.text.find(line) != std::string::npos; }), 1);
    ExpectNear(Local("Bottle"), kBottleRestLocal);
    EXPECT_NE(Obj("Bottle").GetComponent<FixtureDrag>(), nullptr);
}

TEST_F(DragTest, AComponentAddedWhileThePointerIsDownWaitsForItsOwnPressWhenGuarded) {
    // The finger is already on the spoon when its stage step adds the drag component.
    for (bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "guarded by stop" : "unguarded");
        SetUp();
        Vec2 spoon{-3, -2.5f}, away{0, 2};
        Frame(spoon, true);
        if (guarded) Obj("Spoon").AddComponent<FixtureGuardedDrag>();
        else Obj("Spoon").AddComponent<FixtureDrag>();
        DragPath(spoon, away, 5);
        if (guarded) {
            ExpectNear(World("Spoon"), {-3, -2.5f, 0}, 0);
            Frame(away, false);
            DragPath(spoon + Vec2{0.2f, 0.2f}, away, 5);
            // after its own press it follows, grab point kept
            ExpectNear(World("Spoon"), {away.x - 0.2f, away.y - 0.2f, 0});
        } else {
            // Without the guard it gets drag frames with no grab offset taken.
            ExpectNear(World("Spoon"), {away.x, away.y, 0});
        }
        Frame(away, false);
        ExpectNear(World("Spoon"), {-3, -2.5f, 0}, 0);
    }
}

} // namespace
