// Pointer routing (the UI first, buttons clicking on release) and animator events.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Animator.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/SpriteButton.h"
#include "platform/Ui.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

using namespace cp;
using cp::test::Probe;

namespace {

// Drives a small scene frame by frame with made-up pointer states, then reads what happened from
// the Probe journal and from the events a Probe keeps. Button clicks and pointer calls land in the
// journal as text such as "target.Pick 3", and this helper counts the entries equal to the whole
// string, so a different argument does not match. The journal is shared by all probes and outlives
// a single case, so it has to be cleared before a step whose counts start from zero. The animator
// test reads its clip events through the same journal.
int Count(const std::string& entry) {
    auto& j = Probe::Journal();
    return static_cast<int>(std::count(j.begin(), j.end(), entry));
}

// A world sprite with a collider under a UI button; a second button off to the side.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Cow", "components": [{"type": "BoxCollider2D", "size": [4, 4]}, {"type": "Probe", "tag": "cow"}]},
  {"name": "Target", "components": [{"type": "Probe", "tag": "target"}]},
  {"name": "Sign", "position": [5, -3, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1]},
    {"type": "SpriteButton", "onClick": {"target": "Target", "method": "Pick", "argument": 5}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "position": [1, 1], "components": [
      {"type": "Image", "sprite": "Fixture/box", "size": [1, 1]},
      {"type": "Button", "onClick": {"target": "Target", "method": "Pick", "argument": 3}}]},
    {"name": "Other", "position": [-5, -3], "components": [
      {"type": "Image", "sprite": "Fixture/box", "size": [1, 1]},
      {"type": "Button", "onClick": {"target": "Target", "method": "Ping"}}]}]}
]})";

// Gives each test a fresh runtime with the scene above already run for one frame. The journal is
// cleared after that frame, so anything the start-up wrote is not counted.
struct Pointer : ::testing::Test {
    test::TestRuntime t;
    void SetUp() override {
        t.Scene(kScene);
        t.Frames(1);
        Probe::Journal().clear();
    }
    // Turns a point on the scene's z = 0 plane into a pixel. It needs a main camera, which is why
    // the test without one passes raw pixels instead.
    Vec2 World(float x, float y) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint({x, y, 0});
        return {s.x, s.y};
    }
    // UI positions go through the pointer router, not the camera, so Canvas(1, 1) hits the "Play"
    // button wherever the camera looks.
    Vec2 Canvas(float x, float y) { return t->pointer().CanvasToPixel({x, y}); }
    // A click needs two frames, one with the pointer down and one with it up; different points
    // make a press that is let go somewhere else.
    void Tap(Vec2 down, Vec2 up) {
        t.Frames(1, {down, true});
        t.Frames(1, {up, false});
    }
};

TEST_F(Pointer, ButtonsClickOnlyWhenInteractableEnabledAndReleasedOverThemselves) {
    struct Case { const char* what; bool interactable, enabled, releaseOutside; int clicks; };
    const Case cases[] = {
        {"a plain tap", true, true, false, 1},
        {"not interactable", false, true, false, 0},
        {"component disabled", true, false, false, 0},
        {"released elsewhere", true, true, true, 0},
    };
    auto* play = t->Find("Play")->GetComponent<Button>();
    for (const auto& c : cases) {
        Probe::Journal().clear();
        // Both switches are set in every case, since the same button serves them all and would
        // otherwise keep the previous case's state.
        play->interactable = c.interactable;
        play->SetEnabled(c.enabled);
        // The button is one unit wide around (1, 1), so (1.2, 0.9) is still on it although the
        // pointer moved; (-7, 4) is off it.
        Tap(Canvas(1, 1), c.releaseOutside ? Canvas(-7, 4) : Canvas(1.2f, 0.9f));
        EXPECT_EQ(Count("target.Pick 3"), c.clicks) << c.what;
    }
}

// The press and the release are separate frames here, not a Tap, so that the button can be
// switched between them. Being enabled at only one of the two moments gives no click, whichever
// moment it is.
TEST_F(Pointer, SceneButtonsClickOnlyWhenEnabledPressedAndReleasedOverThemselves) {
    struct Case { const char* what; bool enabledAtPress, enabledAtRelease; Vec2 down, up; int clicks; };
    const Case cases[] = {
        {"a plain tap", true, true, {5, -3}, {5.3f, -2.8f}, 1},
        {"switched off", false, false, {5, -3}, {5, -3}, 0},
        {"switched on while held", false, true, {5, -3}, {5, -3}, 0},
        {"switched off while held", true, false, {5, -3}, {5, -3}, 0},
        {"released elsewhere", true, true, {5, -3}, {2, 2}, 0},
        {"pressed elsewhere, released over it", true, true, {2, 2}, {5, -3}, 0},
    };
    auto* sign = t->Find("Sign")->GetComponent<SpriteButton>();
    for (const auto& c : cases) {
        Probe::Journal().clear();
        sign->SetEnabled(c.enabledAtPress);
        // "Sign" covers 4.5 to 5.5 by -3.5 to -2.5, so a release at (5.3, -2.8) still counts as
        // over it, while (2, 2) is outside.
        t.Frames(1, {World(c.down.x, c.down.y), true});
        sign->SetEnabled(c.enabledAtRelease);
        t.Frames(1, {World(c.up.x, c.up.y), false});
        EXPECT_EQ(Count("target.Pick 5"), c.clicks) << c.what;
    }
}

TEST_F(Pointer, TheUiTakesThePressBeforeTheSceneBelowIt) {
    Tap(Canvas(1, 1), Canvas(1, 1)); // the button lies over the cow
    EXPECT_EQ(Count("cow.OnPointerDown"), 0);
    EXPECT_EQ(Count("target.Pick 3"), 1);
    // Beside the button the cow gets the press, drags while held, and the release.
    t.Frames(1, {World(-1, -1), true});
    // The pointer moves only on the first of these frames, yet each one counts as a drag: a drag
    // means a frame held, not a movement. The press frame adds none, hence 3.
    t.Frames(3, {World(-1.5f, -1), true});
    t.Frames(1, {World(-1.5f, -1), false});
    EXPECT_EQ(Count("cow.OnPointerDown"), 1);
    EXPECT_EQ(Count("cow.OnPointerUp"), 1);
    EXPECT_EQ(t->Find("Cow")->GetComponent<Probe>()->drags, 3);
}

TEST_F(Pointer, ColliderRemovedWhileHeldGetsNoMoreCalls) {
    t.Frames(1, {World(-1, -1), true});
    SceneObject* cow = t->Find("Cow");
    // Only the collider goes; the object and its Probe stay, so a drag or release still delivered
    // would show up in the counts below.
    cow->RemoveComponent<BoxCollider2D>();
    t.Frames(2, {World(-1, -1), true});
    t.Frames(1, {World(-1, -1), false});
    EXPECT_EQ(cow->GetComponent<Probe>()->drags, 0);
    EXPECT_EQ(Count("cow.OnPointerUp"), 0);
}

TEST_F(Pointer, EveryListenerGetsOneEventAFrameWithTheWorldPointAndWhatLiesThere) {
    // These are references into the live component, so they follow later frames. They are not part
    // of the journal and must be reset by hand between the steps.
    auto& seen = t->Find("Target")->GetComponent<Probe>()->seen;
    int& acted = t->Find("Target")->GetComponent<Probe>()->acted;
    t.Frames(2, {World(-1, -1), false}); // moving without a press is no event
    EXPECT_TRUE(seen.empty());

    t.Frames(1, {World(-1, -1), true});
    t.Frames(2, {World(-1.5f, 0.5f), true});
    t.Frames(1, {World(-1.5f, 0.5f), false});
    t.Frames(1, {World(-1.5f, 0.5f), false});
    // One press, two drags and one release; the second frame with the pointer up adds no fifth
    // event.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(acted, 4) << "a press a collider holds reaches OnPointer too";
    const PointerPhase phases[] = {PointerPhase::Press, PointerPhase::Drag, PointerPhase::Drag, PointerPhase::Release};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].phase, phases[i]) << i;
        EXPECT_TRUE(seen[i].hasWorld);
        // What lies under the pointer is looked up on the press and the release; a drag frame
        // names the object held instead.
        EXPECT_EQ(seen[i].collider, phases[i] == PointerPhase::Drag ? "" : "Cow") << i;
        // The press event itself does not yet name a held object; the drags and the release do,
        // the release included although it ends the hold.
        EXPECT_EQ(seen[i].held, phases[i] == PointerPhase::Press ? "" : "Cow") << i;
        EXPECT_FALSE(seen[i].taken) << "the cow's collider holds the pointer; the scene still hears it";
        EXPECT_EQ(seen[i].ui, "");
    }
    EXPECT_NEAR(seen[0].world.x, -1, 1e-3);
    EXPECT_NEAR(seen[0].world.y, -1, 1e-3);
    EXPECT_EQ(seen[0].world.z, 0) << "the point of the scene plane, not the camera's depth";
    EXPECT_NEAR(seen[3].world.x, -1.5f, 1e-3);
    EXPECT_NEAR(seen[3].world.y, 0.5f, 1e-3);

    // Over the button: the UI takes it, the collider beneath is still named, the cow gets nothing.
    seen.clear();
    acted = 0;
    Probe::Journal().clear();
    Tap(Canvas(1, 1), Canvas(1, 1));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(acted, 0) << "nothing in the scene acts on a press the UI took";
    EXPECT_EQ(seen[0].ui, "Play");
    EXPECT_EQ(seen[0].collider, "Cow");
    EXPECT_TRUE(seen[0].taken);
    EXPECT_TRUE(seen[1].taken) << "the release of the button's press is the UI's too";
    EXPECT_EQ(seen[1].held, "") << "the UI took the press, so the cow is not held";
    EXPECT_EQ(Count("cow.OnPointerDown"), 0);

    // Open ground: nothing takes it and nothing is hit.
    seen.clear();
    acted = 0;
    // (7, 3) lies off the cow, the sign and both buttons. With no held frame between, the tap
    // gives just a press and a release.
    Tap(World(7, 3), World(7, 3));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(acted, 2);
    EXPECT_EQ(seen[0].collider, "");
    EXPECT_EQ(seen[0].ui, "");
    EXPECT_FALSE(seen[0].taken);
}

// The collider is 40 units wide, so an empty collider name comes from the lack of a camera and not
// from a press that landed beside it.
TEST(PointerWithoutCamera, ListenersStillHearThePressButNoWorldPointAndNoCollider) {
    test::TestRuntime t;
    t.Scene(R"({"objects": [
      {"name": "Cow", "components": [{"type": "BoxCollider2D", "size": [40, 40]}, {"type": "Probe", "tag": "cow"}]}
    ]})");
    t.Frames(1);
    Probe::Journal().clear();
    t.Frames(1, {{10, 10}, true});
    auto& seen = t->Find("Cow")->GetComponent<Probe>()->seen;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].hasWorld);
    EXPECT_EQ(seen[0].collider, "");
    EXPECT_EQ(Count("cow.OnPointerDown"), 0);
}

TEST(Animators, EventsCallMethodsByNameEachCycleAndStatesSwitch) {
    test::TestRuntime t;
    t.Scene(R"({"objects": [
      {"name": "Waver", "components": [
        {"type": "SpriteRenderer", "sprite": "Fixture/box"},
        {"type": "Animator", "states": {"Wave": "fixture/wave", "Once": "fixture/once"}, "defaultState": "Wave"},
        {"type": "Probe", "tag": "waver"}],
       "children": [{"name": "Hand", "components": [{"type": "SpriteRenderer", "sprite": "Fixture/box"}]}]}
    ]})");
    SceneObject* w = t->Find("Waver");
    auto* anim = w->GetComponent<Animator>();
    // Cleared before the first frame, unlike in the fixture, because the event at time 0 fires in
    // that frame and has to be counted.
    Probe::Journal().clear();
    t.Frames(1);
    EXPECT_EQ(Count("waver.Pick 7"), 1); // the event at time 0 fires on the first step
    t.Frames(30);                        // half a cycle
    EXPECT_EQ(Count("waver.Ping"), 1);
    EXPECT_NEAR(w->transform().localScale().x, 2, 0.05);
    EXPECT_EQ(t->Find("Hand")->GetComponent<SpriteRenderer>()->sprite(), "Fixture/panel");
    // 91 frames in all, about one and a half cycles of 60: the start has been passed twice, and so
    // has the Ping in the first half.
    t.Frames(60); // a loop fires its events again every cycle
    EXPECT_EQ(Count("waver.Ping"), 2);
    EXPECT_EQ(Count("waver.Pick 7"), 2);

    anim->SetEnabled(false); // a disabled animator stands still
    t.Frames(60);
    EXPECT_EQ(Count("waver.Ping"), 2);
    anim->SetEnabled(true);
    // No frame runs between switching the animator on and this call, so "Wave" cannot add a Ping
    // of its own; the count goes from 2 to 3 through "Once" alone.
    anim->Play("Once");
    t.Frames(60);
    EXPECT_EQ(anim->currentState(), "Once");
    EXPECT_NEAR(w->transform().localEulerAngles().z, 90, 0.01); // held at its end
    EXPECT_EQ(Count("waver.Ping"), 3);                          // and its event fired once
    // An unknown state name is ignored and the current state stays.
    anim->Play("Missing");
    EXPECT_EQ(anim->currentState(), "Once");
}

} // namespace
