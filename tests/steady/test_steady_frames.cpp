// A frame that does what the frame before did asks the heap for nothing: a small scene with
// what every stage has running at once (a looping tween, an animator with events and a sprite
// track, a particle stream, touching triggers, a canvas with a button and a label), headless and
// with its draw list built. This binary counts every operator new (steady/support/HeapCount), so it
// holds only these tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ClassBuilder.h"
#include "platform/DrawList.h"
#include "platform/ParticleSystem.h"
#include "platform/Ui.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"
#include "steady/support/HeapCount.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

namespace cp {
namespace {

// The animation events land here and only count.
class Counter : public Component {
    CP_COMPONENT(Counter)
public:
    int pings = 0, picks = 0;
    void Ping() { ++pings; }
    void Pick(int) { ++picks; }
    void Update() override { (void)Find("Waver"); } // a lookup by name every frame, as stages do
};

const ClassInfo& Counter::Info() {
    static const ClassInfo info =
        ClassBuilder<Counter>("Counter").method("Ping", &Counter::Ping).method("Pick", &Counter::Pick).build();
    return info;
}

constexpr const char* kBusyScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [ {"type": "Camera"} ]},
  {"name": "Waver", "components": [
     {"type": "SpriteRenderer", "sprite": "Fixture/box"},
     {"type": "Animator", "states": {"Wave": "fixture/wave"}, "defaultState": "Wave"},
     {"type": "Counter"} ],
   "children": [ {"name": "Hand", "components": [ {"type": "SpriteRenderer", "sprite": "Fixture/box"} ]} ]},
  {"name": "Spinner", "position": [2, 0, 0], "components": [ {"type": "SpriteRenderer", "sprite": "Fixture/panel", "sortingOrder": 4} ]},
  {"name": "Stream", "position": [-2, 0, 0], "components": [
     {"type": "ParticleSystem", "sprite": "Fixture/box", "loop": true, "playOnAwake": true, "rate": 40, "burst": 5, "startLifetime": 0.7} ]},
  {"name": "TriggerA", "components": [ {"type": "BoxCollider2D", "isTrigger": true} ]},
  {"name": "TriggerB", "position": [0.3, 0, 0], "components": [ {"type": "BoxCollider2D"} ]},
  {"name": "Canvas", "components": [ {"type": "Canvas"} ], "children": [
     {"name": "Go", "position": [6, -3.5], "components": [
        {"type": "Image", "sprite": "Fixture/box", "size": [1.5, 1.5]},
        {"type": "Button", "onClick": {"target": "Waver", "method": "Ping"}} ]},
     {"name": "Label", "position": [0, 4], "components": [
        {"type": "Text", "text": "A label longer than any short string buffer", "size": [8, 1]} ]} ]}
]})";

struct BusyScene : ::testing::Test {
    void SetUp() override {
        static const bool registered = (ClassRegistry::Get().Add(Counter::Info()), true);
        (void)registered;
        t.Scene(kBusyScene);
        StartTween(*t->Find("Spinner"), TweenSpec::Rotate(-360).Over(0.4f).Looping(LoopType::Loop));
        StartTween(*t->Find("Spinner"), TweenSpec::Scale({1.5f, 1.5f}).Over(0.3f).Looping(LoopType::PingPong));
    }
    test::TestRuntime t;
};

TEST_F(BusyScene, SteadyFramesAllocateNothing) {
    DrawListBuilder lists;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            t.Frames(1);
            lists.Build(t.rt());
        }
    };
    frames(240); // every buffer at its size: particles at their steady count, the clip looped
    const long long before = test::HeapBlocks();
    frames(240);
    EXPECT_EQ(test::HeapBlocks() - before, 0);
    // It was busy all along: the clip's events ran, the particles streamed, all was drawn.
    auto* counter = t->Find("Waver")->GetComponent<Counter>();
    EXPECT_GE(counter->pings, 7);
    EXPECT_GE(counter->picks, 7);
    const DrawList& list = lists.list();
    EXPECT_GT(list.world.size(), 10u);
    ASSERT_EQ(list.ui.size(), 2u);
    EXPECT_EQ(list.ui[1].text, "A label longer than any short string buffer");
}

// A piece shown and hidden again and again (the idle hand, a hint) runs its components' enable
// and disable hooks from lent lists.
TEST_F(BusyScene, ShowingAndHidingAPieceAllocatesNothing) {
    DrawListBuilder lists;
    SceneObject* waver = t->Find("Waver");
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            waver->SetActive(i % 20 < 10);
            t.Frames(1);
            lists.Build(t.rt());
        }
    };
    frames(240);
    const long long before = test::HeapBlocks();
    frames(240);
    EXPECT_EQ(test::HeapBlocks() - before, 0);
    EXPECT_FALSE(waver->activeSelf()) << "it went on being shown and hidden";
}

TEST_F(BusyScene, AKeptDrawListMatchesAFreshOne) {
    DrawListBuilder lists;
    for (int i = 0; i < 90; ++i) {
        t.Frames(1);
        const DrawList& kept = lists.Build(t.rt());
        if (i % 30 != 29) continue;
        const DrawList fresh = BuildDrawList(t.rt());
        ASSERT_EQ(kept.world.size(), fresh.world.size());
        ASSERT_EQ(kept.ui.size(), fresh.ui.size());
        for (std::size_t k = 0; k < fresh.world.size(); ++k) {
            EXPECT_EQ(kept.world[k].sprite, fresh.world[k].sprite);
            EXPECT_EQ(kept.world[k].order, fresh.world[k].order);
            EXPECT_EQ(kept.world[k].color, fresh.world[k].color);
        }
        for (std::size_t k = 0; k < fresh.ui.size(); ++k) {
            EXPECT_EQ(kept.ui[k].kind, fresh.ui[k].kind);
            EXPECT_EQ(kept.ui[k].text, fresh.ui[k].text);
            EXPECT_EQ(kept.ui[k].sprite, fresh.ui[k].sprite);
        }
    }
}

// A scene is listed whole as it starts (what a window does to make its pictures): an effect
// played for the first time later, at its fullest, and a long label set then, make no new item.
TEST(SceneList, AnEffectFirstPlayedLaterMakesNoNewItem) {
    test::TestRuntime t;
    t.Scene(R"({"objects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [ {"type": "Camera"} ]},
      {"name": "Pop", "components": [
         {"type": "ParticleSystem", "sprite": "Fixture/box", "burst": 40, "rate": 30, "duration": 0.5, "startLifetime": 0.8} ]},
      {"name": "Canvas", "components": [ {"type": "Canvas"} ], "children": [
         {"name": "Label", "components": [ {"type": "Text", "text": "Hi", "size": [8, 1]} ]} ]}
    ]})");
    DrawListBuilder lists;
    lists.BuildScene(t.rt());
    for (int i = 0; i < 30; ++i) {
        t.Frames(1);
        lists.Build(t.rt());
    }
    std::size_t most = 0;
    t->Find("Label")->GetComponent<Text>()->text = "A label as long as the longest a stage shows, well past a short one";
    const long long before = test::HeapBlocks();
    t->Find("Pop")->GetComponent<ParticleSystem>()->Play();
    for (int i = 0; i < 60; ++i) {
        t.Frames(1);
        most = std::max(most, lists.Build(t.rt()).world.size());
    }
    EXPECT_EQ(test::HeapBlocks() - before, 0);
    EXPECT_GE(most, 40u); // the burst was drawn
}

} // namespace
} // namespace cp
