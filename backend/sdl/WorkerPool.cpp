#include "backend/sdl/WorkerPool.h"

#include <algorithm>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/SmallBlocks.h"
#include "platform/compat/Threads.h"

namespace cp::sdl {

struct WorkerPool::Task::Group : std::enable_shared_from_this<Group> {
    const std::function<void(std::size_t)>* each = nullptr; // ForEach: the caller's, alive while it waits
    std::function<void()> once;                              // Start: owned
    std::weak_ptr<Group> parent; // the group whose item handed this one out, if any (and still there)
    std::size_t n = 0;
    std::size_t next = 0; // items claimed (under the pool's mutex)
    std::size_t done = 0; // items run (under the pool's mutex)
};

thread_local WorkerPool::Group* WorkerPool::tRunning = nullptr;

WorkerPool::WorkerPool(unsigned workers, unsigned lanes) : workers_(workers), lanes_(lanes > 0 ? lanes : workers + 1) {}

// Workers leave only when stopping_ is set and nothing is left to claim, so queued items still run
// before the joins. A pending Task keeps a plain pointer to the pool and must be waited for before
// this.
WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

unsigned WorkerPool::UsableCores() {
#if defined(__linux__)
    // hardware_concurrency counts the machine's cores, also those this process may not use.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        if (const int n = CPU_COUNT(&set); n > 0) return static_cast<unsigned>(n);
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool = [] {
        if (!compat::kThreads) return WorkerPool(0); // every task runs on the thread that waits for it
        const unsigned cores = std::min(UsableCores(), kMaxWorkers + 1);
        return WorkerPool(std::max(cores - 1, 1u), cores);
    }();
    return pool;
}

void WorkerPool::StartThreads() {
    if (!threads_.empty() || workers_ == 0) return;
    threads_.reserve(workers_);
    for (unsigned i = 0; i < workers_; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

bool WorkerPool::ClaimLocked(std::shared_ptr<Group>& group, std::size_t& index, const Group* within) {
    auto inside = [within](const Group& g) {
        for (std::shared_ptr<Group> p = g.parent.lock(); p; p = p->parent.lock())
            if (p.get() == within) return true;
        return false;
    };
    for (auto it = queue_.begin(); it != queue_.end();) {
        if ((*it)->next >= (*it)->n) { // all claimed (by a caller helping with its own)
            it = queue_.erase(it);
            continue;
        }
        if (within && !inside(**it)) {
            ++it;
            continue;
        }
        group = *it;
        index = group->next++;
        if (group->next == group->n) queue_.erase(it);
        return true;
    }
    return false;
}

void WorkerPool::RunItem(Group& group, std::size_t index) {
    Group* const outer = std::exchange(tRunning, &group);
    if (group.each) (*group.each)(index);
    else group.once();
    tRunning = outer;
    std::lock_guard<std::mutex> lock(mutex_);
    if (++group.done == group.n) waiters_.notify_all();
}

void WorkerPool::Queue(std::shared_ptr<Group> group, std::size_t wakeWorkers) {
    if (tRunning) group->parent = tRunning->shared_from_this();
    StartThreads();
    queue_.push_back(std::move(group));
    if (wakeWorkers >= workers_) wake_.notify_all();
    else
        for (std::size_t i = 0; i < wakeWorkers; ++i) wake_.notify_one();
    waiters_.notify_all(); // a caller waiting for the group this one was handed out from takes it
}

void WorkerPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        std::shared_ptr<Group> group;
        std::size_t index = 0;
        if (!ClaimLocked(group, index)) {
            if (stopping_) return;
            continue;
        }
        lock.unlock();
        RunItem(*group, index);
        // Let go before locking again, so that if this is the last reference, what `once` captured
        // is destroyed outside mutex_.
        group.reset();
        lock.lock();
    }
}

void WorkerPool::Help(Group& group) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        std::shared_ptr<Group> other;
        std::size_t index = 0;
        if (group.next < group.n) { // its own items first
            index = group.next++;
            // Taken out of the queue once nothing of it is left to claim (workers skip it anyway).
            if (group.next == group.n) {
                auto it = std::find_if(queue_.begin(), queue_.end(), [&](const auto& g) { return g.get() == &group; });
                if (it != queue_.end()) queue_.erase(it);
            }
            lock.unlock();
            RunItem(group, index);
            lock.lock();
        } else if (group.done == group.n) {
            return;
        } else if (ClaimLocked(other, index, &group)) { // what its items running elsewhere handed out
            lock.unlock();
            RunItem(*other, index);
            other.reset();
            lock.lock();
        } else {
            waiters_.wait(lock);
        }
    }
}

void WorkerPool::ForEach(std::size_t n, const std::function<void(std::size_t)>& f) {
    if (n == 0) return;
    if (n == 1 || workers_ == 0) {
        for (std::size_t i = 0; i < n; ++i) f(i);
        return;
    }
    auto group = std::allocate_shared<Group>(blocks::Allocator<Group>()); // no heap call per frame
    group->each = &f;
    group->n = n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Queue(group, n - 1);
    }
    Help(*group);
}

WorkerPool::Task WorkerPool::Start(std::function<void()> f) {
    auto group = std::allocate_shared<Group>(blocks::Allocator<Group>()); // no heap call per frame
    group->once = std::move(f);
    group->n = 1;
    if (workers_ > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        Queue(group, 1);
    } else if (tRunning) {
        group->parent = tRunning->shared_from_this();
    }
    return Task(this, std::move(group)); // with no workers it runs when waited for
}

WorkerPool::Task& WorkerPool::Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        // The old work must finish first, as dropping its group would leave nobody waiting for it.
        Wait();
        pool_ = other.pool_;
        group_ = std::move(other.group_);
    }
    return *this;
}

void WorkerPool::Task::Wait() {
    if (!group_) return;
    pool_->Help(*group_);
    group_.reset();
}

} // namespace cp::sdl
