#include "backend/sdl/WorkerPool.h"

#include <algorithm>

#include "platform/compat/Threads.h"

namespace cp::sdl {

struct WorkerPool::Task::Group {
    const std::function<void(std::size_t)>* each = nullptr; // ForEach: the caller's, alive while it waits
    std::function<void()> once;                              // Start: owned
    std::size_t n = 0;
    std::size_t next = 0; // items claimed (under the pool's mutex)
    std::size_t done = 0; // items run (under `m`)
    std::mutex m;
    std::condition_variable finished;
};

WorkerPool::WorkerPool(unsigned workers) : workers_(workers) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool([] {
        if (!compat::kThreads) return 0u; // every task runs on the thread that waits for it
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        return std::min(cores - 1, kMaxWorkers);
    }());
    return pool;
}

void WorkerPool::StartThreads() {
    if (!threads_.empty() || workers_ == 0) return;
    threads_.reserve(workers_);
    for (unsigned i = 0; i < workers_; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

bool WorkerPool::ClaimLocked(std::shared_ptr<Group>& group, std::size_t& index) {
    while (!queue_.empty()) {
        std::shared_ptr<Group>& front = queue_.front();
        if (front->next < front->n) {
            group = front;
            index = group->next++;
            if (group->next == group->n) queue_.pop_front();
            return true;
        }
        queue_.pop_front();
    }
    return false;
}

void WorkerPool::RunItem(Group& group, std::size_t index) {
    if (group.each) (*group.each)(index);
    else group.once();
    std::lock_guard<std::mutex> lock(group.m);
    if (++group.done == group.n) group.finished.notify_all();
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
        group.reset();
        lock.lock();
    }
}

void WorkerPool::Help(Group& group) {
    for (;;) {
        std::size_t index;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (group.next >= group.n) break;
            index = group.next++;
            // Taken out of the queue once nothing of it is left to claim (workers skip it anyway).
            if (group.next == group.n) {
                auto it = std::find_if(queue_.begin(), queue_.end(), [&](const auto& g) { return g.get() == &group; });
                if (it != queue_.end()) queue_.erase(it);
            }
        }
        RunItem(group, index);
    }
    std::unique_lock<std::mutex> lock(group.m);
    group.finished.wait(lock, [&] { return group.done == group.n; });
}

void WorkerPool::ForEach(std::size_t n, const std::function<void(std::size_t)>& f) {
    if (n == 0) return;
    if (n == 1 || workers_ == 0) {
        for (std::size_t i = 0; i < n; ++i) f(i);
        return;
    }
    auto group = std::make_shared<Group>();
    group->each = &f;
    group->n = n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        StartThreads();
        queue_.push_back(group);
    }
    if (n - 1 >= workers_) wake_.notify_all();
    else
        for (std::size_t i = 1; i < n; ++i) wake_.notify_one();
    Help(*group);
}

WorkerPool::Task WorkerPool::Start(std::function<void()> f) {
    auto group = std::make_shared<Group>();
    group->once = std::move(f);
    group->n = 1;
    if (workers_ > 0) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            StartThreads();
            queue_.push_back(group);
        }
        wake_.notify_one();
    }
    return Task(this, std::move(group)); // with no workers it runs when waited for
}

WorkerPool::Task& WorkerPool::Task::operator=(Task&& other) noexcept {
    if (this != &other) {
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
