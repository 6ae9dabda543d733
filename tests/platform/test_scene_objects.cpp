// Scene objects, the name index, the component lifecycle and calls by name.
#include <gtest/gtest.h>

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

using namespace cp;
using cp::test::Probe;

namespace {

// Builds objects in code on a runtime of its own and checks lookups, component calls, transforms
// and survival across scene loads. Much of it turns on timing: lookups and component references
// change at once, while freeing and a component's Start wait for the frame to run. The Probe
// component writes its calls to a journal that the tests read back in order.
struct SceneObjects : ::testing::Test {
    test::TestRuntime t;
    // The journal is reached through the class and not through an instance, so entries from an
    // earlier test must be cleared out.
    void SetUp() override { Probe::Journal().clear(); }
};

TEST_F(SceneObjects, FindSeesOnlyActiveObjectsAndFollowsActivationRenamesAndDestruction) {
    SceneObject* parent = t->CreateObject("Tray");
    SceneObject* a = t->CreateObject("Cup", parent);
    SceneObject* b = t->CreateObject("Cup");
    EXPECT_EQ(t->Find("Cup"), a); // the first made wins
    parent->SetActive(false);     // hides its child too
    EXPECT_EQ(t->Find("Cup"), b);
    EXPECT_EQ(t->FindAny("Tray"), parent);
    EXPECT_EQ(t->Find("Tray"), nullptr);
    parent->SetActive(true);
    // The child comes back with its parent and wins again over the second Cup, so being switched
    // on later does not cost it its place.
    EXPECT_EQ(t->Find("Cup"), a);
    a->SetName("Mug");
    EXPECT_EQ(t->Find("Cup"), b);
    EXPECT_EQ(t->Find("Mug"), a);
    b->Destroy(); // gone at once for lookups, freed at the frame's end
    EXPECT_EQ(t->Find("Cup"), nullptr);
    t.Frames(1);
    // Only Tray is left: the second Cup was freed and Mug is Tray's child, not a root.
    EXPECT_EQ(t->roots().size(), 1u);
}

TEST_F(SceneObjects, LifecycleOrderAndAddedComponentsStartOnTheNextFrame) {
    SceneObject* o = t->CreateObject("Thing");
    auto* p = o->AddComponent<Probe>();
    EXPECT_EQ(Probe::Journal(), (std::vector<std::string>{"probe.Awake", "probe.OnEnable"}));
    t.Frames(1);
    // Start is still the last entry although an update has run, so Probe counts updates without
    // writing them to the journal.
    EXPECT_EQ(Probe::Journal().back(), "probe.Start");
    EXPECT_EQ(p->updates, 1);
    o->SetActive(false);
    t.Frames(3);
    EXPECT_EQ(p->updates, 1); // no updates while inactive
    EXPECT_EQ(Probe::Journal().back(), "probe.OnDisable");
    o->SetActive(true);
    t.Frames(1);
    EXPECT_EQ(p->updates, 2);
}

// Removes itself and its neighbour in the middle of a frame.
class Remover : public Component {
    CP_COMPONENT(Remover)
public:
    // Removal only marks a component; it is destroyed at the frame's end. That is why `calls` can
    // still be written after the object has let go of this very component.
    void Update() override {
        object().RemoveComponent(object().GetComponent<Probe>());
        object().RemoveComponent(this);
        ++calls;
    }
    int calls = 0;
};
const ClassInfo& Remover::Info() {
    static const ClassInfo info = ClassBuilder<Remover>("Remover").build();
    return info;
}

TEST_F(SceneObjects, RemovedComponentGetsNoFurtherCallFromThatMoment) {
    SceneObject* o = t->CreateObject("Thing");
    auto* r = o->AddComponent<Remover>();
    // A ComponentRef turns false once its component is removed, where a raw pointer would go on
    // holding the old address.
    ComponentRef<Probe> probe = o->AddComponent<Probe>(); // after the remover in this frame's order
    ComponentRef<Remover> remover = r;
    t.Frames(1);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(remover);
    EXPECT_EQ(o->components().size(), 0u); // destroyed at the frame's end
    EXPECT_FALSE(o->CallMethod("Ping"));
    auto& j = Probe::Journal();
    // Probe sits after Remover and still got its Start, so starts run ahead of the updates in a
    // frame.
    EXPECT_EQ(std::count(j.begin(), j.end(), "probe.Start"), 1);
    EXPECT_EQ(j.back(), "probe.OnDestroy");
}

TEST_F(SceneObjects, CallByNameReachesEveryComponentThatHasTheMethod) {
    SceneObject* o = t->CreateObject("Buttons");
    o->AddComponent<Probe>()->tag = "one";
    o->AddComponent<Probe>()->tag = "two";
    // Drops the entries written while the components were added, so only the named calls are
    // compared.
    Probe::Journal().clear();
    EXPECT_TRUE(o->CallMethod("Pick", 2));
    EXPECT_FALSE(o->CallMethod("Missing"));
    EXPECT_EQ(Probe::Journal(), (std::vector<std::string>{"one.Pick 2", "two.Pick 2"}));
}

TEST_F(SceneObjects, ReparentingKeepsTheWorldPoseAndChildrenAreOrdered) {
    SceneObject* table = t->CreateObject("Table");
    table->transform().SetLocalPosition({2, 1, 0});
    table->transform().SetLocalEulerAngles({0, 0, 90});
    table->transform().SetLocalScale({2, 2, 1});
    SceneObject* mold = t->CreateObject("Mold");
    mold->transform().SetLocalPosition({3, 3, 0});
    mold->transform().SetLocalEulerAngles({0, 0, 30});
    // Stick is attached before Mold, which makes Mold child 1; asking past the end gives null.
    SceneObject* stick = t->CreateObject("Stick");
    stick->transform().SetParent(&table->transform());
    mold->transform().SetParent(&table->transform());
    EXPECT_EQ(table->transform().GetChild(1), &mold->transform());
    EXPECT_EQ(table->transform().GetChild(2), nullptr);
    // Mold keeps its place in the world, so its local values change: the offset (1, 2) from the
    // table, turned back by 90 degrees and halved, becomes local (1, -0.5), and its scale becomes
    // 1 / 2 = 0.5.
    Vec3 p = mold->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-4);
    EXPECT_NEAR(p.y, 3, 1e-4);
    EXPECT_NEAR(mold->transform().eulerAngles().z, 30, 1e-3);
    EXPECT_NEAR(mold->transform().localScale().x, 0.5f, 1e-4);
    // Local (1, 0) of the table is world up (rotated 90 degrees), doubled.
    Vec3 right = table->transform().right();
    EXPECT_NEAR(right.y, 1, 1e-5);
    // Moves along the table's own turned axis but ignores its scale: y goes from 1 to 2, not to 3.
    table->transform().Translate({1, 0, 0});
    EXPECT_NEAR(table->transform().position().y, 2, 1e-4);
}

TEST_F(SceneObjects, EulerAnglesReadBackInTheRangeOfAFullTurn) {
    struct Case { Vec3 in, out; };
    // Angles pass through a quaternion and come back within one turn: -99.28 + 360 = 260.72 and
    // 725 - 720 = 5. The last row matters because (180, 0, 180) is the same rotation as (0, 180,
    // 0).
    const Case cases[] = {{{0, 0, -99.28f}, {0, 0, 260.72f}}, {{0, 0, 725}, {0, 0, 5}}, {{30, 40, 50}, {30, 40, 50}}, {{0, 180, 0}, {0, 180, 0}}};
    for (auto& c : cases) {
        Vec3 e = Quat::Euler(c.in).eulerAngles();
        EXPECT_NEAR(e.x, c.out.x, 1e-2);
        EXPECT_NEAR(e.y, c.out.y, 1e-2);
        EXPECT_NEAR(e.z, c.out.z, 1e-2);
    }
}

TEST_F(SceneObjects, PersistentObjectsSurviveSceneLoads) {
    t.Scene(R"({"objects": [{"name": "Music"}, {"name": "Cow"}]})", 0);
    t->Find("Music")->DontDestroyOnLoad();
    SceneObject* music = t->Find("Music");
    t.Scene(R"({"objects": [{"name": "Truck"}]})", 1);
    // Compares addresses, so a fresh object that merely has the same name would fail.
    EXPECT_EQ(t->Find("Music"), music);
    EXPECT_EQ(t->Find("Cow"), nullptr);
    EXPECT_NE(t->Find("Truck"), nullptr);
    EXPECT_EQ(t->sceneIndex(), 1);
}

} // namespace
