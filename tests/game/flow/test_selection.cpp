// The selection screen: what "lock" unlocks, the product always starting at 1, a choice made
// once, and the bar that decides when the milking stage loads.
#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/flow/SelectionS.h"
#include "platform/ParticleSystem.h"
#include "platform/Rendering.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// The bar starts 0.5 short of full: one second of filling. The padlock is a sprite here.
constexpr const char* kSelection = R"({ "objects": [
  { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera", "aspect": 1.5 } ] },
  { "name": "Selection", "components": [ { "type": "SelectionS", "Fill": "Fill" } ] },
  { "name": "IceCream1", "components": [ { "type": "ParticleSystem", "loop": true } ] },
  { "name": "Lock", "components": [ { "type": "SpriteRenderer", "sprite": "Fixture/box" } ] },
  { "name": "Fill", "children": [
    { "name": "Bar", "components": [ { "type": "SpriteRenderer", "sprite": "Fixture/panel", "drawMode": "sliced",
                                       "size": [3.268829, 0.2562163] } ] } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Flavour1Btn", "position": [-3, 0], "components": [ { "type": "Image", "size": [3, 3] },
        { "type": "Button", "onClick": { "target": "Selection", "method": "NextScene", "argument": 1 } } ] },
    { "name": "Flavour2Btn", "position": [3, 0], "components": [ { "type": "Image", "size": [3, 3] },
        { "type": "Button", "interactable": true, "onClick": { "target": "Selection", "method": "NextScene", "argument": 2 } } ] } ] } ] })";

struct SelectionTest : ::testing::Test {
    test::TestRuntime t{test::FixtureContent(), 64};
    void Open() {
        t.Scene(kSelection, 1);
        t.Frames(1);
    }
    Button* Product(int n) { return t->Find("Flavour" + std::to_string(n) + "Btn")->GetComponent<Button>(); }
    SelectionS* Screen() { return t->Find("Selection")->GetComponent<SelectionS>(); }
};

TEST_F(SelectionTest, LockDecidesWhetherTheMilkBarCanBeChosen) {
    struct Case { int lock; bool present; bool interactable; float padlockAlpha; };
    // Only 1 unlocks; 0 or no key locks; another value leaves the scene's own state alone.
    for (Case c : {Case{0, false, false, 1}, Case{0, true, false, 1}, Case{1, true, true, 0}, Case{2, true, true, 1}}) {
        if (c.present) t->settings().SetInt("lock", c.lock);
        else t->settings().DeleteKey("lock");
        Open();
        EXPECT_EQ(Product(2)->interactable, c.interactable) << "lock " << c.lock;
        EXPECT_EQ(t->Find("Lock")->GetComponent<SpriteRenderer>()->color.a, c.padlockAlpha) << "lock " << c.lock;
        EXPECT_TRUE(Product(1)->interactable);
    }
}

TEST_F(SelectionTest, ProductIsBackToOneOnEveryVisitAndTheFillIsHidden) {
    GameManager::Instance().IceCreams = 2; // the milk bar was played last time
    Open();
    EXPECT_EQ(GameManager::Instance().IceCreams, 1);
    EXPECT_FLOAT_EQ(t->mainCamera()->aspect, 1.7708334f);
    EXPECT_FALSE(Screen()->isOk);
    EXPECT_FALSE(t->FindAny("Fill")->activeSelf());
    EXPECT_TRUE(t->Find("IceCream1")->GetComponent<ParticleSystem>()->isPlaying());
}

TEST_F(SelectionTest, AChoiceDisablesBothButtonsAtOnce) {
    t->settings().SetInt("lock", 1);
    Open();
    t->Find("Selection")->CallMethod("NextScene", 2);
    EXPECT_EQ(GameManager::Instance().IceCreams, 2);
    EXPECT_FALSE(Product(1)->enabled());
    EXPECT_FALSE(Product(2)->enabled());
    EXPECT_TRUE(Screen()->isOk);
    EXPECT_TRUE(t->Find("Fill")->activeSelf());
}

TEST_F(SelectionTest, BackReturnsToTheMenuOnlyBeforeAChoice) {
    Open();
    t->Find("Selection")->CallMethod("NextScene", 1);
    t.Frames(3, InputState{{}, false, true});
    EXPECT_EQ(t->sceneIndex(), 1);
    Open();
    t.Frames(1, InputState{{}, false, true});
    EXPECT_EQ(t->sceneIndex(), 0);
}

TEST_F(SelectionTest, BarGrowsHalfAUnitASecondAtItsHeightThenLoadsMilkingOnce) {
    Open();
    t->Find("Selection")->CallMethod("NextScene", 1);
    auto* bar = t->Find("Bar")->GetComponent<SpriteRenderer>();
    t.Frames(32); // half a second
    EXPECT_NEAR(bar->size().x, 3.268829f + 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(bar->size().y, 0.2562163f);
    t.Frames(32);
    EXPECT_EQ(t->sceneIndex(), 1); // exactly full is not over full yet
    t.Frames(1);                   // over full: the load starts and the bar stops
    EXPECT_EQ(t->sceneIndex(), 1);
    t.Frames(1);
    EXPECT_EQ(t->sceneIndex(), 2);
}

} // namespace
