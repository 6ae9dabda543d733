#pragma once
// Small blocks kept for reuse: what the runtime makes and drops while a scene plays (timed
// sequences' frames, their states, components added to an object in a frame, on a press or a
// hint) comes from here, so that a frame that starts a sequence or adds a component asks the heap for
// nothing. A block given back is kept for the next one of its size class, never returned to the
// heap; Stock, called as a scene starts, keeps a few free blocks of every class ready, so that
// even the first press of a scene finds one. Blocks larger than kLargestBlock come from the heap.
// Any thread may take and give blocks.
#include <cstddef>
#include <new>

namespace cp::blocks {

inline constexpr std::size_t kLargestBlock = 4096;

void* Take(std::size_t bytes);
void Give(void* p, std::size_t bytes) noexcept;
// Keeps at least a few free blocks of every class ready (more of the small ones).
void Stock();
// Free blocks kept now, of every class (for tests).
std::size_t FreeBlocks();

// Whether this thread runs a scene's frame now (Runtime::Frame, its scene change aside): what a
// frame adds comes from the blocks, what a scene is built with from the heap.
bool InPlay();
class PlayScope {
public:
    PlayScope();
    ~PlayScope();
    PlayScope(const PlayScope&) = delete;
    PlayScope& operator=(const PlayScope&) = delete;

private:
    bool was_;
};

// An allocator for std::allocate_shared and the containers of what comes and goes in play.
template <class T> struct Allocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks are aligned as operator new aligns");
    using value_type = T;
    Allocator() noexcept = default;
    template <class U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
    template <class U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace cp::blocks
