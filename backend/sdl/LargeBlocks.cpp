/*
 * Serves requests of kLargeBlockBytes and more from mappings of their own and leaves the rest to
 * the C library. Both kinds come back through the same free and realloc, so a table of addresses
 * and mapped lengths, guarded by one mutex, tells them apart. When no mapping can be had, the
 * request falls back to the C library and the block is simply not in the table. Outside Linux the
 * functions only pass calls on.
 */
#include "backend/sdl/LargeBlocks.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#define CP_LARGE_BLOCKS 1
#else
#define CP_LARGE_BLOCKS 0
#endif

namespace cp::sdl {

#if CP_LARGE_BLOCKS
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20, kPage = 4096;

// Each large block starts on a huge-page boundary; its mapped length is kept here.
std::mutex& BlocksMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::uintptr_t, std::size_t>& Blocks() {
    static auto* blocks = new std::unordered_map<std::uintptr_t, std::size_t>(); // outlives every SDL_free at exit
    return *blocks;
}

std::size_t MappedLength(const void* block) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    // An address off the boundary is answered without taking the lock; an aligned one from the C
    // library is not in the table and gives 0 as well.
    if (!block || at % kHugePage != 0) return 0; // what the C library hands out almost never is
    std::lock_guard<std::mutex> lock(BlocksMutex());
    auto it = Blocks().find(at);
    return it == Blocks().end() ? 0 : it->second;
}

// Zero-filled pages, the first on a huge-page boundary; nullptr when the system has none.
void* MapLarge(std::size_t size) {
    const std::size_t length = (size + kPage - 1) / kPage * kPage;
    // One huge page more than needed, so that an aligned start fits wherever the mapping lands.
    // For 4 MB mapped at 5 MB, the block is 6 to 10 MB, and the megabyte before and the one after
    // are given back.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: if the kernel declines, the block works with ordinary pages.
    madvise(block, length, MADV_HUGEPAGE);
    std::lock_guard<std::mutex> lock(BlocksMutex());
    Blocks()[aligned] = length;
    return block;
}

void UnmapLarge(void* block, std::size_t length) {
    {
        // The entry goes before the pages do: once unmapped, the address may be handed to another
        // thread, whose new entry a later erase would remove.
        std::lock_guard<std::mutex> lock(BlocksMutex());
        Blocks().erase(reinterpret_cast<std::uintptr_t>(block));
    }
    munmap(block, length);
}

} // namespace

void* LargeBlocksMalloc(std::size_t size) {
    if (size >= kLargeBlockBytes)
        if (void* block = MapLarge(size)) return block;
    return std::malloc(size);
}

void* LargeBlocksCalloc(std::size_t count, std::size_t size) {
    // Refuses a product that would wrap around; testing size first avoids dividing by zero.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    if (count * size >= kLargeBlockBytes)
        if (void* block = MapLarge(count * size)) return block; // fresh pages are zero
    return std::calloc(count, size);
}

void* LargeBlocksRealloc(void* block, std::size_t size) {
    const std::size_t mapped = MappedLength(block);
    if (!mapped && size < kLargeBlockBytes) return std::realloc(block, size);
    // Shrinking above the limit stays in place, and the table keeps the full length for the later
    // munmap.
    if (mapped && size <= mapped && size >= kLargeBlockBytes) return block;
    // What is left grows a mapped block or crosses the limit: 3 MB cut to 1 MB moves to the C
    // library. On failure the old block stays valid, as realloc promises.
    void* moved = LargeBlocksMalloc(size);
    if (!moved) return nullptr;
    if (block) {
        const std::size_t old = mapped ? mapped : malloc_usable_size(block);
        std::memcpy(moved, block, old < size ? old : size);
        LargeBlocksFree(block);
    }
    return moved;
}

void LargeBlocksFree(void* block) {
    if (const std::size_t mapped = MappedLength(block)) {
        UnmapLarge(block, mapped);
        return;
    }
    std::free(block);
}

bool IsLargeBlock(const void* block) { return MappedLength(block) != 0; }

void UseLargeBlockPages() {
    SDL_SetMemoryFunctions(LargeBlocksMalloc, LargeBlocksCalloc, LargeBlocksRealloc, LargeBlocksFree);
}

#else

void* LargeBlocksMalloc(std::size_t size) { return std::malloc(size); }
void* LargeBlocksCalloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* LargeBlocksRealloc(void* block, std::size_t size) { return std::realloc(block, size); }
void LargeBlocksFree(void* block) { std::free(block); }
bool IsLargeBlock(const void*) { return false; }
void UseLargeBlockPages() {}

#endif

} // namespace cp::sdl
