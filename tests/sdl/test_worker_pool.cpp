// The one pool that makes pictures: every piece of work runs exactly once, work handed out from
// inside other work finishes however few workers there are, a task no worker has taken runs on
// the thread that waits for it, and one a worker has taken has its own work shared with the
// waiter. The pool is as large as the cores the process may use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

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

// The first frame's task runs on the one worker; the main thread waiting for it makes half of the
// rasters that task hands out (each item here waits until two threads run items at once: alone,
// the worker would wait out the deadline).
TEST(WorkerPoolTasks, TheWaiterTakesTheWorkATakenTaskHandsOut) {
    WorkerPool pool(1);
    std::atomic<bool> started{false};
    std::mutex m;
    std::set<std::thread::id> threads;
    std::atomic<bool> together{false};
    WorkerPool::Task frame = pool.Start([&] {
        started = true;
        pool.ForEach(2, [&](std::size_t) {
            {
                std::lock_guard<std::mutex> lock(m);
                threads.insert(std::this_thread::get_id());
                if (threads.size() == 2) together = true;
            }
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!together && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        });
    });
    while (!started) std::this_thread::yield(); // the worker has it
    frame.Wait();
    EXPECT_TRUE(together.load());
    EXPECT_TRUE(threads.count(std::this_thread::get_id()));
}

#if defined(__linux__)
// Pinned to one core (as `taskset -c 0` starts it), the game counts one core, not the machine's.
TEST(WorkerPoolSize, CountsTheCoresTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = WorkerPool::UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(WorkerPool::UsableCores(), static_cast<unsigned>(CPU_COUNT(&before)));
}
#endif

} // namespace
} // namespace cp::sdl::test
