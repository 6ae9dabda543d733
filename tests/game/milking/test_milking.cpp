// The milking stage on its real scene: the intro keeps the teats inert, holding a teat fills the
// bar through the teat's milking animation, and the Next button only answers once it has arrived.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/stages/milking/MilkFillingBal.h"
#include "game/stages/milking/Milking.h"
#include "platform/Animator.h"
#include "platform/AudioDevice.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

constexpr int kMilkingScene = 2;

// Remembers which clips were started, so a click is heard even after its scene is gone.
class RecordingAudio : public AudioDevice {
public:
    int Play(const std::string& clip, bool, float) override {
        played.push_back(clip);
        return static_cast<int>(played.size());
    }
    void Stop(int) override {}
    void SetVolume(int, float) override {}
    long Count(const std::string& clip) const { return std::count(played.begin(), played.end(), clip); }
    std::vector<std::string> played;
};

struct Stage {
    explicit Stage(double fps = 60) : t(std::filesystem::path(CHILLY_SOURCE_CONTENT), fps) {
        audio = std::make_shared<RecordingAudio>();
        t->SetAudioDevice(audio);
        EXPECT_TRUE(t->LoadSceneNow(kMilkingScene));
    }

    SceneObject& Obj(const std::string& name) {
        SceneObject* o = t->Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    Milking& controller() { return *Obj("Milking").GetComponent<Milking>(); }
    std::string State(const std::string& teat) { return Obj(teat).GetComponent<Animator>()->currentState(); }
    float BarHeight() { return Obj("Bar1").GetComponent<SpriteRenderer>()->size().y; }
    Vec2 CentreOf(const std::string& name) {
        Vec3 c = Obj(name).GetComponent<SpriteRenderer>()->bounds().center();
        return {c.x, c.y};
    }
    // The pointer as the back end reports it: pixels of a world point.
    InputState Pointer(Vec2 world, bool held) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint({world.x, world.y, 0});
        return {{s.x, s.y}, held};
    }
    void Hold(Vec2 world, double seconds) { t.Run(seconds, Pointer(world, true)); }
    void Up(Vec2 world, double seconds) { t.Run(seconds, Pointer(world, false)); }
    // Frames with the pointer up until the intro picture has gone and the teats react.
    void PastIntro() {
        while (!controller().CowAlert && t->time() < 5) t.Frames(1, Pointer({0, 4}, false));
        ASSERT_TRUE(controller().CowAlert);
    }

    test::TestRuntime t;
    std::shared_ptr<RecordingAudio> audio;
};

TEST(MilkingStage, PressesDuringTheIntroChangeNothing) {
    // The intro ends at 3 s (0.5 + 1 + 0.5 + 1); a press at any moment before it is ignored.
    for (double pressAt : {0.1, 1.5, 2.85}) {
        SCOPED_TRACE("press at " + std::to_string(pressAt) + " s");
        Stage s;
        Vec2 teat = s.CentreOf("C2");
        s.Up(teat, pressAt);
        MilkFillingBal::Bars = true; // as a fill still running would leave it
        s.Hold(teat, 0.05);
        s.Up(teat, 0.05);
        EXPECT_EQ(s.State("C2"), "MilkStopAnim");
        EXPECT_EQ(s.controller().CurrentPlayed(), nullptr);
        EXPECT_TRUE(MilkFillingBal::Bars) << "a release during the intro must not stop the bar";
        EXPECT_FLOAT_EQ(s.BarHeight(), 0.716f);
    }
}

TEST(MilkingStage, AfterTheIntroAPressMilksTheTeatAndAReleaseStopsTheBar) {
    Stage s;
    s.PastIntro();
    Vec2 teat = s.CentreOf("C2");
    s.Hold(teat, 0.5);
    EXPECT_EQ(s.State("C2"), "CowMilk1Anim");
    EXPECT_EQ(s.controller().CurrentPlayed(), &s.Obj("C2"));
    EXPECT_GT(s.BarHeight(), 0.716f + 0.4f);
    s.Up(teat, 0.05);
    float stopped = s.BarHeight();
    EXPECT_EQ(s.State("C2"), "CowMilk1BAnim");
    s.Up(teat, 0.5);
    EXPECT_FLOAT_EQ(s.BarHeight(), stopped);
}

TEST(MilkingStage, EachMilkingTeatUnderThePointerAddsOneUnitPerSecond) {
    // With two teats on the same spot one press starts both milking animations, so two growing
    // sequences run until the release ends them both.
    struct Case { bool overlap; float rate; };
    for (Case c : {Case{false, 1.0f}, Case{true, 2.0f}}) {
        SCOPED_TRACE(c.overlap ? "two teats" : "one teat");
        Stage s;
        if (c.overlap) s.Obj("C3").transform().SetLocalPosition(s.Obj("C2").transform().localPosition());
        s.PastIntro();
        Vec2 at = s.CentreOf("C2");
        s.Hold(at, 0.1);
        EXPECT_EQ(s.State("C2"), "CowMilk1Anim");
        EXPECT_EQ(s.State("C3"), c.overlap ? "CowMilk1Anim" : "MilkStopAnim");
        const int frames = 30;
        float before = s.BarHeight();
        s.t.Frames(frames, s.Pointer(at, true));
        EXPECT_NEAR(s.BarHeight() - before, c.rate * frames * s.t.dt(), 1e-4);
        s.Up(at, 0.05);
        float stopped = s.BarHeight();
        s.Up(at, 0.3);
        EXPECT_FLOAT_EQ(s.BarHeight(), stopped);
        // the release animation goes to the teat whose collider took the press: the top one
        SceneObject* top = s.controller().CurrentPlayed();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->name(), c.overlap ? "C3" : "C2");
        EXPECT_EQ(s.State(top->name()), "CowMilk1BAnim");
    }
}

TEST(MilkingStage, TheBarStopsWithinOneFrameAboveFull) {
    for (double fps : {30.0, 50.0, 60.0, 144.0}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        Stage s(fps);
        s.PastIntro();
        Vec2 teat = s.CentreOf("C1");
        s.Hold(teat, 3.0); // longer than the fill takes
        float full = s.BarHeight();
        EXPECT_GT(full, MilkFillingBal::kFullHeight);
        EXPECT_LE(full, MilkFillingBal::kFullHeight + s.t.dt() + 1e-5);
        EXPECT_FALSE(s.controller().FinalBtn);
        s.Hold(teat, 0.5);
        EXPECT_FLOAT_EQ(s.BarHeight(), full) << "milking on does not grow a full bar";
    }
}

TEST(MilkingStage, NextAnswersOnlyOnceItHasArrived) {
    Stage s;
    s.PastIntro();
    Vec2 teat = s.CentreOf("C2");
    while (s.controller().FinalBtn && s.t->time() < 10) s.t.Frames(1, s.Pointer(teat, true));
    ASSERT_FALSE(s.controller().FinalBtn);
    EXPECT_GE(s.BarHeight(), MilkFillingBal::kFullHeight) << "the button comes only for a full bar";
    const double full = s.t->time();
    s.Up(teat, 0.05);

    // Nearly there: a press on the button where it is drawn does nothing.
    s.Up(teat, 1.3);
    ASSERT_FALSE(s.controller().Next);
    Vec2 button = s.CentreOf("NextBtn");
    s.Hold(button, s.t.dt());
    s.Up(button, s.t.dt());
    EXPECT_EQ(s.t->sceneIndex(), kMilkingScene);
    EXPECT_EQ(s.audio->Count("click"), 0);

    while (!s.controller().Next && s.t->time() < full + 3) s.t.Frames(1, s.Pointer(button, false));
    EXPECT_NEAR(s.t->time() - full, 1.5, 2 * s.t.dt());
    Vec3 arrived = s.Obj("NextBtn").transform().localPosition();
    EXPECT_NEAR(arrived.x, 4.9f, 1e-4);
    EXPECT_NEAR(arrived.y, -3.05f, 1e-4);
    EXPECT_NEAR(arrived.z, 0.0f, 1e-6) << "a tapped sprite must lie in the plane z = 0";

    s.t.Frames(1, s.Pointer(s.CentreOf("NextBtn"), true));
    EXPECT_EQ(s.t->sceneIndex(), 3);
    EXPECT_EQ(s.audio->Count("click"), 1);
}

TEST(MilkingStage, MissingObjectsAreReportedOnceAndTheStageGoesOn) {
    Stage s;
    s.PastIntro();
    s.Obj("Bar1").Destroy();
    ClearLog();
    Vec2 teat = s.CentreOf("C2");
    s.Hold(teat, 0.5);
    s.Up(teat, 0.5);
    EXPECT_EQ(s.State("C2"), "CowMilk1BAnim");
    auto mentions = [](const std::string& what) {
        return std::count_if(LogLines().begin(), LogLines().end(),
                             [&](const LogLine& l) { return l.text.rfind("Milking:", 0) == 0 && l.text.find(what) != std::string::npos; });
    };
    EXPECT_EQ(mentions("\"Bar1\""), 1);
    EXPECT_TRUE(LogContains("MilkFillingBal on \"C2\": no active \"Bar1\""));
}

} // namespace
