// The tween rules every stage's choreography relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/presentation/TweenHelper.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

using namespace cp;
using cp::test::Probe;

namespace {

// Each test gets a fresh runtime and a helper that looks its targets up by name. Times are checked
// by counting frames at 60 a second, so 30 frames are half a second.
struct TweenTest : ::testing::Test {
    test::TestRuntime t;
    TweenHelper Tween;
    SceneObject* Make(const std::string& name, Vec3 pos = {}) {
        SceneObject* o = t->CreateObject(name);
        o->transform().SetLocalPosition(pos);
        return o;
    }
    // The journal is reached through the class and not through an object, so lines from an earlier
    // test would otherwise still be in it.
    void SetUp() override { Probe::Journal().clear(); }
};

// A tolerance of 0 asks for exact equality, which the tests use where a tween must land on its end
// value.
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(TweenTest, MoveWithDelayLandsExactlyOnTimeKeepingZ) {
    SceneObject* box = Make("Box", {0, 0, 7});
    box->AddComponent<Probe>();
    Tween.Moves("Box", 1, 2, 1.0f, 0.5f, Ease::Linear, {}, box);
    t.Frames(30); // the delay: nothing moves
    ExpectVec(box->transform().localPosition(), {0, 0, 7});
    // 30 + 59 = 89 frames, one short of the 90 that make up 0.5 s of delay and 1 s of motion.
    t.Frames(59);
    EXPECT_LT(box->transform().localPosition().x, 1.0f);
    t.Frames(1); // 1.5 s after the call
    ExpectVec(box->transform().localPosition(), {1, 2, 7}, 0);
    EXPECT_EQ(t->tweens().count(), 0u);
    // The tween was given a controller but no method, so no Ping may follow. The journal can hold
    // other lines, hence the search for the name.
    EXPECT_TRUE(Probe::Journal().empty() || Probe::Journal().back().find("Ping") == std::string::npos);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheDelayRunsOut) {
    SceneObject* box = Make("Box");
    Tween.Moves("Box", 4, 0, 1.0f, 0.5f, Ease::Linear);
    t.Frames(10);
    box->transform().SetLocalPosition({2, 0, 0}); // moved during the delay
    t.Frames(20 + 30);                            // delay over, half way
    // The start is read as 2 when the delay ends, so half way to 4 is 3. Had it been read at the
    // call, the start would be 0 and the result 2.
    EXPECT_NEAR(box->transform().localPosition().x, 3.0f, 1e-3f);
}

TEST_F(TweenTest, RotationsTakeTheShorterWayAndBack) {
    SceneObject* arm = Make("Arm");
    // Angles read back between 0 and 360, so -49.64 is seen as 310.36 and -99.28 as 260.72.
    Tween.Rotations("Arm", -99.28f, 1.0f, 0, Ease::Linear);
    t.Frames(30);
    // half way, clockwise: -49.64 degrees
    EXPECT_NEAR(arm->transform().eulerAngles().z, 360 - 49.64f, 0.01f);
    t.Frames(30);
    EXPECT_NEAR(arm->transform().eulerAngles().z, 360 - 99.28f, 0.01f);
    // From 260.72 the plain target 0 is more than half a turn away, so the tween heads for 360 and
    // passes 310.36 half way.
    Tween.Rotations("Arm", 0, 1.0f, 0, Ease::Linear);
    t.Frames(30); // counter-clockwise, through 310.36 towards 360
    EXPECT_NEAR(arm->transform().eulerAngles().z, 360 - 49.64f, 0.01f);
    t.Frames(30);
    // The end may read as 360 or as 0, and fmod makes both 0.
    EXPECT_NEAR(std::fmod(arm->transform().eulerAngles().z, 360.0f), 0, 0.01f);
}

TEST(TweenRotationRule, TargetIsAdjustedOnce) {
    struct Case { float current, target, end; };
    // A target more than half a turn from the current angle is moved one full turn towards it,
    // once. From 350 to 10 the gap is -340, so the end is 370 and the arm turns 20 degrees
    // forward. From 0 to -1080 one step gives -720, which is still two turns away and stays so.
    const Case cases[] = {
        {0, -99.28f, -99.28f},       // within half a turn: as given
        {360 - 99.28f, 0, 360},      // the short way up to a full turn
        {0, -1080, -720},            // far beyond a turn: still more than one turn
        {5, -15000, -15000 + 360},   // one adjustment only
        {5, -5, -5},
        {350, 10, 10 + 360},
        {10, 350, 350 - 360},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TweenService::AdjustRotationTarget(c.current, c.target), c.end) << c.current << " -> " << c.target;
}

TEST_F(TweenTest, SecondMoveStopsTheFirstWithoutItsCallbackWhenItsDelayEnds) {
    SceneObject* box = Make("Box");
    box->AddComponent<Probe>()->tag = "box";
    Tween.Moves("Box", 10, 0, 1.0f, 0, Ease::Linear, &Probe::Ping, box);
    t.Frames(30);
    Tween.Moves("Box", 0, 5, 1.0f, 0.25f, Ease::Linear);
    // 40 of 60 frames have passed, so x is about 6.7. The second tween's delay of 0.25 s lasts 15
    // frames and has 5 left.
    t.Frames(10); // the second still waits: the first goes on
    EXPECT_GT(box->transform().localPosition().x, 5.0f);
    // The delay ends with x near 7.5. From there the second tween takes over towards (0, 5), so x
    // never gets to 10.
    t.Frames(120);
    EXPECT_LT(box->transform().localPosition().x, 10.0f); // stopped where it was
    EXPECT_FLOAT_EQ(box->transform().localPosition().y, 5.0f);
    for (auto& line : Probe::Journal()) EXPECT_EQ(line.find("Ping"), std::string::npos) << line;
}

TEST_F(TweenTest, IdenticalTweenIsDroppedAndDifferentKindsRunTogether) {
    SceneObject* box = Make("Box");
    Tween.Moves("Box", 1, 0, 1.0f, 0, Ease::Linear);
    t.Frames(30);
    // Had this call restarted the move from 0.5, x would be only 0.75 after the next 30 frames and
    // not 1.
    Tween.Moves("Box", 1, 0, 1.0f, 0, Ease::Linear); // same arguments: the running one goes on
    Tween.Scales("Box", 2, 2, 1.0f, 0, Ease::Linear);
    t.Frames(30);
    EXPECT_FLOAT_EQ(box->transform().localPosition().x, 1.0f);
    // The scale began 30 frames after the move and is half way from 1 to 2. Running beside the
    // move, it neither stops it nor waits for it.
    EXPECT_NEAR(box->transform().localScale().x, 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(box->transform().localScale().z, 1.0f);
}

TEST_F(TweenTest, CompletionCallsEveryComponentWithTheMethodAndWarnsOnceOfMethodsNoneHas) {
    SceneObject* ctl = Make("Controller");
    // Two components of the same class sit on one object. Both must be called, in the order they
    // were added.
    ctl->AddComponent<Probe>()->tag = "a";
    ctl->AddComponent<Probe>()->tag = "b";
    Make("Box");
    Make("Lid");
    Tween.Moves("Box", 1, 1, 0.5f, 0, Ease::EaseOutBack, &Probe::Ping, ctl);
    // A method of another class: the controller's components have no such method.
    Tween.Scales("Box", 2, 2, 0.5f, 0, Ease::Linear, &test::TweenProbe::Arrived, ctl);
    // A second target with the same controller and the same missing method: the warning is about
    // that pair, so it must not come twice.
    Tween.Scales("Lid", 2, 2, 0.5f, 0, Ease::Linear, &test::TweenProbe::Arrived, ctl);
    Probe::Journal().clear();
    ClearLog();
    // Half a second is 30 frames, and one more lets all three tweens end.
    t.Frames(31);
    std::vector<std::string> calls;
    // The journal also takes lines that are not callbacks, so only the two method names are picked
    // out.
    for (auto& j : Probe::Journal())
        if (j.find("Ping") != std::string::npos || j.find("Arrived") != std::string::npos) calls.push_back(j);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Ping", "b.Ping"}));
    int warnings = 0;
    for (auto& line : LogLines())
        if (line.text.find("\"Controller\" has no component with a method Arrived") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(TweenTest, LoopsWaitTheirDelayBeforeEveryCycleAndPingPongRunsBack) {
    SceneObject* arrow = Make("Arrow", {1, 2, 3});
    TweenSpec s;
    s.kind = TweenKind::Move;
    s.space = TweenSpace::World;
    s.to = {1, 1.8f, 0};
    // With the z axis included, z runs from 3 to 0 as well, unlike the helper's Moves, which
    // leaves z alone.
    s.axes = kAxisX | kAxisY | kAxisZ;
    s.time = 0.5f;
    s.delay = 0.5f;
    s.loop = LoopType::PingPong;
    StartTween(*arrow, s);
    // Each cycle is 30 frames of waiting and 30 of motion. The object is down at frame 60, waits
    // until 90 and is back up at 120.
    t.Frames(60); // delay + down
    ExpectVec(arrow->transform().position(), {1, 1.8f, 0});
    t.Frames(30); // waits again
    ExpectVec(arrow->transform().position(), {1, 1.8f, 0});
    t.Frames(30); // back up
    ExpectVec(arrow->transform().position(), {1, 2, 3});
    // A loop does not end by itself, so it still counts after a full round trip.
    EXPECT_EQ(t->tweens().CountFor(*arrow), 1u);
    t->tweens().StopAll(*arrow);
    // 45 frames would cover the next wait and half of the way down, so a loop that survived
    // StopAll would show in the position.
    t.Frames(45);
    EXPECT_EQ(t->tweens().count(), 0u);
    ExpectVec(arrow->transform().position(), {1, 2, 3});
}

TEST_F(TweenTest, SpeedTweensLastDistanceOverSpeed) {
    SceneObject* box = Make("Box", {0, 0, 0});
    Tween.MovesSpeed("Box", 3, 4, 5.0f, 0, Ease::Linear); // 5 units at 5 per second: 1 s
    SceneObject* wheel = Make("Wheel");
    Tween.RotationsSpeed("Wheel", 90, 45, 0, Ease::Linear); // 2 s
    t.Frames(59);
    EXPECT_LT(box->transform().position().x, 3.0f);
    t.Frames(1);
    ExpectVec(box->transform().position(), {3, 4, 0});
    // 90 degrees at 45 a second take 120 frames: 59, 1 and these 60.
    t.Frames(60);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 90, 1e-3f);
}

TEST_F(TweenTest, FadeReachesDescendantsThroughTheirMaterials) {
    SceneObject* bowl = Make("Bowl");
    auto* r = bowl->AddComponent<SpriteRenderer>();
    r->color = {1, 0, 0, 1};
    SceneObject* milk = t->CreateObject("Milk", bowl);
    auto* r2 = milk->AddComponent<SpriteRenderer>();
    // Only the parent is named. The child's renderer has to be found through the object tree.
    Tween.FadeSlow("Bowl", 0, 1.0f, 0, Ease::Linear);
    t.Frames(30);
    // The fade is kept in the material and shows in drawColor, while the renderer's own color
    // keeps its alpha of 1.
    EXPECT_NEAR(r->drawColor().a, 0.5f, 1e-3f);
    EXPECT_NEAR(r2->material().color.a, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(r->color.a, 1.0f); // the sprite colour itself is untouched
    t.Frames(30);
    EXPECT_FLOAT_EQ(r2->drawColor().a, 0.0f);
    EXPECT_FLOAT_EQ(r->drawColor().r, 1.0f);
}

TEST_F(TweenTest, ImmediateOperations) {
    SceneObject* o = Make("Jar", {3, 3, 3});
    auto* r = o->AddComponent<SpriteRenderer>();
    // Nothing here advances a frame, so each call must take effect before it returns. The channels
    // come as 0 to 255 and are stored as 0 to 1, so 128 becomes about 0.502.
    Tween.ClrIngredients("Jar", 255, 128, 0, 255);
    EXPECT_FLOAT_EQ(r->color.r, 1.0f);
    EXPECT_FLOAT_EQ(r->color.g, 128.0f / 255);
    EXPECT_FLOAT_EQ(r->color.b, 0.0f);
    EXPECT_FLOAT_EQ(r->color.a, 1.0f);
    // These two setters also put z to 0, as the checks show: the position's z drops from 3 to 0.
    // The tweened Moves and Scales keep z.
    Tween.LocalScale("Jar", 2, 3);
    ExpectVec(o->transform().localScale(), {2, 3, 0}, 0);
    Tween.LocalPosition("Jar", 1, 2);
    ExpectVec(o->transform().localPosition(), {1, 2, 0}, 0);
    Tween.SortingOrders("Jar", 51);
    EXPECT_EQ(r->sortingOrder, 51);
    // The renderer gets a material of its own for this, so that other users of the shared one do
    // not fade with it.
    Tween.ClrRendrerMaterial("Jar", 0.25f);
    EXPECT_FLOAT_EQ(r->drawColor().a, 0.25f);
    EXPECT_FLOAT_EQ(r->sharedMaterial().color.a, 1.0f); // the shared material stays as it was
}

TEST_F(TweenTest, MissingOrInactiveObjectIsReportedAndNothingHappens) {
    SceneObject* hidden = Make("Hidden");
    // An inactive object is treated just like a missing one, and the same message is logged for
    // both.
    hidden->SetActive(false);
    Tween.Moves("Nobody", 1, 1, 1, 0, Ease::Linear);
    Tween.Moves("Hidden", 1, 1, 1, 0, Ease::Linear);
    Tween.Clr("Nobody", 0);
    EXPECT_EQ(t->tweens().count(), 0u);
    EXPECT_TRUE(LogContains("Moves: no active object named \"Nobody\""));
    EXPECT_TRUE(LogContains("Moves: no active object named \"Hidden\""));
    EXPECT_TRUE(LogContains("Clr: no active object named \"Nobody\""));
}

// A step that runs every frame on a broken scene names each missing piece once, not once a frame.
TEST_F(TweenTest, EachMissingPieceIsNamedOnceForEachOperation) {
    Make("Bare"); // no sprite renderer
    ClearLog();
    // The loop stands for three frames of a step that repeats its calls. No time has to pass,
    // because the messages are written by the calls themselves.
    for (int frame = 0; frame < 3; ++frame) {
        Tween.Moves("Nobody", 1, 1, 1, 0, Ease::Linear);
        Tween.LocalPosition("Nobody", 1, 1);
        Tween.Clr("Bare", 0);
        Tween.SortingOrders("Bare", 3);
    }
    auto count = [](const std::string& text) {
        return std::count_if(LogLines().begin(), LogLines().end(), [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
    };
    // The same name is reported again for another operation: "Nobody" once for Moves and once for
    // LocalPosition.
    for (const char* line : {"Moves: no active object named \"Nobody\"", "LocalPosition: no active object named \"Nobody\"",
                             "Clr: \"Bare\" has no sprite renderer", "SortingOrders: \"Bare\" has no sprite renderer"})
        EXPECT_EQ(count(line), 1) << line;
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweensQuietly) {
    SceneObject* box = Make("Box");
    Make("Ctl")->AddComponent<Probe>()->tag = "ctl";
    // The controller is a separate object that stays alive, so a missing Ping is due to the
    // destroyed target and not to a lost receiver.
    Tween.Moves("Box", 1, 1, 0.5f, 0, Ease::Linear, &Probe::Ping, t->Find("Ctl"));
    t.Frames(5);
    box->Destroy();
    // The move would have ended at frame 30, so 60 more frames leave ample time for a late
    // callback.
    t.Frames(60);
    EXPECT_EQ(t->tweens().count(), 0u);
    for (auto& line : Probe::Journal()) EXPECT_EQ(line.find("Ping"), std::string::npos);
}

TEST_F(TweenTest, EndValuesAreSetExactly) {
    // From these starts, from + (end - from) * 1 misses 0.3, 0.9 and 1.7 in the last digits.
    SceneObject* box = Make("Box", {5.3f, -2.7f, 0});
    box->transform().SetLocalScale({13.46f, 7.77f, 1});
    box->AddComponent<SpriteRenderer>()->SetSprite("Fixture/box");
    Tween.Moves("Box", 0.3f, 0.9f, 1.0f, 0, Ease::EaseOutSine);
    Tween.Scales("Box", 0.3f, 1.7f, 0.7f, 0, Ease::EaseOutBack);
    Tween.FadeSlow("Box", 0.3f, 0.9f, 0, Ease::Linear);
    // The longest of the three tweens takes 60 frames. The scale ends after 42 and the fade after
    // 54.
    t.Frames(61);
    // EXPECT_EQ is needed here, since EXPECT_FLOAT_EQ would forgive the last-digit error that this
    // test looks for.
    EXPECT_EQ(box->transform().localPosition().x, 0.3f);
    EXPECT_EQ(box->transform().localPosition().y, 0.9f);
    EXPECT_EQ(box->transform().localScale().x, 0.3f);
    EXPECT_EQ(box->transform().localScale().y, 1.7f);
    EXPECT_EQ(box->GetComponent<SpriteRenderer>()->material().color.a, 0.3f);
    // A ping-pong's way back ends exactly where it began.
    SceneObject* arrow = Make("Arrow", {0.1f, 0.2f, 0});
    StartTween(*arrow, TweenSpec::Move({0.3f, 0.6f}).Over(0.5f).Eased(Ease::EaseOutSine).Looping(LoopType::PingPong));
    // Half a second each way without a delay: frame 60 is the end of the first way back.
    t.Frames(60);
    EXPECT_EQ(arrow->transform().localPosition().x, 0.1f);
    EXPECT_EQ(arrow->transform().localPosition().y, 0.2f);
}

TEST_F(TweenTest, RotationChangesOnlyZEvenWhenSomethingElseTiltsTheObjectMidway) {
    // World and local rotation are both tried, on separate arms that have no parent.
    for (TweenSpace space : {TweenSpace::World, TweenSpace::Local}) {
        SceneObject* arm = Make(space == TweenSpace::World ? "WorldArm" : "LocalArm");
        StartTween(*arm, TweenSpec::Rotate(90).In(space).Over(1.0f));
        t.Frames(30);
        Vec3 half = arm->transform().localEulerAngles();
        EXPECT_NEAR(half.z, 45, 0.01f);
        // The tilt is written between two steps. The tween may then change z only, so 30 and 40
        // must still be there at the end.
        arm->transform().SetLocalEulerAngles({30, 40, half.z}); // a tilt from elsewhere
        // 45 of 60 frames done: 90 * 45 / 60 = 67.5.
        t.Frames(15);
        Vec3 on = arm->transform().localEulerAngles();
        EXPECT_NEAR(on.x, 30, 0.01f);
        EXPECT_NEAR(on.y, 40, 0.01f);
        EXPECT_NEAR(on.z, 67.5f, 0.01f);
        t.Frames(15);
        Vec3 end = arm->transform().localEulerAngles();
        EXPECT_NEAR(end.x, 30, 0.01f);
        EXPECT_NEAR(end.y, 40, 0.01f);
        EXPECT_NEAR(end.z, 90, 0.01f);
    }
}

TEST_F(TweenTest, LoopsShorterThanAFrameKeepUpWithGameTimeOneCallbackACycle) {
    SceneObject* spinner = Make("Spinner");
    spinner->AddComponent<Probe>()->tag = "spin";
    // 4 ms cycles: about four in every frame at 60 frames a second.
    StartTween(*spinner, TweenSpec::Scale({2, 2}).Over(0.004f).Looping(LoopType::Loop).Then(&Probe::Ping, spinner));
    Probe::Journal().clear();
    t.Run(1.0);
    const int pings = static_cast<int>(std::count(Probe::Journal().begin(), Probe::Journal().end(), "spin.Ping"));
    // One second holds 1 / 0.004 = 250 cycles. The margin of 1 allows for rounding at the edge of
    // the last frame.
    EXPECT_NEAR(pings, 250, 1);

    // Cycles far shorter than a frame: a bounded number of callbacks a frame, and the tween
    // still keeps pace (its next cycle ends within one cycle of game time).
    SceneObject* buzz = Make("Buzz");
    buzz->AddComponent<Probe>()->tag = "buzz";
    // A frame holds more than 16,000 cycles of a microsecond. Calling back for each would stall
    // the frame, so every step stops at kMaxCyclesPerStep callbacks, and ten frames give exactly
    // ten times that.
    StartTween(*buzz, TweenSpec::Move({1, 0}).Over(1e-6f).Looping(LoopType::PingPong).Then(&Probe::Ping, buzz));
    Probe::Journal().clear();
    t.Frames(10);
    const int buzzes = static_cast<int>(std::count(Probe::Journal().begin(), Probe::Journal().end(), "buzz.Ping"));
    EXPECT_EQ(buzzes, 10 * TweenService::kMaxCyclesPerStep);
    // However many cycles were passed over, the position must lie between the two ends and be
    // neither beyond them nor NaN.
    const float x = buzz->transform().localPosition().x;
    EXPECT_TRUE(x >= 0 && x <= 1) << x;
}

TEST_F(TweenTest, LoopsWithoutATimeOrWithNaNsAreRefusedWithOneError) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* what; TweenSpec tween; };
    // These loops have no usable length, so they could never finish a cycle in a meaningful way.
    // In the last case the distance from scale 1 to 1 is 0, and at any speed that takes no time.
    const Case cases[] = {
        {"NaN time", TweenSpec::Scale({2, 2}).Over(nan).Looping(LoopType::Loop)},
        {"NaN delay", TweenSpec::Scale({2, 2}).Over(0.5f).After(nan).Looping(LoopType::PingPong)},
        {"zero time", TweenSpec::Scale({2, 2}).Over(0).Looping(LoopType::Loop)},
        {"NaN speed", TweenSpec::Rotate(90).AtSpeed(nan).Looping(LoopType::Loop)},
        {"at a speed, nowhere to go", TweenSpec::Scale({1, 1}).AtSpeed(2).Looping(LoopType::Loop)},
    };
    for (const auto& c : cases) {
        SceneObject* o = Make(c.what);
        o->AddComponent<Probe>()->tag = "looper";
        ClearLog();
        Probe::Journal().clear();
        TweenSpec tween = c.tween;
        StartTween(*o, tween.Then(&Probe::Ping, o));
        // Thirty frames show that the error is written once and not in each frame.
        t.Frames(30);
        // A refused loop never completes, so its callback must not run. The tween without a loop
        // below does complete and must call.
        EXPECT_EQ(std::count(Probe::Journal().begin(), Probe::Journal().end(), "looper.Ping"), 0) << c.what;
        EXPECT_EQ(t->tweens().CountFor(*o), 0u) << c.what;
        int errors = 0;
        for (auto& line : LogLines())
            if (line.level == LogLevel::Error && line.text.find("tween on \"" + std::string(c.what) + "\"") != std::string::npos) ++errors;
        EXPECT_EQ(errors, 1) << c.what;
        o->Destroy();
    }
    // Without a loop, a time that is not a number ends the tween at once, with its callback.
    SceneObject* once = Make("Once");
    once->AddComponent<Probe>()->tag = "once";
    Probe::Journal().clear();
    StartTween(*once, TweenSpec::Move({1, 1}).Over(nan).After(nan).Then(&Probe::Ping, once));
    t.Frames(2);
    EXPECT_EQ(std::count(Probe::Journal().begin(), Probe::Journal().end(), "once.Ping"), 1);
    // Tolerance 0: the tween has to put the object exactly on its target, even though no time
    // could be worked out.
    ExpectVec(once->transform().localPosition(), {1, 1, 0}, 0);
}

TEST_F(TweenTest, StopAllAndCountsAnswerAtOnceAndLaterTweensRun) {
    SceneObject* a = Make("A");
    SceneObject* b = Make("B");
    StartTween(*a, TweenSpec::Move({1, 0}).Over(1));
    // Still waiting out its delay, this tween counts as running all the same, which makes two for
    // the object.
    StartTween(*a, TweenSpec::Scale({2, 2}).Over(1).After(0.5f));
    const uint64_t bMove = StartTween(*b, TweenSpec::Move({0, 1}).Over(1));
    EXPECT_EQ(t->tweens().CountFor(*a), 2u);
    EXPECT_EQ(t->tweens().count(), 3u);
    t.Frames(10);
    // Ten frames are fewer than the 30 of the delay, so the scale has not touched the object yet.
    t->tweens().StopAll(*a);
    EXPECT_EQ(t->tweens().CountFor(*a), 0u); // before any further step
    EXPECT_EQ(t->tweens().count(), 1u);
    EXPECT_TRUE(t->tweens().IsRunning(bMove));
    // StopAll clears what is there and does not block the object: a new move starts from where the
    // old one stopped.
    const uint64_t again = StartTween(*a, TweenSpec::Move({-1, 0}).Over(0.5f));
    EXPECT_EQ(t->tweens().CountFor(*a), 1u);
    t.Frames(30);
    EXPECT_FLOAT_EQ(a->transform().localPosition().x, -1.0f);
    EXPECT_FLOAT_EQ(a->transform().localScale().x, 1.0f); // the stopped scale never began
    EXPECT_FALSE(t->tweens().IsRunning(again));
    // b's move needs 60 frames and only 40 have passed. Stopping another object's tweens must not
    // end it.
    EXPECT_TRUE(t->tweens().IsRunning(bMove));
}

// Replaces the scene from a tween's callback, in the middle of a step.
class SceneSwapper : public Component {
    CP_COMPONENT(SceneSwapper)
public:
    // Loading the scene frees the object that owns this component, so nothing of the component may
    // be used after the call.
    void Swap() { object().runtime().LoadSceneNow(2); }
};
const ClassInfo& SceneSwapper::Info() {
    // Built at the first call and shared by all later ones, as with any function-local static.
    static const ClassInfo info = ClassBuilder<SceneSwapper>("SceneSwapper").method("Swap", &SceneSwapper::Swap).build();
    return info;
}

TEST_F(TweenTest, ObjectsFreedInTheMiddleOfAStepTakeTheirTweensWithThem) {
    t.Scene(R"({"objects": [ {"name": "First"}, {"name": "Second"} ]})");
    SceneObject* first = t->Find("First");
    auto* swapper = first->AddComponent<SceneSwapper>();
    StartTween(*first, TweenSpec::Move({1, 0}).Over(0.1f).Then(&SceneSwapper::Swap, swapper->object()));
    // The lengths and delays differ, so that no tween is dropped as identical to another. Each
    // lasts at least a second, so none can finish within the ten frames below, and a count of zero
    // has to come from the swap.
    for (int i = 0; i < 50; ++i) StartTween(*t->Find("Second"), TweenSpec::Scale({2, 2}).Over(1 + i * 0.01f).After(i * 0.001f));
    t.Frames(10); // the swap frees both objects while their tweens are being stepped
    // The scene above has no "Truck", so finding one proves that the callback ran and the new
    // scene is in place. The move that triggers it ends after 6 frames.
    EXPECT_NE(t->Find("Truck"), nullptr);
    EXPECT_EQ(t->tweens().count(), 0u);
    // No check follows: these frames only have to run without touching the freed objects.
    t.Frames(5);
}

} // namespace
