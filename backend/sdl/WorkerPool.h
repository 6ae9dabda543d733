#pragma once
// The one set of worker threads that makes pictures: sprite rasters, rendered texts and the
// bands of large composed pictures all run on it, so that no picture starts a thread of its own.
//
// A caller that waits never only waits: it takes the work it is waiting for that no worker has
// started yet and runs it itself, and, while a worker runs that work, what that work has handed
// out in turn (never anything else, so a frame that waits for its own bands never picks up the
// next scene's pictures). So a task may itself hand out work and wait for it (a text task beside
// the rasters, both inside the first frame's task), nothing deadlocks however few workers there
// are, and the main thread waiting for the first frame's task makes its rasters with the workers.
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
    // `workers` threads besides the callers, started when first needed; `lanes` pieces of work
    // run at once (the cores there are for them: workers and a caller; 0 means workers + 1).
    explicit WorkerPool(unsigned workers, unsigned lanes = 0);
    ~WorkerPool(); // waits for the work handed out, then stops the threads
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The game's pool: one thread fewer than the cores this process may run on (its affinity,
    // as `taskset` or a container sets it, not the machine's count), at most kMaxWorkers, and
    // one on a single core, where it makes pictures while the main thread waits for the display.
    static WorkerPool& Shared();
    static constexpr unsigned kMaxWorkers = 7;
    // The cores this process may run on (at least 1).
    static unsigned UsableCores();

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
    // How many pieces a job is worth cutting into to run at once (1 on a single core, where
    // cutting only adds work).
    unsigned lanes() const { return lanes_; }

private:
    using Group = Task::Group;
    void StartThreads();   // under mutex_
    void WorkerLoop();
    // Runs unclaimed items of `group` on this thread, then, until those others run are done, the
    // work they hand out.
    void Help(Group& group);
    // Claims one item of the first group that has any left (with `within`, of one handed out
    // from inside `within`'s items); false when there is none. Under mutex_.
    bool ClaimLocked(std::shared_ptr<Group>& group, std::size_t& index, const Group* within = nullptr);
    void RunItem(Group& group, std::size_t index);
    void Queue(std::shared_ptr<Group> group, std::size_t wakeWorkers); // under mutex_
    static thread_local Group* tRunning; // the group whose item this thread runs, if any

    const unsigned workers_;
    const unsigned lanes_;
    std::mutex mutex_;
    std::condition_variable wake_;    // workers: work was queued
    std::condition_variable waiters_; // callers in Help: work was queued, or an item ended
    std::deque<std::shared_ptr<Group>> queue_; // groups with items no one has claimed yet
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

} // namespace cp::sdl
