// The one pool that makes pictures: every piece of work runs exactly once, work handed out from
// inside other work finishes however few workers there are, and a task no worker has taken runs
// on the thread that waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "backend/sdl/WorkerPool.h"

namespace cp::sdl::test {
namespace {

class WorkerPoolSizes : public ::testing::TestWithParam<unsigned> {};

TEST_P(WorkerPoolSizes, RunsEveryItemOnceAndNestedWorkFinishes) {
    WorkerPool pool(GetParam());
    std::vector<std::atomic<int>> runs(1000);
    pool.ForEach(runs.size(), [&](std::size_t i) { ++runs[i]; });
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1);

    // As the renderer does it: a task (the first frame's pictures) that starts another task (its
    // texts) and hands out items (its rasters), each of which hands out bands (a large picture).
    std::atomic<int> bands{0}, texts{0};
    WorkerPool::Task frame = pool.Start([&] {
        WorkerPool::Task text = pool.Start([&] { ++texts; });
        pool.ForEach(20, [&](std::size_t) { pool.ForEach(8, [&](std::size_t) { ++bands; }); });
        text.Wait();
    });
    frame.Wait();
    EXPECT_EQ(bands.load(), 160);
    EXPECT_EQ(texts.load(), 1);

    // Many callers at once.
    std::atomic<int> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] { pool.ForEach(100, [&](std::size_t) { ++total; }); });
    for (auto& t : callers) t.join();
    EXPECT_EQ(total.load(), 400);
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkerPoolSizes, ::testing::Values(0u, 1u, 7u), [](const auto& info) {
    return std::to_string(info.param) + "Workers";
});

TEST(WorkerPoolTasks, ATaskNoWorkerTookRunsOnTheWaiterAndEveryTaskRunsBeforeItsEnd) {
    WorkerPool none(0);
    std::thread::id ranOn;
    WorkerPool::Task t = none.Start([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_TRUE(t.pending());
    t.Wait();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(t.pending());

    std::atomic<int> ran{0};
    {
        WorkerPool pool(2);
        { WorkerPool::Task dropped = pool.Start([&] { ++ran; }); } // never waited for: its end waits
        EXPECT_EQ(ran.load(), 1);
        WorkerPool::Task a = pool.Start([&] { ++ran; });
        a = pool.Start([&] { ++ran; }); // the first is waited for as it is replaced
        EXPECT_EQ(ran.load() >= 2, true);
    }
    EXPECT_EQ(ran.load(), 3);
}

} // namespace
} // namespace cp::sdl::test
