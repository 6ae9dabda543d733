// What outlives scenes belongs to its runtime: shared objects and class-wide fields start afresh
// with every runtime, and each runtime sees only its own.
#include <gtest/gtest.h>

#include <string>

#include "platform/SharedState.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

struct Counters {
    static inline ClassWide<int> BoxCount{1};
    static inline ClassWide<bool> Open{false};
    static inline ClassWide<std::string> Last{"none"};
};

struct Notebook {
    int pages = 0;
};

TEST(SharedState, ClassWideFieldsStartAtTheirInitialValueInEveryRuntime) {
    {
        test::TestRuntime first;
        EXPECT_EQ(Counters::BoxCount, 1);
        ++Counters::BoxCount;
        Counters::BoxCount += 2;
        Counters::Open = true;
        Counters::Last = "box";
        first->shared().Get<Notebook>().pages = 7;
        EXPECT_EQ(Counters::BoxCount, 4);
        EXPECT_TRUE(Counters::Open);
        EXPECT_EQ(Counters::Last.value(), "box");
        EXPECT_EQ(&first->shared().Get<Notebook>(), &first->shared().Get<Notebook>()) << "one per runtime";
    }
    test::TestRuntime second;
    EXPECT_EQ(Counters::BoxCount, 1);
    EXPECT_FALSE(Counters::Open);
    EXPECT_EQ(Counters::Last.value(), "none");
    EXPECT_EQ(second->shared().Get<Notebook>().pages, 0);
}

TEST(SharedState, TwoRuntimesAliveAtOnceKeepTheirOwnValues) {
    test::TestRuntime a;
    test::TestRuntime b; // made last, so it is the current one
    Counters::BoxCount = 5;
    a->MakeCurrent();
    EXPECT_EQ(Counters::BoxCount, 1);
    Counters::BoxCount = 9;
    b->MakeCurrent();
    EXPECT_EQ(Counters::BoxCount, 5);
}

} // namespace
