// The mixing stage on its real scene where a walkthrough cannot see the fault: the wheel's bar
// grows by the time the wheel is turned (never by the angle, never while it is held still) and
// completes once, just above full; and a scene without the named objects runs on, naming each
// missing object once.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/stages/mixing/DragRotation.h"
#include "game/stages/mixing/Mixing.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

constexpr int kMixingScene = 3;

struct Wheel {
    explicit Wheel(double fps = 60) : t(std::filesystem::path(CHILLY_SOURCE_CONTENT), fps) {
        EXPECT_TRUE(t->LoadSceneNow(kMixingScene));
        t.Frames(1);
        Obj("Mixing").GetComponent<Mixing>()->Wheel1RD();
        t.Frames(1); // the wheel's drag component starts
    }
    SceneObject& Obj(const std::string& name) {
        SceneObject* o = t->Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    float Bar() { return Obj("Bar2").GetComponent<SpriteRenderer>()->size().y; }
    bool Swirling() { return Obj("MilkMixing").GetComponent<Animator>()->enabled(); }
    bool Turnable() { return Obj("Wheel1").GetComponent<DragRotation>() != nullptr; }
    // One frame with the pointer `radius` from the wheel's centre at `degrees` around it.
    void Frame(float degrees, bool held, float radius = 0.6f) {
        Vec3 c = Obj("Wheel1").transform().position();
        float a = degrees * kDegToRad;
        Vec3 s = t->mainCamera()->WorldToScreenPoint({c.x + radius * std::cos(a), c.y + radius * std::sin(a), 0});
        t->Frame(t.dt(), InputState{{s.x, s.y}, held});
    }
    // Pressed at `from`, turned by `step` degrees a frame for `frames` frames, released.
    void Turn(float from, float step, int frames) {
        Frame(from, true);
        for (int i = 1; i <= frames; ++i) Frame(from + step * i, true);
        Frame(from + step * frames, false);
    }
    float Step() const { return DragRotation::kGrowthPerSecond * static_cast<float>(t.dt()); }

    test::TestRuntime t;
};

TEST(MixingWheel, TheBarGrowsByTurningTimeNotByAngle) {
    Wheel w;
    const float start = w.Bar();

    // Held still for two seconds: the first drag frame advances once, nothing after it.
    w.Turn(30, 0, 120);
    EXPECT_NEAR(w.Bar() - start, w.Step(), 1e-5f);
    EXPECT_FALSE(w.Swirling()) << "a release stops the bowl";

    // A slow and a fast turn of the same length add the same: one step every second frame.
    float before = w.Bar();
    w.Turn(30, 0.25f, 120);
    const float slow = w.Bar() - before;
    before = w.Bar();
    w.Turn(30, -15, 120);
    const float fast = w.Bar() - before;
    EXPECT_NEAR(slow, 60 * w.Step(), 1.5f * w.Step());
    EXPECT_NEAR(fast, slow, 1.5f * w.Step());
    EXPECT_TRUE(w.Turnable());
}

TEST(MixingWheel, TheWheelFollowsThePointerWithoutAJump) {
    Wheel w;
    // Grabbed at 30 degrees and carried a quarter turn on: the wheel turns a quarter from 0.
    w.Frame(30, true);
    for (int i = 1; i <= 30; ++i) w.Frame(30 + 3.0f * i, true);
    float z = w.Obj("Wheel1").transform().eulerAngles().z;
    EXPECT_NEAR(z, 90, 1e-2f);
    w.Frame(120, false);
    // Grabbed again elsewhere, it keeps its angle until the pointer moves.
    w.Frame(-100, true);
    w.Frame(-100, true);
    EXPECT_NEAR(w.Obj("Wheel1").transform().eulerAngles().z, 90, 1e-2f);
    w.Frame(-100, false);
}

TEST(MixingWheel, AFullBarEndsTheTurningOnceJustAboveFull) {
    for (double fps : {30.0, 60.0, 144.0}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        Wheel w(fps);
        float angle = 0;
        w.Frame(angle, true);
        for (int i = 0; i < 5000 && w.Turnable(); ++i) w.Frame(angle += 6, true);
        ASSERT_FALSE(w.Turnable());
        EXPECT_GT(w.Bar(), DragRotation::kFullHeight);
        EXPECT_LE(w.Bar(), DragRotation::kFullHeight + w.Step() + 1e-5f);
        EXPECT_EQ(w.Obj("Wheel1").GetComponent<BoxCollider2D>(), nullptr);
        EXPECT_EQ(w.Obj("Rot").GetComponent<SpriteRenderer>()->color.a, 0.0f);
        // The wheel no longer answers: the bar and the swirling bowl stay as they are.
        const float full = w.Bar();
        for (int i = 0; i < 20; ++i) w.Frame(angle += 6, true);
        w.Frame(angle, false);
        w.Turn(0, 10, 30);
        EXPECT_EQ(w.Bar(), full);
        EXPECT_TRUE(w.Swirling()) << "the bowl goes on swirling for the rest of the stage";
    }
}

TEST(MixingStage, AnEmptySceneRunsOnNamingEachMissingObjectOnce) {
    test::TestRuntime t;
    ClearLog();
    t.Scene(R"({"name": "bare", "objects": [
        {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
        {"name": "Mixing", "components": [{"type": "Mixing"}]}]})");
    GameManager::Instance().IceCreams = 2;
    t.Run(2);
    auto count = [](const std::string& text) {
        return std::count_if(LogLines().begin(), LogLines().end(), [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("Mixing: no active object named \"Arrow\""), 1);
    EXPECT_EQ(count("Mixing: no active object named \"MilkBottle1\""), 1);
    EXPECT_EQ(count("Mixing: no active object named \"OnBtn\""), 1);
    EXPECT_EQ(GameManager::Instance().MilkCount, 1);
}

} // namespace
