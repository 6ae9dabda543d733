// Asking a component what it is (Component::As, GetComponent): the answer is kept per component
// and class, and must always be what dynamic_cast says, derived classes included.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/SceneObject.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

struct Shape : Component {
    const ClassInfo& Class() const override { return Component::Info(); }
};
struct Round : Shape {};
struct Ball : Round {};
struct Stick : Component {
    const ClassInfo& Class() const override { return Component::Info(); }
};

// What each class of component is, asked of each class in turn.
struct KindCase {
    const char* made;
    std::shared_ptr<Component> (*make)();
    bool shape, round, ball, stick;
};

template <class T> std::shared_ptr<Component> Make() { return std::make_shared<T>(); }

const KindCase kKinds[] = {
    {"Shape", Make<Shape>, true, false, false, false},
    {"Round", Make<Round>, true, true, false, false},
    {"Ball", Make<Ball>, true, true, true, false},
    {"Stick", Make<Stick>, false, false, false, true},
};

TEST(ComponentKinds, AnswersMatchTheClassTreeWhicheverIsAskedFirst) {
    for (const KindCase& k : kKinds) {
        // Asked in one order and then the other, twice: the kept answers stay each class's own.
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(std::string(k.made) + (order ? ", asked from the most derived" : ", asked from the base"));
            std::shared_ptr<Component> c = k.make();
            for (int pass = 0; pass < 2; ++pass) {
                if (order == 0) {
                    EXPECT_EQ(c->As<Shape>() != nullptr, k.shape);
                    EXPECT_EQ(c->As<Round>() != nullptr, k.round);
                    EXPECT_EQ(c->As<Ball>() != nullptr, k.ball);
                    EXPECT_EQ(c->As<Stick>() != nullptr, k.stick);
                } else {
                    EXPECT_EQ(c->As<Stick>() != nullptr, k.stick);
                    EXPECT_EQ(c->As<Ball>() != nullptr, k.ball);
                    EXPECT_EQ(c->As<Round>() != nullptr, k.round);
                    EXPECT_EQ(c->As<Shape>() != nullptr, k.shape);
                }
            }
            EXPECT_EQ(static_cast<Component*>(c->As<Shape>()), k.shape ? c.get() : nullptr);
            EXPECT_EQ(c->As<Component>(), c.get());
        }
    }
}

TEST(ComponentKinds, GetComponentFindsDerivedClassesAndSkipsRemovedOnes) {
    test::TestRuntime t;
    SceneObject* o = t->CreateObject("Toy");
    auto stick = std::make_shared<Stick>();
    auto ball = std::make_shared<Ball>();
    auto shape = std::make_shared<Shape>();
    for (auto c : std::vector<std::shared_ptr<Component>>{stick, ball, shape}) o->AttachWithoutHooks(c);
    EXPECT_EQ(o->GetComponent<Shape>(), ball.get()); // the first that is one, in order
    EXPECT_EQ(o->GetComponent<Round>(), ball.get());
    EXPECT_EQ(o->GetComponents<Shape>(), (std::vector<Shape*>{ball.get(), shape.get()}));
    o->RemoveComponent(ball.get());
    EXPECT_EQ(o->GetComponent<Shape>(), shape.get());
    EXPECT_EQ(o->GetComponent<Round>(), nullptr);
    EXPECT_EQ(o->GetComponent<Stick>(), stick.get());
}

// More classes asked about than a component keeps answers for: the rest are still answered right.
template <int N> struct Numbered : Component {
    const ClassInfo& Class() const override { return Component::Info(); }
};

template <int... N> void CheckNumbered(std::integer_sequence<int, N...>) {
    std::vector<std::shared_ptr<Component>> made{std::make_shared<Numbered<N>>()...};
    for (int pass = 0; pass < 2; ++pass) {
        int i = 0;
        for (auto& c : made) {
            const int hits = ((c->As<Numbered<N>>() != nullptr) + ...);
            const bool own = ((N == i && c->As<Numbered<N>>() == c.get()) || ...);
            EXPECT_EQ(hits, 1) << "component " << i;
            EXPECT_TRUE(own) << "component " << i;
            ++i;
        }
    }
}

TEST(ComponentKinds, ClassesBeyondTheKeptAnswersAreStillAnsweredRight) {
    CheckNumbered(std::make_integer_sequence<int, 150>{});
}

} // namespace
