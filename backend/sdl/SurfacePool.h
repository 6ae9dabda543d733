#pragma once
// Surfaces of composed pictures kept for new ones, by size class: a picture that goes (a moving
// item's, every frame) leaves its surface and the room of its run list here, and the next
// picture of about that size is drawn into them instead of asking the heap. Classes are a
// quarter of an octave apart and a new surface gets the whole room of its class, so an item
// growing frame by frame keeps fitting the surfaces it left. Bounded: at most kBytes and kCount
// kept, the longest-kept going first, and what nobody takes for kIdleFrames is freed. Any
// thread may take and give (pictures are also composed on the worker pool); one thread ends the
// frames.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct SDL_Surface;

namespace cp::sdl {

class SurfacePool {
public:
    SurfacePool() = default;
    ~SurfacePool();
    SurfacePool(const SurfacePool&) = delete;
    SurfacePool& operator=(const SurfacePool&) = delete;

    struct Taken {
        SDL_Surface* surface = nullptr; // ARGB8888, w x h, its pixels not cleared; nullptr when none
        std::vector<int> runs;          // empty, with the room the surface's last picture's had
    };
    // A kept surface with room for w x h (in its class, or a little larger), or else, when
    // `make`, a new one with the room of the class; with `atLeast` (bytes), of the class that
    // holds that much.
    Taken Take(int w, int h, bool make, std::size_t atLeast = 0);
    // How many surfaces of the class that holds `bytes` are kept.
    std::size_t CountOf(std::size_t bytes) const;
    // Makes surfaces of the class that holds `bytes` until `n` of them are kept (within the
    // bounds); each with room for a run list of `runs`.
    void Reserve(std::size_t bytes, std::size_t n, std::size_t runs);
    // Keeps a surface that Take made, with its run list's room; frees what the bounds leave out.
    void Give(SDL_Surface* surface, std::vector<int>&& runs);
    // Swaps `runs`, when it has less room than `needed`, for the kept list with the least room
    // that has enough (its surface then keeps the smaller one): lists only grow, so after a
    // while every picture finds one as long as it needs.
    void SwapInRoomyRuns(std::vector<int>& runs, std::size_t needed);
    // Whether `surface` was made by a pool (only those may be given).
    static bool Made(const SDL_Surface* surface);

    // Frees what nobody took for kIdleFrames; once a frame.
    void EndFrame();
    void Clear();
    std::size_t count() const;
    std::size_t bytes() const;

    static constexpr std::size_t kBytes = 24u << 20;
    static constexpr std::size_t kCount = 1024;
    static constexpr uint64_t kIdleFrames = 600;
    // Take looks this many classes above the one that fits (at most 1.68 times the room).
    static constexpr int kReachClasses = 3;
    // A surface for a picture that is kept looks further, before one is made: up to this many
    // times the room, or this many bytes more.
    static constexpr std::size_t kMakeReachTimes = 4;
    static constexpr std::size_t kMakeReachBytes = 64u << 10;

    // The room (bytes) of the class that holds `bytes`, and that class.
    static int ClassOf(std::size_t bytes);
    static std::size_t RoomOf(int sizeClass);

private:
    SDL_Surface* Make(int sizeClass, int w, int h);
    struct Kept {
        SDL_Surface* surface;
        std::vector<int> runs;
        uint64_t since; // the frame it was given
    };
    void FreeOldestLocked();


    mutable std::mutex mutex_;
    std::vector<std::vector<Kept>> classes_; // each in the order given: the oldest first
    std::size_t count_ = 0, bytes_ = 0;
    uint64_t frame_ = 0;
};

} // namespace cp::sdl
