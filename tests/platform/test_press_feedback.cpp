// Every press is answered in its own frame: a squash and a click, or a wiggle and a soft
// "not yet", drawn only, so what the game reads of the object never changes.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/AudioDevice.h"
#include "platform/ClassBuilder.h"
#include "platform/DrawList.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/SpriteButton.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Presses known points of two small scenes and checks, in the same frame, which clip was played
// and how the object is drawn. Sound goes to a device that counts plays by clip name, which the
// fixture hands to the runtime. The look is read from the router's feedback object, from a draw
// list built after the frame, or from the drawn transform set against the object's own. Looks
// outlast a frame, so cases are kept apart by a release and some idle frames.
class Plays : public AudioDevice {
public:
    int Play(const std::string& clip, bool, float) override { return ++count[clip]; }
    void Stop(int) override {}
    void SetVolume(int, float) override {}
    // Reading with [] adds a zero entry for a clip that never played, so size() says "no other
    // clip" only after the expected clip has been seen to count 1.
    std::map<std::string, int> count;
};

// A button with an icon child, a sprite with a collider, a scene button, a plain panel, and a
// box over everything that can be made modal.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Bottle", "position": [-4, -2, 0], "scale": 2, "components": [
    {"type": "SpriteRenderer", "sprite": "Fixture/box"}, {"type": "BoxCollider2D", "size": [1, 1]}]},
  {"name": "Zone", "position": [4, -2, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1]}]},
  {"name": "Door", "position": [0, -3, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "Fixture/box"}, {"type": "BoxCollider2D", "size": [1, 1]},
    {"type": "SpriteButton"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Play", "position": [2, 2], "components": [
      {"type": "Image", "sprite": "Fixture/box", "size": [1, 1]}, {"type": "Button"}],
      "children": [{"name": "Icon", "position": [0.2, 0], "components": [
        {"type": "Image", "sprite": "Fixture/box", "size": [0.5, 0.5], "raycastTarget": false}]}]},
    {"name": "Panel", "position": [-2, 2], "components": [{"type": "Image", "size": [1, 1]}]}]},
  {"name": "Box", "active": false, "components": [{"type": "Canvas", "sortingOrder": 10}], "children": [
    {"name": "Dim", "components": [{"type": "Image", "size": [40, 20], "color": [0.1, 0.1, 0.2, 0.5]}]},
    {"name": "Stay", "position": [0, 0], "components": [{"type": "Image", "sprite": "Fixture/box", "size": [1, 1]}, {"type": "Button"}]},
    {"name": "Card", "position": [-2, -2], "components": [{"type": "Image", "sprite": "Fixture/box", "size": [1, 1]}]},
    {"name": "Later", "position": [2, -2], "components": [{"type": "Image", "sprite": "Fixture/box", "size": [1, 1]}, {"type": "Button", "interactable": false}]}]}
]})";

struct Feedback : ::testing::Test {
    test::TestRuntime t;
    std::shared_ptr<Plays> audio = std::make_shared<Plays>();
    void SetUp() override {
        t->SetAudioDevice(audio);
        t.Scene(kScene);
        t.Frames(1);
    }
    // Takes a point on the scene's z = 0 plane to pixels through the main camera. Pointer frames
    // take pixels, so scene and canvas points each need their own conversion.
    Vec2 World(float x, float y) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint({x, y, 0});
        return {s.x, s.y};
    }
    Vec2 Canvas(float x, float y) { return t->pointer().CanvasToPixel({x, y}); }
    // FindAny also reaches inactive objects such as Box. The result is dereferenced unchecked, so
    // the name must exist in the loaded scene.
    SceneObject& Obj(const char* name) { return *t->FindAny(name); }
    // The drawn width and height of the item drawn for `o`'s own transform (its unit square).
    static Vec2 DrawnScale(const DrawItem& d) {
        // The lengths of the transformed unit axes give the size whatever the turn: an unsquashed
        // Bottle, scale 2, measures 2 by 2. Lengths lose the sign, so a mirrored item would
        // measure the same.
        Vec3 x = d.world.vector({1, 0, 0}), y = d.world.vector({0, 1, 0});
        return {std::sqrt(x.x * x.x + x.y * x.y), std::sqrt(y.x * y.x + y.y * y.y)};
    }
    // Matches by sprite and x alone and returns the first hit. Play and its icon are told apart by
    // x 2 against 2.2, but Box's Later also sits at x 2 with the same sprite, so this lookup
    // counts on Box staying inactive. The pointer aims into `list` and must be fetched again after
    // the list is rebuilt.
    const DrawItem* Drawn(const DrawList& list, const std::string& sprite, Vec3 at, bool ui) {
        for (auto& d : ui ? list.ui : list.world)
            if (d.sprite == sprite && std::abs(d.world.translation().x - at.x) < 0.01f) return &d;
        return nullptr;
    }
};

TEST_F(Feedback, EveryPressIsAnsweredInItsFrameBySoundAndLook) {
    struct Case {
        const char* what;
        const char* object;
        bool ui;
        Vec2 at;
        bool ready;
        const char* sound; // nullptr: no answer (nothing to press there)
    };
    // The icon row presses x = 2 + 0.2, the icon's own centre, and still expects Play to answer,
    // because the icon is no raycast target. Zone has a collider but nothing drawn, so it stays
    // silent.
    const Case cases[] = {
        {"a button", "Play", true, {2, 2}, true, PressFeedback::kPressClip},
        {"a button's icon", "Play", true, {2.2f, 2}, true, PressFeedback::kPressClip},
        {"a button not interactable", "Play", true, {2, 2}, false, PressFeedback::kNotYetClip},
        {"a sprite with a collider", "Bottle", false, {-4, -2}, true, PressFeedback::kPressClip},
        {"a scene button", "Door", false, {0, -3}, true, PressFeedback::kPressClip},
        {"a scene button switched off", "Door", false, {0, -3}, false, PressFeedback::kNotYetClip},
        {"an invisible zone", "Zone", false, {4, -2}, true, nullptr},
        {"a plain panel", "Panel", true, {-2, 2}, true, nullptr},
        {"empty ground", "", false, {6, 3}, true, nullptr},
    };
    for (const auto& c : cases) {
        audio->count.clear();
        t.Frames(20); // every earlier look is over
        // Only a row that names Play with ready false switches it off; every other row switches it
        // back on, so one row's state can't leak into the next. The Door line below works the same
        // way.
        if (auto* b = Obj("Play").GetComponent<Button>()) b->interactable = c.ready || std::string(c.object) != "Play";
        Obj("Door").GetComponent<SpriteButton>()->SetEnabled(c.ready || std::string(c.object) != "Door");
        t.Frames(1, {c.ui ? Canvas(c.at.x, c.at.y) : World(c.at.x, c.at.y), true});
        auto& fb = t->pointer().feedback();
        if (!c.sound) {
            EXPECT_TRUE(audio->count.empty()) << c.what;
        } else {
            // The count is read first, then the map's size: together they prove one play of this
            // clip and none of another.
            EXPECT_EQ(audio->count[c.sound], 1) << c.what;
            EXPECT_EQ(audio->count.size(), 1u) << c.what;
            EXPECT_TRUE(fb.Showing(Obj(c.object), t->time())) << c.what;
        }
        // Lets go of the pointer, so that the next row's press is a new one and not a hold carried
        // over.
        t.Frames(1, {});
    }
}

TEST_F(Feedback, TheLookIsDrawnOnlyAndEndsOnTime) {
    SceneObject& play = Obj("Play");
    SceneObject& bottle = Obj("Bottle");
    // Copies taken before any press, since the transforms are compared with them once the looks
    // are over.
    const Vec3 playAt = play.transform().localPosition(), bottleAt = bottle.transform().localPosition();
    const Vec3 bottleScale = bottle.transform().localScale();

    // held: the button is drawn squashed (wider, lower), its icon with it, in the press's frame
    t.Frames(1, {Canvas(2, 2), true});
    // Built after the press frame with no further frame run, so it shows what that very frame
    // draws.
    DrawList list = BuildDrawList(t.rt());
    const DrawItem* drawn = Drawn(list, "Fixture/box", {2, 2, 0}, true);
    ASSERT_NE(drawn, nullptr);
    Vec2 s = DrawnScale(*drawn);
    // Play is an Image of size 1 by 1 at scale 1, so the measured lengths are the squash factors
    // themselves.
    EXPECT_NEAR(s.x, 1 + PressFeedback::kSquash, 1e-4);
    EXPECT_NEAR(s.y, 1 - PressFeedback::kSquash, 1e-4);
    // The icon was not pressed itself; it counts as showing because its parent's look carries it
    // along.
    EXPECT_TRUE(t->pointer().feedback().Showing(Obj("Icon"), t->time()));
    // A button's squash lasts as long as the hold. The sprite further down differs: its squash
    // ends while the pointer is still down.
    t.Run(0.5, {Canvas(2, 2), true});
    EXPECT_TRUE(t->pointer().feedback().Showing(play, t->time())) << "squashed while held";
    // let go: it springs back within its time, and the game's own transform never moved
    t.Frames(1, {Canvas(2, 2), false});
    // The extra 0.05 seconds steps past the end of the spring, so the check does not hang on the
    // exact frame it finishes in.
    t.Run(PressFeedback::kSpringBack + 0.05);
    EXPECT_FALSE(t->pointer().feedback().Showing(play, t->time()));
    EXPECT_EQ(play.transform().localPosition().x, playAt.x);
    EXPECT_EQ(play.transform().localScale().x, 1);

    // a sprite pressed and held (a drag): one short squash about its own position
    t.Frames(1, {World(-4, -2), true});
    list = BuildDrawList(t.rt());
    drawn = Drawn(list, "Fixture/box", bottleAt, false);
    ASSERT_NE(drawn, nullptr);
    // An unmoved centre shows that the squash is made about the sprite's own position and not
    // about the scene's origin.
    EXPECT_NEAR(drawn->world.translation().x, bottleAt.x, 1e-4);
    // Bottle's scale of 2 multiplies the squash, so the look adds to the object's own scale and
    // does not replace it.
    EXPECT_NEAR(DrawnScale(*drawn).x, 2 * (1 + PressFeedback::kSquash), 1e-3);
    // The pointer stays down for the whole run, so it is time and not the release that ends this
    // squash.
    t.Run(PressFeedback::kPulse + 0.05, {World(-4, -2), true});
    EXPECT_FALSE(t->pointer().feedback().Showing(bottle, t->time()));
    t.Frames(1, {});
    EXPECT_EQ(bottle.transform().localScale().x, bottleScale.x);

    // not ready: a wiggle (a turn about its position) that stops by itself
    play.GetComponent<Button>()->interactable = false;
    t.Frames(1, {Canvas(2, 2), true});
    list = BuildDrawList(t.rt());
    drawn = Drawn(list, "Fixture/box", {2, 2, 0}, true);
    ASSERT_NE(drawn, nullptr);
    // A squash leaves the x axis level, with y at 0; only a turn lifts it. For an axis of length
    // 1, a y above 0.1 means a turn of more than about 5.7 degrees.
    EXPECT_GT(std::abs(drawn->world.vector({1, 0, 0}).y), 0.1f) << "turned";
    t.Run(PressFeedback::kWiggle + 0.05, {Canvas(2, 2), true});
    EXPECT_FALSE(t->pointer().feedback().Showing(play, t->time()));
    t.Frames(1, {});
}

TEST_F(Feedback, AModalBoxTakesEveryPressAndNothingUnderItAnswers) {
    SceneObject& box = Obj("Box");
    box.SetActive(true);
    // Box starts inactive in the scene, so it is switched on first and then made modal; the frame
    // after that lets both take hold before the first press.
    t->pointer().SetModal(&box);
    t.Frames(1);
    t.Frames(1, {World(-4, -2), true});
    auto& fb = t->pointer().feedback();
    EXPECT_FALSE(fb.Showing(Obj("Bottle"), t->time())) << "the sprite under the box stays still";
    EXPECT_EQ(audio->count[PressFeedback::kPressClip], 0);
    // The dim's answer is feedback only: no object becomes the pressed one.
    EXPECT_EQ(t->pointer().pressedObject(), nullptr);
    // the dim answers for the box: a soft "not yet", and the box's ready button pulses
    EXPECT_EQ(audio->count[PressFeedback::kNotYetClip], 1);
    EXPECT_TRUE(fb.Showing(Obj("Stay"), t->time()));
    EXPECT_FALSE(fb.Showing(Obj("Later"), t->time())) << "a button not ready yet is not pointed out";
    EXPECT_FALSE(fb.Showing(Obj("Play"), t->time())) << "nor one under the dim";
    t.Frames(1, {});
    // Long enough for Stay's first pulse to end, so the check after the next press sees a new
    // pulse and not the old one.
    t.Frames(20);
    t.Frames(1, {Canvas(-2, -2), true});
    // The map was not cleared since the press on the dim, so this is 1 from the dim plus 1 from
    // Card.
    EXPECT_EQ(audio->count[PressFeedback::kNotYetClip], 2) << "the box's panel answers as its dim does";
    EXPECT_TRUE(fb.Showing(Obj("Stay"), t->time()));
    t.Frames(1, {});
    audio->count.clear();
    t.Frames(1, {Canvas(0, 0), true});
    EXPECT_EQ(audio->count[PressFeedback::kPressClip], 1) << "the box's own button answers";
    t.Frames(1, {});
    // The modal is never reset here: switching the box off is enough for presses to reach the
    // scene again.
    box.SetActive(false);
    t.Frames(1, {World(-4, -2), true});
    EXPECT_EQ(t->pointer().pressedObject(), &Obj("Bottle")) << "once the box is gone the scene takes presses again";
    t.Frames(1, {});
}

// A stage controller in small: taps on "Lamp" (a sprite without a collider) and "Crate" while
// the gate is open, and the first tap closes it.
class Gate : public Component {
    CP_COMPONENT(Gate)
public:
    // Decides both what ReadinessOf says and whether OnPointer takes a tap; the test sets it just
    // before each press.
    bool open = false;
    // Takes a press only in the frame it begins and only while open, and returns true when it took
    // it. The hit is tested against the renderer, which is how Lamp can be tapped without a
    // collider.
    bool OnPointer(const PointerEvent& e) override {
        if (!e.pressed() || !open) return false;
        for (const char* name : {"Lamp", "Crate"})
            if (auto* r = RendererOf(name); r && e.Over(*r)) { open = false; return true; }
        return false;
    }
    // Cart is spoken for here although OnPointer never takes it, so that its own Carry has an
    // answer to compete with. For other objects Gate leaves the decision open.
    PressReadiness ReadinessOf(const SceneObject& o) const override {
        if (o.name() == "Lamp" || o.name() == "Crate" || o.name() == "Cart") return ReadyWhen(open);
        return PressReadiness::NoSay;
    }

private:
    SpriteRenderer* RendererOf(const char* name) const {
        SceneObject* o = object().runtime().Find(name);
        return o ? o->GetComponent<SpriteRenderer>() : nullptr;
    }
};
const ClassInfo& Gate::Info() {
    static const ClassInfo info = ClassBuilder<Gate>("Gate").build();
    return info;
}

// A piece that carries itself off (a drag, in small): its own object is always ready.
class Carry : public Component {
    CP_COMPONENT(Carry)
public:
    PressReadiness ReadinessOf(const SceneObject& o) const override {
        // Compares addresses, not names, so it speaks for the one object it sits on.
        return &o == &object() ? PressReadiness::Ready : PressReadiness::NoSay;
    }
};
const ClassInfo& Carry::Info() {
    static const ClassInfo info = ClassBuilder<Carry>("Carry").build();
    return info;
}

// Controller and Cart get their Gate and Carry components from the test's code. Lamp lacks a
// collider on purpose, and Yes has ownClickSound set.
constexpr const char* kStage = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Controller"},
  {"name": "Lamp", "position": [-4, 2, 0], "components": [{"type": "SpriteRenderer", "sprite": "Fixture/box"}]},
  {"name": "Crate", "position": [4, 2, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "Fixture/box"}, {"type": "BoxCollider2D", "size": [1, 1]}]},
  {"name": "Cart", "position": [0, 2, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "Fixture/box"}, {"type": "BoxCollider2D", "size": [1, 1]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Yes", "position": [0, -2], "components": [
      {"type": "Image", "sprite": "Fixture/box", "size": [1, 1]}, {"type": "Button", "ownClickSound": true}]}]}
]})";

TEST_F(Feedback, WhatTheSceneSaysIsReadyDecidesTheAnswerBeforeThePressIsHandled) {
    // Replaces the scene SetUp loaded, so the objects used below are looked up only after this
    // line.
    t.Scene(kStage);
    Gate* gate = t->Find("Controller")->AddComponent<Gate>();
    t->Find("Cart")->AddComponent<Carry>();
    t.Frames(1);
    // How the press look draws `o` now: its x axis longer (a squash) or turned (a wiggle).
    auto look = [&](const char* name) {
        const SceneObject& o = *t->Find(name);
        const Vec3 own = o.transform().localToWorld().vector({1, 0, 0}), drawn = DrawnTransform(t.rt(), o).vector({1, 0, 0});
        // The turn is tested first because it shortens x as well: with y at 0.05 a unit axis has x
        // of about 0.99875, off by more than 1e-3, and would pass for a squash.
        if (std::abs(drawn.y) > 0.05f) return std::string("wiggle");
        return std::string(std::abs(drawn.x - own.x) > 1e-3f ? "squash" : "none");
    };
    struct Case {
        const char* what;
        const char* object;
        Vec2 at;
        bool ui, open;
        const char* sound; // nullptr: silent
        const char* look;
        bool gateAfter;
    };
    // In the open Lamp row, readiness is asked while the gate is open, giving the press clip and
    // the squash; then OnPointer closes the gate. Asked after handling, the same press would get a
    // "not yet". For Cart, Gate says not yet and Carry says ready, and ready wins.
    const Case cases[] = {
        {"a tap target without a collider, its step not open", "Lamp", {-4, 2}, false, false, PressFeedback::kNotYetClip, "wiggle", false},
        {"the same, open: the press that closes it is answered as taken", "Lamp", {-4, 2}, false, true, PressFeedback::kPressClip, "squash", false},
        {"a collider the controller speaks for, not open", "Crate", {4, 2}, false, false, PressFeedback::kNotYetClip, "wiggle", false},
        {"a piece whose own drag is ready wins over the controller's not yet", "Cart", {0, 2}, false, false, PressFeedback::kPressClip, "squash", false},
        {"a button that clicks by itself: the look alone", "Yes", {0, -2}, true, false, nullptr, "squash", false},
    };
    for (const auto& c : cases) {
        audio->count.clear();
        t.Frames(30); // every earlier look is over
        gate->open = c.open;
        t.Frames(1, {c.ui ? Canvas(c.at.x, c.at.y) : World(c.at.x, c.at.y), true});
        if (c.sound) {
            EXPECT_EQ(audio->count[c.sound], 1) << c.what;
            EXPECT_EQ(audio->count.size(), 1u) << c.what;
        } else {
            EXPECT_TRUE(audio->count.empty()) << c.what;
        }
        EXPECT_EQ(look(c.object), c.look) << c.what;
        EXPECT_EQ(gate->open, c.gateAfter) << c.what;
        t.Frames(1, {});
    }
    // not interactable, the button that clicks by itself says "not yet" aloud
    t->Find("Yes")->GetComponent<Button>()->interactable = false;
    audio->count.clear();
    t.Frames(30);
    t.Frames(1, {Canvas(0, -2), true});
    EXPECT_EQ(audio->count[PressFeedback::kNotYetClip], 1);
    EXPECT_EQ(look("Yes"), "wiggle");
    t.Frames(1, {});
}

} // namespace
