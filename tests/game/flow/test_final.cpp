// The final scene on the real content: the tyres stop where they are, and Home and Replay unlock
// the milk bar before the scene changes. The rating prompt records only a yes.
#include <gtest/gtest.h>

#include "game/ads/GrownUpCheck.h"
#include "game/presentation/CountingAudio.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Settings.h"
#include "platform/SpriteButton.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

struct FinalTest : ::testing::Test {
    test::TestRuntime t{test::GameContent(), 64};
    void SetUp() override {
        ASSERT_TRUE(t->LoadSceneNow(8));
        t.Frames(1);
    }
    float TyreAngle(int n) { return t->Find("Tyre" + std::to_string(n))->transform().eulerAngles().z; }
};

TEST_F(FinalTest, TyresSpinOnTheWayAndStopAtOnceWhenTheTruckStops) {
    EXPECT_FALSE(t->Find("Canvas")->GetComponent<Animator>()->enabled());
    t.Run(1);
    EXPECT_GT(t->tweens().CountFor(*t->Find("Tyre1")), 0u);
    t.Run(5.6); // past 6.5 s: the truck has stopped
    ASSERT_TRUE(t->Find("Canvas")->GetComponent<Animator>()->enabled());
    EXPECT_EQ(t->tweens().CountFor(*t->Find("Tyre1")), 0u);
    EXPECT_EQ(t->tweens().CountFor(*t->Find("Tyre2")), 0u);
    float a1 = TyreAngle(1), a2 = TyreAngle(2);
    t.Run(2);
    EXPECT_FLOAT_EQ(TyreAngle(1), a1);
    EXPECT_FLOAT_EQ(TyreAngle(2), a2);
    EXPECT_FALSE(t->Find("Truck")->GetComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(LogContains("task-done celebration")); // every effect and voice is in the scene
}

TEST_F(FinalTest, HomeAndReplayUnlockBeforeTheSceneChanges) {
    struct Case { const char* button; int scene; };
    for (Case c : {Case{"Home", 0}, Case{"Replay", 1}}) {
        ASSERT_TRUE(t->LoadSceneNow(8));
        t->settings().DeleteKey("lock");
        t.Run(8.5);
        t->Find(c.button)->GetComponent<Button>()->Click();
        EXPECT_EQ(t->settings().GetInt("lock"), 1) << c.button;
        EXPECT_EQ(t->sceneIndex(), 8);
        t.Frames(1);
        EXPECT_EQ(t->sceneIndex(), c.scene) << c.button;
    }
}

// The picture at the end: the kid has jumped in beside the truck, not in front of it, and the
// truck's cargo window shows the three boxes the child loaded.
TEST_F(FinalTest, AtTheEndTheKidStandsClearOfTheLoadedTruck) {
    t.Run(8.5);
    const Bounds kid = t->Find("Kid")->GetComponent<SpriteRenderer>()->bounds();
    const Bounds truck = t->Find("Truck")->GetComponent<SpriteRenderer>()->bounds();
    EXPECT_GT(kid.min.x, truck.max.x);
    for (int n = 1; n <= 3; ++n) {
        SceneObject* box = t->Find("Cargo" + std::to_string(n));
        ASSERT_NE(box, nullptr) << n;
        const Bounds b = box->GetComponent<SpriteRenderer>()->bounds();
        EXPECT_TRUE(truck.contains({b.min.x, b.min.y, truck.min.z}) && truck.contains({b.max.x, b.max.y, truck.min.z})) << n;
    }
}

// The freezer's prompt, with a Next button that is a button in the scene (as in the game) or on
// the UI canvas: either way the answer switches it on.
std::string FreezerPrompt(bool sceneButton) {
    const std::string next = sceneButton
        ? R"({ "name": "NextBtn", "active": false, "components": [ { "type": "BoxCollider2D" }, { "type": "SpriteButton", "enabled": false } ] })"
        : R"({ "name": "NextBtn", "active": false, "components": [ { "type": "Image" }, { "type": "Button", "enabled": false } ] })";
    return R"({ "objects": [
  { "name": "Ads", "components": [ { "type": "MobAdsNetwork", "PackageName": "io.chillypops.game" } ] },
  { "name": "Prompt", "components": [ { "type": "RateUs", "rateUsBox": "RateBox", "nextBtn": "NextBtn" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "RateBox" },
    )" + next + " ] } ] }";
}

TEST(RatingPrompt, YesRecordsAndOpensTheStoreNoOnlyCloses) {
    struct Case { const char* answer; bool rated; std::size_t links; };
    for (bool sceneButton : {false, true}) {
        for (Case c : {Case{"BtnNo", false, 0}, Case{"BtnYes", true, 1}}) {
            test::TestRuntime t;
            t.Scene(FreezerPrompt(sceneButton), 5);
            t.Frames(1);
            t->Find("Prompt")->CallMethod(c.answer);
            if (GrownUpCheck* check = GrownUpCheck::Current()) {
                // the store page only after the grown-up check
                EXPECT_FALSE(t->settings().HasKey("rated"));
                EXPECT_TRUE(t->app().openedLinks().empty());
                for (char d : std::to_string(check->number)) check->Key(d - '0');
            }
            EXPECT_EQ(t->settings().HasKey("rated"), c.rated) << c.answer;
            EXPECT_EQ(t->app().openedLinks().size(), c.links) << c.answer;
            EXPECT_FALSE(t->FindAny("RateBox")->activeSelf());
            SceneObject* next = t->FindAny("NextBtn");
            EXPECT_TRUE(next->activeSelf());
            if (sceneButton) EXPECT_TRUE(next->GetComponent<SpriteButton>()->enabled()) << c.answer;
            else EXPECT_TRUE(next->GetComponent<Button>()->enabled()) << c.answer;
        }
    }
}

} // namespace
