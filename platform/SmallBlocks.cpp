/*
 * Keeps a linked list of free blocks for each size class, all guarded by one spin lock. Take and
 * Give both turn a byte count into a class through ClassOf, so a block must come back with the
 * size it was asked for, or it can land on another class's list. Calls to the heap are made
 * outside the lock, to keep the spinning short.
 */
#include "platform/SmallBlocks.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

namespace cp::blocks {
namespace {

// Size classes: every 16 bytes up to 256, then four a doubling up to kLargestBlock.
constexpr std::size_t kSmallStep = 16, kSmallTop = 256;
constexpr int kSmallClasses = static_cast<int>(kSmallTop / kSmallStep); // 16 .. 256
constexpr int kClasses = kSmallClasses + 4 * 4;                         // 320 .. 4096

constexpr std::size_t ClassBytes(int c) {
    if (c < kSmallClasses) return (static_cast<std::size_t>(c) + 1) * kSmallStep;
    const int k = c - kSmallClasses;          // 0..15
    const std::size_t base = kSmallTop << (k / 4); // 256, 512, 1024, 2048
    // Class 17 gives k = 1 and base 256, so 256 + 64 * 2 = 384 bytes.
    return base + base / 4 * static_cast<std::size_t>(k % 4 + 1);
}
static_assert(ClassBytes(kClasses - 1) == kLargestBlock);

int ClassOf(std::size_t bytes) {
    // Taking one off first keeps exact multiples in their own class: 16 bytes gives class 0, 17
    // gives class 1.
    if (bytes <= kSmallTop) return bytes == 0 ? 0 : static_cast<int>((bytes - 1) / kSmallStep);
    // The search ends because callers turn away sizes above kLargestBlock first; 300 bytes stops
    // at class 16, of 320 bytes.
    int c = kSmallClasses;
    while (ClassBytes(c) < bytes) ++c;
    return c;
}

struct FreeBlock {
    FreeBlock* next;
};

struct Shelf {
    FreeBlock* first = nullptr;
    std::size_t count = 0;
};

std::array<Shelf, kClasses> gShelves;
std::atomic_flag gLock = ATOMIC_FLAG_INIT;

struct Held {
    Held() { while (gLock.test_and_set(std::memory_order_acquire)) {} }
    ~Held() { gLock.clear(std::memory_order_release); }
};

// How many free blocks Stock keeps ready: a scene adds a handful of small things at a time.
constexpr std::size_t Ready(int c) { return ClassBytes(c) <= 512 ? 6 : 2; }

} // namespace

void* Take(std::size_t bytes) {
    if (bytes > kLargestBlock) return ::operator new(bytes);
    const int c = ClassOf(bytes);
    {
        Held held;
        Shelf& shelf = gShelves[static_cast<std::size_t>(c)];
        if (FreeBlock* b = shelf.first) {
            shelf.first = b->next;
            --shelf.count;
            return b;
        }
    }
    // The whole class size is allocated, not just `bytes`, because a later Take of this class may
    // need all of it.
    return ::operator new(ClassBytes(c));
}

void Give(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes > kLargestBlock) {
        ::operator delete(p);
        return;
    }
    const int c = ClassOf(bytes);
    Held held;
    Shelf& shelf = gShelves[static_cast<std::size_t>(c)];
    auto* b = static_cast<FreeBlock*>(p);
    b->next = shelf.first;
    shelf.first = b;
    ++shelf.count;
}

void Stock() {
    for (int c = 0; c < kClasses; ++c) {
        std::size_t missing;
        {
            Held held;
            const std::size_t have = gShelves[static_cast<std::size_t>(c)].count;
            missing = have >= Ready(c) ? 0 : Ready(c) - have;
        }
        // The lock must be free again here: Give takes it itself, and a second take on the same
        // thread would spin forever.
        for (std::size_t i = 0; i < missing; ++i) Give(::operator new(ClassBytes(c)), ClassBytes(c));
    }
}

namespace {
thread_local bool tInPlay = false;
}

bool InPlay() { return tInPlay; }
PlayScope::PlayScope() : was_(std::exchange(tInPlay, true)) {}
PlayScope::~PlayScope() { tInPlay = was_; }

std::size_t FreeBlocks() {
    Held held;
    std::size_t n = 0;
    for (const Shelf& s : gShelves) n += s.count;
    return n;
}

} // namespace cp::blocks
