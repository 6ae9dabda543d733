// Scenes of very many objects: what a press asks of the scene grows in step with the objects,
// the one picked when several overlap is the one drawn on top, triggers find every touching pair
// in scene order, and the name index keeps its order while many objects of one name come and go.
// (How long a tap takes is measured in bench/, BM_TapOverManySprites.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ClassBuilder.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Speaks of its own object only, like a drag of its piece, and counts how often it is asked.
class OwnPiece : public Component {
    CP_COMPONENT(OwnPiece)
public:
    static inline long asks = 0;
    bool ready = true;
    PressReadiness ReadinessOf(const SceneObject& o) const override {
        ++asks;
        return &o == &object() ? ReadyWhen(ready) : PressReadiness::NoSay;
    }
    bool SpeaksOnlyOfItsObject() const override { return true; }
};
const ClassInfo& OwnPiece::Info() {
    static const ClassInfo info = ClassBuilder<OwnPiece>("OwnPiece").build();
    return info;
}

// A stage controller: speaks of the objects named in `ready` and `notYet`; counts its asks.
class Stage : public Component {
    CP_COMPONENT(Stage)
public:
    static inline long asks = 0;
    std::vector<std::string> ready, notYet;
    PressReadiness ReadinessOf(const SceneObject& o) const override {
        ++asks;
        for (const auto& n : ready)
            if (o.name() == n) return PressReadiness::Ready;
        for (const auto& n : notYet)
            if (o.name() == n) return PressReadiness::NotYet;
        return PressReadiness::NoSay;
    }
};
const ClassInfo& Stage::Info() {
    static const ClassInfo info = ClassBuilder<Stage>("Stage").build();
    return info;
}

// Counts the trigger entries it sees, in the order they come.
class Touches : public Component {
    CP_COMPONENT(Touches)
public:
    static inline std::vector<std::pair<const SceneObject*, const BoxCollider2D*>> seen;
    void OnTriggerEnter2D(BoxCollider2D& other) override { seen.emplace_back(&object(), &other); }
};
const ClassInfo& Touches::Info() {
    static const ClassInfo info = ClassBuilder<Touches>("Touches").build();
    return info;
}

struct Crowded : ::testing::Test {
    test::TestRuntime t;
    void SetUp() override {
        OwnPiece::asks = Stage::asks = 0;
        Touches::seen.clear();
        SceneObject* cam = t->CreateObject("Main Camera");
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>();
    }
    SceneObject* Sprite(const std::string& name, int order, float z) {
        SceneObject* o = t->CreateObject(name);
        o->transform().SetPosition({0, 0, z});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite("Fixture/box");
        r->sortingOrder = order;
        return o;
    }
    // Presses the middle of the view for a frame, lets go, and says which object shows the answer.
    const SceneObject* Press() {
        const Vec3 at = t->mainCamera()->WorldToScreenPoint({0, 0, 0});
        t.Frames(1, {{at.x, at.y}, true});
        const SceneObject* shown = nullptr;
        int count = 0;
        for (const auto& root : t->roots())
            if (t->pointer().feedback().Showing(*root, t->time())) shown = root.get(), ++count;
        EXPECT_LE(count, 1);
        t.Frames(30, {});
        return shown;
    }
};

TEST_F(Crowded, APressOverThousandsOfPiecesAsksEachOfThemOnceAboutItsOwnObject) {
    constexpr int kPieces = 3000;
    for (int i = 0; i < kPieces; ++i) {
        SceneObject* o = Sprite("Piece" + std::to_string(i), i % 5, 0);
        o->AddComponent<OwnPiece>()->ready = false;
        if (i % 3 == 0) o->AddComponent<BoxCollider2D>();
    }
    Sprite("Top", 4, 0)->AddComponent<OwnPiece>(); // the one ready piece, over the rest of order 4
    t->CreateObject("Controller")->AddComponent<Stage>();
    t.Frames(1);
    EXPECT_EQ(Press(), t->Find("Top"));
    // Each piece is asked about its own object (as the collider hit, then as a sprite under the
    // pointer), the controller once per sprite: a walk over every pair would be 9 million asks.
    EXPECT_LE(OwnPiece::asks, 2L * (kPieces + 1));
    EXPECT_LE(Stage::asks, 2L * (kPieces + 1));
}

TEST_F(Crowded, TheAnsweredSpriteIsTheOneDrawnOnTop) {
    struct Layer {
        const char* name;
        int order;
        float z;
        char say; // 'r' ready, 'n' not yet, '-' nothing
    };
    struct Case {
        const char* what;
        std::vector<Layer> layers; // in scene order
        const char* answered;      // nullptr: nothing answers
    };
    const std::vector<Case> cases = {
        {"the higher sorting order wins over the later one", {{"A", 2, 0, 'r'}, {"B", 1, 0, 'r'}}, "A"},
        {"same order and depth: the later in the scene", {{"A", 1, 0, 'r'}, {"B", 1, 0, 'r'}, {"C", 0, 0, 'r'}}, "B"},
        {"a ready one below wins over a not-yet one on top", {{"A", 9, 0, 'n'}, {"B", 0, 0, 'r'}}, "B"},
        {"the top not-yet one when none is ready", {{"A", 3, 0, 'n'}, {"B", 3, 0, 'n'}, {"C", 1, 0, 'n'}}, "B"},
        {"one nobody speaks for is passed over", {{"A", 9, 0, '-'}, {"B", 0, 0, 'n'}}, "B"},
        {"nobody speaks for any", {{"A", 1, 0, '-'}, {"B", 2, 0, '-'}}, nullptr},
    };
    for (const auto& c : cases) {
        for (const auto& root : t->roots())
            if (root->name() != "Main Camera") root->Destroy();
        t.Frames(1);
        auto* stage = t->CreateObject("Controller")->AddComponent<Stage>();
        // Many plain sprites under and over them that nobody speaks for.
        for (int i = 0; i < 200; ++i) Sprite("Crowd", i % 12 - 2, 0);
        for (const auto& l : c.layers) {
            Sprite(l.name, l.order, l.z);
            if (l.say == 'r') stage->ready.push_back(l.name);
            if (l.say == 'n') stage->notYet.push_back(l.name);
        }
        t.Frames(1);
        const SceneObject* shown = Press();
        if (c.answered) {
            ASSERT_NE(shown, nullptr) << c.what;
            EXPECT_EQ(shown->name(), c.answered) << c.what;
        } else {
            EXPECT_EQ(shown, nullptr) << c.what;
        }
    }
}

TEST_F(Crowded, TheTopColliderUnderThePointerIsFoundAmongThousands) {
    for (int i = 0; i < 3000; ++i) {
        SceneObject* o = Sprite("Box", i % 10, float(i % 4));
        o->AddComponent<BoxCollider2D>();
    }
    SceneObject* top = Sprite("Top", 9, 0); // order 9, depth 0: ties with others, but made last
    top->AddComponent<BoxCollider2D>();
    Sprite("Cover", 20, -5); // drawn over all, no collider: not a collider hit
    t.Frames(1);
    BoxCollider2D* hit = Physics2D::OverlapPoint(t.rt(), {0, 0});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(&hit->object(), top);
}

// Every pair of boxes that touch with a trigger among them, in scene order: the plain walk over
// every pair, to hold the faster search to.
std::vector<std::pair<const BoxCollider2D*, const BoxCollider2D*>> TouchingPairs(const std::vector<BoxCollider2D*>& all) {
    std::vector<std::pair<const BoxCollider2D*, const BoxCollider2D*>> pairs;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            BoxCollider2D *a = all[i], *b = all[j];
            if ((!a->isTrigger && !b->isTrigger) || &a->object() == &b->object()) continue;
            const Bounds ba = a->bounds(), bb = b->bounds();
            if (ba.min.x <= bb.max.x && bb.min.x <= ba.max.x && ba.min.y <= bb.max.y && bb.min.y <= ba.max.y) pairs.emplace_back(a, b);
        }
    return pairs;
}

TEST_F(Crowded, TriggersFindEveryTouchingPairInSceneOrder) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-6, 6), size(0.2f, 2.5f), turn(0, 90);
    std::vector<BoxCollider2D*> all;
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 400; ++i) {
        SceneObject* o = t->CreateObject("Box" + std::to_string(i));
        // Whole numbers now and then, so that edges meet exactly.
        const bool grid = i % 5 == 0;
        o->transform().SetPosition({grid ? std::round(place(random)) : place(random), grid ? std::round(place(random)) : place(random), 0});
        if (i % 7 == 0) o->transform().SetEulerAngles({0, 0, turn(random)});
        const int boxes = i % 11 == 0 ? 2 : 1; // two boxes on one object never touch each other
        for (int k = 0; k < boxes; ++k) {
            auto* c = o->AddComponent<BoxCollider2D>();
            c->size = grid ? Vec2{1, 1} : Vec2{size(random), size(random)};
            c->isTrigger = i % 4 == 0 || k == 1;
            all.push_back(c);
        }
        if (i == 13) all.back()->size = {std::numeric_limits<float>::quiet_NaN(), 1}; // touches nothing
        o->AddComponent<Touches>();
        objects.push_back(o);
    }
    std::vector<std::pair<const BoxCollider2D*, const BoxCollider2D*>> before;
    for (int frame = 0; frame < 6; ++frame) {
        Touches::seen.clear();
        t.Frames(1);
        const auto now = TouchingPairs(all);
        std::vector<std::pair<const SceneObject*, const BoxCollider2D*>> expected; // each side hears of the other
        for (const auto& [a, b] : now)
            if (std::find(before.begin(), before.end(), std::make_pair(a, b)) == before.end()) {
                expected.emplace_back(&a->object(), b);
                expected.emplace_back(&b->object(), a);
            }
        EXPECT_EQ(Touches::seen, expected) << "frame " << frame;
        EXPECT_FALSE(expected.empty() && frame == 0);
        before = now;
        // Everything moves a little: some pairs part, others meet.
        for (SceneObject* o : objects) {
            const Vec3 p = o->transform().position();
            o->transform().SetPosition({p.x + place(random) / 8, p.y + place(random) / 8, 0});
        }
    }
}

TEST_F(Crowded, ManyObjectsOfOneNameComeAndGoInOrder) {
    std::vector<SceneObject*> cups;
    for (int i = 0; i < 5000; ++i) cups.push_back(t->CreateObject("Cup"));
    // Gone from the front, the back and every third in between; renamed ones leave too.
    for (int i = 0; i < 1500; ++i) cups[i]->Destroy();
    for (int i = 4999; i >= 4000; --i) cups[i]->Destroy();
    for (int i = 1500; i < 4000; i += 3) cups[i]->SetName(i % 2 ? "Mug" : "Cup" + std::to_string(i));
    cups[1501]->SetActive(false);
    EXPECT_EQ(t->Find("Cup"), cups[1502]);
    EXPECT_EQ(t->FindAny("Cup"), cups[1502]);
    std::vector<SceneObject*> expected;
    for (int i = 1500; i < 4000; ++i)
        if (i % 3 != 0) expected.push_back(cups[i]);
    EXPECT_EQ(t.rt().Named("Cup"), expected);
    t.Frames(1); // the destroyed ones are freed
    cups[1502]->Destroy();
    EXPECT_EQ(t->Find("Cup"), cups[1504]);
    cups[1501]->SetName("Cup"); // a rename goes to the back of its name
    EXPECT_EQ(t.rt().Named("Cup").back(), cups[1501]);
    t.Frames(1);
    for (int i = 1500; i < 4000; ++i)
        if (i % 3 != 0 && i != 1501 && i != 1502) cups[i]->Destroy();
    EXPECT_EQ(t->Find("Cup"), nullptr);
    EXPECT_EQ(t->FindAny("Cup"), cups[1501]); // inactive, still there
    cups[1501]->Destroy();
    t.Frames(1);
    EXPECT_EQ(t->FindAny("Cup"), nullptr);
    EXPECT_TRUE(t.rt().Named("Cup").empty());
}

} // namespace
