/*
 * Recycles pixel buffers through one list per size class. Take rounds a picture's bytes up to a
 * class and pops the back of a list, and Give pushes to the back, so each list runs from oldest to
 * newest and both FreeOldestLocked and EndFrame free from the front. A surface carries its room in
 * its userdata, which lets Give find the class again after Take has rewritten the width, height
 * and pitch. The lists, the totals and the frame number change only under mutex_; the lists stay
 * unbuilt until the first Give.
 */
#include "backend/sdl/SurfacePool.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "backend/sdl/PixelKernels.h"

namespace cp::sdl {
namespace {

// Rooms of the classes: 64 bytes times 2^(c/4), in whole 16-byte steps, up to the largest
// picture a surface may hold (16384 x 16384 pixels).
constexpr int kClasses = 97;
const std::array<std::size_t, kClasses>& Rooms() {
    static const std::array<std::size_t, kClasses> rooms = [] {
        std::array<std::size_t, kClasses> r{};
        for (int c = 0; c < kClasses; ++c) {
            // Class 1 is 64 * 2^0.25 = 76.1, up to 77, then 80 in whole steps; class 96 is exactly
            // 2^30 bytes, which is 16384 * 16384 * 4.
            const double bytes = std::ceil(64.0 * std::exp2(c / 4.0));
            r[c] = (static_cast<std::size_t>(bytes) + 15) / 16 * 16;
        }
        return r;
    }();
    return rooms;
}

// The pointer field holds a byte count, not an address; zero means that no pool made the surface.
std::size_t RoomOfSurface(const SDL_Surface* s) { return reinterpret_cast<std::uintptr_t>(s->userdata); }

} // namespace

// Picks the first class with enough room: 100 bytes pass over 64, 80 and 96 and land in class 3
// (112). More than the last class holds gives -1.
int SurfacePool::ClassOf(std::size_t bytes) {
    const auto& rooms = Rooms();
    const auto it = std::lower_bound(rooms.begin(), rooms.end(), bytes);
    return it == rooms.end() ? -1 : static_cast<int>(it - rooms.begin());
}

std::size_t SurfacePool::RoomOf(int sizeClass) { return Rooms()[static_cast<std::size_t>(sizeClass)]; }

bool SurfacePool::Made(const SDL_Surface* surface) { return surface && RoomOfSurface(surface) > 0; }

SurfacePool::~SurfacePool() { Clear(); }

SurfacePool::Taken SurfacePool::Take(int w, int h, bool make, std::size_t atLeast) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return {};
    const int c = ClassOf(std::max(static_cast<std::size_t>(w) * h * 4, atLeast));
    if (c < 0) return {};
    Taken taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!classes_.empty()) {
            // A picture that is to be kept takes a roomier surface the pool holds anyway rather
            // than a new one from the heap (within kMakeReachBytes more than its class).
            const std::size_t room = RoomOf(c);
            // For a 32 x 32 picture (4096 bytes, class 24) this stops at class 27; with `make` the
            // limit is 4096 + 65536 = 69632 bytes, which reaches class 40 (65536).
            int last = std::min(c + kReachClasses, kClasses - 1);
            if (make)
                while (last + 1 < kClasses && RoomOf(last + 1) <= std::max(room * kMakeReachTimes, room + kMakeReachBytes)) ++last;
            for (int k = c; k <= last; ++k) {
                auto& kept = classes_[static_cast<std::size_t>(k)];
                if (kept.empty()) continue;
                taken.surface = kept.back().surface; // the most recently given: its pixels are the warmest
                taken.runs = std::move(kept.back().runs);
                kept.pop_back();
                --count_;
                // The surface may come from a class above c, so its own room is subtracted.
                bytes_ -= RoomOfSurface(taken.surface);
                break;
            }
        }
    }
    if (SDL_Surface* s = taken.surface) {
        // Only the compositor and its kernels read these surfaces' sizes.
        s->w = w;
        s->h = h;
        s->pitch = w * 4;
        // Resets the clip to the whole surface, so it has to follow the new width and height.
        SDL_SetClipRect(s, nullptr);
        taken.runs.clear();
        return taken;
    }
    if (!make) return {};
    taken.surface = Make(c, w, h);
    return taken;
}

void SurfacePool::SwapInRoomyRuns(std::vector<int>& runs, std::size_t needed) {
    if (runs.capacity() >= needed) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int>* best = nullptr;
    for (auto& kept : classes_)
        for (Kept& k : kept)
            if (k.runs.capacity() >= needed && (!best || k.runs.capacity() < best->capacity())) best = &k.runs;
    if (best) runs.swap(*best);
}

SDL_Surface* SurfacePool::Make(int sizeClass, int w, int h) {
    const std::size_t room = RoomOf(sizeClass);
    SDL_Surface* s = NewArgbSurface(w, h, room);
    if (!s) return nullptr;
    s->userdata = reinterpret_cast<void*>(static_cast<std::uintptr_t>(room));
    return s;
}

void SurfacePool::Reserve(std::size_t bytes, std::size_t n, std::size_t runs) {
    const int c = ClassOf(bytes);
    if (c < 0 || RoomOf(c) > kBytes) return;
    // Runs without the lock, since CountOf and Give each take the non-recursive mutex. `have` is
    // counted here, so the loop ends even when Give evicts others. The 1 x 1 size is provisional:
    // Take sets the real one.
    for (std::size_t have = CountOf(bytes); have < n && have < kCount; ++have) {
        SDL_Surface* s = Make(c, 1, 1);
        if (!s) return;
        std::vector<int> list;
        list.reserve(runs);
        Give(s, std::move(list));
    }
}

void SurfacePool::Give(SDL_Surface* surface, std::vector<int>&& runs) {
    if (!surface) return;
    const std::size_t room = RoomOfSurface(surface);
    const int c = room > 0 ? ClassOf(room) : -1;
    // A surface above kBytes could never fit, and refusing it here lets the eviction below end, at
    // the latest with an empty pool.
    if (c < 0 || room > kBytes) {
        SDL_FreeSurface(surface);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (classes_.empty()) {
        classes_.resize(kClasses);
        for (auto& kept : classes_) kept.reserve(16); // a class seldom grows past this in play
    }
    while (count_ > 0 && (count_ >= kCount || bytes_ + room > kBytes)) FreeOldestLocked();
    classes_[static_cast<std::size_t>(c)].push_back({surface, std::move(runs), frame_});
    ++count_;
    bytes_ += room;
}

// The caller must hold mutex_. Comparing the fronts is enough, as each is its list's oldest.
void SurfacePool::FreeOldestLocked() {
    std::vector<Kept>* oldest = nullptr;
    for (auto& kept : classes_)
        if (!kept.empty() && (!oldest || kept.front().since < oldest->front().since)) oldest = &kept;
    if (!oldest) return;
    SDL_Surface* s = oldest->front().surface;
    oldest->erase(oldest->begin());
    --count_;
    bytes_ -= RoomOfSurface(s);
    SDL_FreeSurface(s);
}

void SurfacePool::EndFrame() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frame_;
    // Sweeping every 60th frame means that a surface given in frame 5 goes in frame 660, the first
    // sweep past 605.
    if (frame_ % 60 != 0) return;
    for (auto& kept : classes_) {
        auto idle = kept.begin();
        while (idle != kept.end() && idle->since + kIdleFrames < frame_) ++idle;
        for (auto it = kept.begin(); it != idle; ++it) {
            --count_;
            bytes_ -= RoomOfSurface(it->surface);
            SDL_FreeSurface(it->surface);
        }
        kept.erase(kept.begin(), idle);
    }
}

// Surfaces that are out with a taker are not touched.
void SurfacePool::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& kept : classes_) {
        for (Kept& k : kept) SDL_FreeSurface(k.surface);
        kept.clear();
    }
    count_ = bytes_ = 0;
}

// Counts the exact class only, not the roomier ones Take would also accept.
std::size_t SurfacePool::CountOf(std::size_t bytes) const {
    const int c = ClassOf(bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    return c < 0 || classes_.empty() ? 0 : classes_[static_cast<std::size_t>(c)].size();
}

std::size_t SurfacePool::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

std::size_t SurfacePool::bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

} // namespace cp::sdl
