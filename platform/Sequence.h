#pragma once
// Timed sequences: C++20 coroutines owned by a component. A sequence runs at once up to its first
// wait; `co_await WaitSeconds{t}` resumes it in the first frame at least `t` game seconds later
// (never in the same frame), `co_await NextFrame{}` in the next frame. A sequence ends with its
// component, or when its object is deactivated. A sequence's frame and state are small blocks
// kept for reuse (platform/SmallBlocks.h): starting one in play asks the heap for nothing.
#include <cstddef>
#include <memory>

#include "platform/SmallBlocks.h"
#include "platform/compat/Coroutine.h"

namespace cp {

struct SequenceState;

class Sequence {
public:
    struct promise_type {
        SequenceState* state = nullptr;
        Sequence get_return_object() { return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        static void* operator new(std::size_t bytes) { return blocks::Take(bytes); }
        static void operator delete(void* p, std::size_t bytes) noexcept { blocks::Give(p, bytes); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Sequence& operator=(Sequence&&) = delete;
    Sequence(const Sequence&) = delete;
    ~Sequence() { if (handle_) handle_.destroy(); }
    Handle release() { auto h = handle_; handle_ = {}; return h; }

private:
    Handle handle_;
};

// What a suspended sequence waits for.
struct SequenceState {
    Sequence::Handle handle;
    double resumeAt = 0;      // game time
    long long suspendedFrame = 0;
    bool done = false;
    ~SequenceState() { if (handle) handle.destroy(); }
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace cp
