#pragma once
// The one set of worker threads that makes pictures: sprite rasters, rendered texts and the
// bands of large composed pictures all run on it, so that no picture starts a thread of its own.
//
// A caller that waits never only waits: it takes the work it is waiting for that no worker has
// started yet and runs it itself. So a task may itself hand out work and wait for it (a text
// task beside the rasters, both inside the first frame's task), and nothing deadlocks however
// few workers there are (none at all on a one-core machine: everything then runs in the caller).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cp::sdl {

class WorkerPool {
public:
    // `workers` threads besides the callers, started when first needed.
    explicit WorkerPool(unsigned workers);
    ~WorkerPool(); // waits for the work handed out, then stops the threads
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The game's pool: one thread fewer than the machine has cores, at most kMaxWorkers.
    static WorkerPool& Shared();
    static constexpr unsigned kMaxWorkers = 7;

    // Runs f(0) ... f(n - 1) on the workers and the calling thread; returns once all have run.
    void ForEach(std::size_t n, const std::function<void(std::size_t)>& f);

    // Work started on the pool; Wait (or the destructor) returns once it has run, running it on
    // the waiting thread when no worker has taken it yet.
    class Task {
    public:
        Task() = default;
        Task(Task&&) noexcept = default;
        Task& operator=(Task&& other) noexcept;
        ~Task() { Wait(); }
        void Wait();
        bool pending() const { return group_ != nullptr; }

    private:
        friend class WorkerPool;
        struct Group;
        Task(WorkerPool* pool, std::shared_ptr<Group> group) : pool_(pool), group_(std::move(group)) {}
        WorkerPool* pool_ = nullptr;
        std::shared_ptr<Group> group_;
    };
    Task Start(std::function<void()> f);

    unsigned workers() const { return workers_; }

private:
    using Group = Task::Group;
    void StartThreads();   // under mutex_
    void WorkerLoop();
    // Runs unclaimed items of `group` on this thread, then waits for those others run.
    void Help(Group& group);
    // Claims one item of the first group that has any left; false when there is none.
    bool ClaimLocked(std::shared_ptr<Group>& group, std::size_t& index);
    static void RunItem(Group& group, std::size_t index);

    const unsigned workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Group>> queue_; // groups with items no one has claimed yet
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

} // namespace cp::sdl
