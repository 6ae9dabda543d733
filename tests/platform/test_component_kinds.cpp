// Asking a component what it is (Component::As, GetComponent): the answer must always be what
// dynamic_cast says, derived classes included, whether its class table answers or C++ does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ClassBuilder.h"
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

// Many classes without tables of their own: each answered as itself alone.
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

// The same tree with class tables, as every scene component has: the tables answer As and
// GetComponent by class table alike, and a class deriving without a table of its own is still
// answered as dynamic_cast would.
struct Toy : Component {
    CP_COMPONENT(Toy)
};
struct Top : Toy {
    CP_COMPONENT(Top)
};
struct SpinningTop : Top {
    CP_COMPONENT(SpinningTop)
};
struct Brick : Component {
    CP_COMPONENT(Brick)
};
struct PaintedTop : Top {}; // no table of its own: its class is Top's

const ClassInfo& Toy::Info() {
    static const ClassInfo info = ClassBuilder<Toy>("Toy").build();
    return info;
}
const ClassInfo& Top::Info() {
    static const ClassInfo info = ClassBuilder<Top>("Top", &Toy::Info()).build();
    return info;
}
const ClassInfo& SpinningTop::Info() {
    static const ClassInfo info = ClassBuilder<SpinningTop>("SpinningTop", &Top::Info()).build();
    return info;
}
const ClassInfo& Brick::Info() {
    static const ClassInfo info = ClassBuilder<Brick>("Brick").build();
    return info;
}

struct TableCase {
    const char* made;
    std::shared_ptr<Component> (*make)();
    bool toy, top, spinning, brick, painted;
};

const TableCase kTables[] = {
    {"Toy", Make<Toy>, true, false, false, false, false},
    {"Top", Make<Top>, true, true, false, false, false},
    {"SpinningTop", Make<SpinningTop>, true, true, true, false, false},
    {"Brick", Make<Brick>, false, false, false, true, false},
    {"PaintedTop", Make<PaintedTop>, true, true, false, false, true},
};

TEST(ComponentKinds, ClassTablesAnswerAsTheClassTreeDoes) {
    for (const TableCase& k : kTables) {
        SCOPED_TRACE(k.made);
        test::TestRuntime t;
        SceneObject* o = t->CreateObject("Shelf");
        std::shared_ptr<Component> loose = k.make(), attached = k.make();
        o->AttachWithoutHooks(attached);
        for (Component* c : {loose.get(), attached.get()}) {
            EXPECT_EQ(c->As<Toy>() != nullptr, k.toy);
            EXPECT_EQ(c->As<Top>() != nullptr, k.top);
            EXPECT_EQ(c->As<SpinningTop>() != nullptr, k.spinning);
            EXPECT_EQ(c->As<Brick>() != nullptr, k.brick);
            EXPECT_EQ(c->As<PaintedTop>() != nullptr, k.painted);
        }
        EXPECT_EQ(o->GetComponent(Toy::Info()) != nullptr, k.toy);
        EXPECT_EQ(o->GetComponent(Top::Info()) != nullptr, k.top);
        EXPECT_EQ(o->GetComponent(SpinningTop::Info()) != nullptr, k.spinning);
        EXPECT_EQ(o->GetComponent(Brick::Info()) != nullptr, k.brick);
        EXPECT_EQ(o->GetComponent(Component::Info()), attached.get());
    }
}

// Past the classes whose kinds are bits, a class table still answers by its bases.
template <int N> struct Tabled : Component {
    CP_COMPONENT(Tabled)
};
template <int N> const ClassInfo& Tabled<N>::Info() {
    static const ClassInfo info = ClassBuilder<Tabled<N>>("Tabled" + std::to_string(N)).build();
    return info;
}

template <int... N> void CheckTabled(std::integer_sequence<int, N...>) {
    std::vector<std::shared_ptr<Component>> made{std::make_shared<Tabled<N>>()...};
    int i = 0;
    for (auto& c : made) {
        EXPECT_EQ(((c->As<Tabled<N>>() != nullptr) + ...), 1) << "component " << i;
        EXPECT_TRUE(((N == i && c->As<Tabled<N>>() == c.get()) || ...)) << "component " << i;
        EXPECT_TRUE(c->Class().IsA(Component::Info())) << "component " << i;
        ++i;
    }
}

TEST(ComponentKinds, ClassTablesPastTheKindBitsAreStillAnsweredRight) {
    CheckTabled(std::make_integer_sequence<int, ClassInfo::kMostKinds + 20>{});
}

#ifndef NDEBUG
// A table that names the wrong base disagrees with C++: debug builds stop on the first ask.
struct Misfiled : Top {
    CP_COMPONENT(Misfiled)
};
const ClassInfo& Misfiled::Info() {
    static const ClassInfo info = ClassBuilder<Misfiled>("Misfiled").build(); // its base left out
    return info;
}

TEST(ComponentKindsDeathTest, ATableNamingTheWrongBaseStopsADebugBuild) {
    auto c = std::make_shared<Misfiled>();
    EXPECT_DEATH((void)c->As<Top>(), "Misfiled");
}
#endif
