#pragma once
// SDL's memory, with its large blocks (pictures, rasters, the window's frame) in huge pages
// where the system has them: a fresh 4 KB page costs the kernel a fault on first touch, so a
// screen-sized picture of 4 MB costs a thousand of them; with huge pages it costs two.
// Small blocks stay with the C library, as SDL has them by default.
#include <cstddef>

namespace cp::sdl {

// Must run before SDL allocates anything (first thing in main): SDL frees with whatever
// functions are set at the time. Does nothing where huge pages are not known.
void UseLargeBlockPages();

// For tests: the allocator itself.
void* LargeBlocksMalloc(std::size_t size);
void* LargeBlocksCalloc(std::size_t count, std::size_t size);
void* LargeBlocksRealloc(void* block, std::size_t size);
void LargeBlocksFree(void* block);
// Whether `block` is one of the large blocks (mapped on its own).
bool IsLargeBlock(const void* block);

constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

} // namespace cp::sdl
