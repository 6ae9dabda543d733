/*
 * Replaces the program's plain operator new with one that adds to an atomic count before calling
 * malloc; freeing leaves the count alone, so it only grows.
 */
#include "steady/support/HeapCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> gBlocks{0};
}

namespace cp::test {
long long HeapBlocks() { return gBlocks.load(); }
void CountHeapBlock() { gBlocks.fetch_add(1, std::memory_order_relaxed); }
} // namespace cp::test

void* operator new(std::size_t n) {
    cp::test::CountHeapBlock();
    // malloc(0) may return null, which would throw here, so an empty request asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
