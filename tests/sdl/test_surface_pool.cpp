// The surfaces gone pictures leave for new ones: what a later picture gets back, the bounds that
// keep the pool from growing, and taking and giving from several threads at once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "backend/sdl/SurfacePool.h"

namespace cp::sdl {
namespace {

std::size_t Room(int w, int h) { return SurfacePool::RoomOf(SurfacePool::ClassOf(static_cast<std::size_t>(w) * h * 4)); }

TEST(SurfacePool, AGivenSurfaceComesBackForPicturesItHoldsAndNotForFarSmallerOnes) {
    struct Case {
        const char* what;
        int w, h;
        bool same;
    } const cases[] = {
        {"the same size", 40, 30, true},
        {"turned the other way", 30, 40, true},
        {"a little smaller", 38, 30, true},
        {"as large as its room", 1, static_cast<int>(Room(40, 30) / 4), true},
        {"a pixel more than its room", 1, static_cast<int>(Room(40, 30) / 4) + 1, false},
        {"a quarter of it: a smaller class's business", 20, 15, false},
    };
    for (const Case& c : cases) {
        SurfacePool pool;
        SurfacePool::Taken first = pool.Take(40, 30, true);
        ASSERT_NE(first.surface, nullptr);
        EXPECT_TRUE(SurfacePool::Made(first.surface));
        SDL_Surface* given = first.surface;
        pool.Give(first.surface, std::move(first.runs));
        SurfacePool::Taken again = pool.Take(c.w, c.h, false);
        EXPECT_EQ(again.surface == given, c.same) << c.what;
        if (again.surface) {
            // Sized for the new picture, every pixel of it writable.
            EXPECT_EQ(again.surface->w, c.w) << c.what;
            EXPECT_EQ(again.surface->h, c.h) << c.what;
            EXPECT_EQ(again.surface->pitch, c.w * 4) << c.what;
            std::memset(again.surface->pixels, 0x5a, static_cast<std::size_t>(c.w) * c.h * 4);
            pool.Give(again.surface, std::move(again.runs));
        }
    }
}

TEST(SurfacePool, NothingKeptMeansNothingTakenUnlessMade) {
    SurfacePool pool;
    EXPECT_EQ(pool.Take(16, 16, false).surface, nullptr);
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {16385, 1}}) EXPECT_EQ(pool.Take(w, h, true).surface, nullptr) << w << "x" << h;
    SurfacePool::Taken made = pool.Take(16, 16, true);
    ASSERT_NE(made.surface, nullptr);
    EXPECT_EQ(made.surface->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    pool.Give(made.surface, std::move(made.runs));
    EXPECT_EQ(pool.count(), 1u);
    EXPECT_EQ(pool.bytes(), Room(16, 16));
}

TEST(SurfacePool, ARunListKeepsItsRoomWithItsSurface) {
    SurfacePool pool;
    SurfacePool::Taken t = pool.Take(64, 64, true);
    t.runs.assign(5000, 7);
    pool.Give(t.surface, std::move(t.runs));
    SurfacePool::Taken again = pool.Take(64, 64, false);
    ASSERT_NE(again.surface, nullptr);
    EXPECT_TRUE(again.runs.empty());
    EXPECT_GE(again.runs.capacity(), 5000u);
    pool.Give(again.surface, std::move(again.runs));
}

// A picture that is to be kept takes a kept surface up to four times its room, or 64 KB more,
// rather than a new one; one only drawn from the scratch takes no surface that roomy.
TEST(SurfacePool, APictureToKeepTakesARoomierKeptSurfaceBeforeANewOne) {
    struct Case {
        const char* what;
        int keptW, keptH; // the surface kept
        bool make;
        bool same;
    } const cases[] = {
        {"four times its pixels, to keep", 80, 60, true, true},
        {"eight times, but not 64 KB more, to keep", 80, 120, true, true},
        {"four times its pixels, only for now", 80, 60, false, false},
        {"sixty-four times, to keep", 320, 240, true, false},
    };
    for (const Case& c : cases) {
        SurfacePool pool;
        SurfacePool::Taken kept = pool.Take(c.keptW, c.keptH, true);
        ASSERT_NE(kept.surface, nullptr);
        SDL_Surface* given = kept.surface;
        pool.Give(kept.surface, std::move(kept.runs));
        SurfacePool::Taken t = pool.Take(40, 30, c.make);
        EXPECT_EQ(t.surface == given, c.same) << c.what;
        if (t.surface) {
            EXPECT_EQ(t.surface->w, 40) << c.what;
            EXPECT_EQ(t.surface->h, 30) << c.what;
            SDL_FreeSurface(t.surface);
        }
    }
}

TEST(SurfacePool, ARunListTooShortIsSwappedForTheLeastRoomyKeptOneThatHoldsIt) {
    SurfacePool pool;
    std::vector<const int*> rooms;
    for (std::size_t n : {100u, 3000u, 800u}) {
        SurfacePool::Taken t = pool.Take(16 + static_cast<int>(n / 100), 16, true);
        t.runs.reserve(n);
        rooms.push_back(t.runs.data());
        pool.Give(t.surface, std::move(t.runs));
    }
    std::vector<int> runs;
    runs.reserve(10);
    pool.SwapInRoomyRuns(runs, 500);
    EXPECT_EQ(runs.data(), rooms[2]) << "the list of 800, not the one of 3000";
    pool.SwapInRoomyRuns(runs, 600); // room enough: kept
    EXPECT_EQ(runs.data(), rooms[2]);
    std::vector<int> longer;
    pool.SwapInRoomyRuns(longer, 5000); // none holds it: left as it is
    EXPECT_EQ(longer.capacity(), 0u);
}

// Surfaces made ahead for one class (the small turned items' pictures) serve pictures far
// smaller than their room only when asked for that room.
TEST(SurfacePool, ReservedSurfacesServePicturesThatAskForTheirRoom) {
    SurfacePool pool;
    const std::size_t room = 60 * 60 * 4;
    pool.Reserve(room, 5, 600);
    EXPECT_EQ(pool.CountOf(room), 5u);
    EXPECT_EQ(pool.Take(20, 20, false).surface, nullptr);
    SurfacePool::Taken t = pool.Take(20, 20, false, room);
    ASSERT_NE(t.surface, nullptr);
    EXPECT_GE(t.runs.capacity(), 600u);
    EXPECT_EQ(pool.CountOf(room), 4u);
    pool.Reserve(room, 5, 600); // tops up to five, whatever is out
    EXPECT_EQ(pool.CountOf(room), 5u);
    pool.Give(t.surface, std::move(t.runs));
    EXPECT_EQ(pool.CountOf(room), 6u);
    pool.Reserve(room, 3, 600); // never frees
    EXPECT_EQ(pool.CountOf(room), 6u);
}

TEST(SurfacePool, ItKeepsWithinItsBoundsTheLongestKeptGoingFirst) {
    SurfacePool pool;
    // More small surfaces than it keeps: the last ones given stay.
    std::vector<SDL_Surface*> given;
    for (std::size_t i = 0; i < SurfacePool::kCount + 10; ++i) given.push_back(pool.Take(8, 8, true).surface);
    for (SDL_Surface* s : given) pool.Give(s, {});
    EXPECT_EQ(pool.count(), SurfacePool::kCount);
    EXPECT_EQ(pool.Take(8, 8, false).surface, given.back());
    pool.Clear();
    EXPECT_EQ(pool.count(), 0u);
    // More large ones than its bytes.
    const int side = 1024; // 4 MB and a little more room
    const std::size_t room = Room(side, side);
    std::vector<SDL_Surface*> large;
    for (std::size_t i = 0; i < SurfacePool::kBytes / room + 3; ++i) large.push_back(pool.Take(side, side, true).surface);
    for (SDL_Surface* s : large) pool.Give(s, {});
    EXPECT_LE(pool.bytes(), SurfacePool::kBytes);
    EXPECT_EQ(pool.count(), SurfacePool::kBytes / room);
    // One larger than all it may keep is freed at once.
    SurfacePool::Taken huge = pool.Take(4096, 2048, true);
    ASSERT_NE(huge.surface, nullptr);
    pool.Give(huge.surface, {});
    EXPECT_LE(pool.bytes(), SurfacePool::kBytes);
}

TEST(SurfacePool, WhatNobodyTakesForAWhileIsFreed) {
    SurfacePool pool;
    SurfacePool::Taken a = pool.Take(32, 32, true), b = pool.Take(100, 100, true);
    pool.Give(a.surface, {});
    for (uint64_t f = 0; f < SurfacePool::kIdleFrames / 2; ++f) pool.EndFrame();
    pool.Give(b.surface, {});
    for (uint64_t f = 0; f < SurfacePool::kIdleFrames / 2 + 60; ++f) pool.EndFrame();
    EXPECT_EQ(pool.count(), 1u); // the one given later stays
    EXPECT_EQ(pool.Take(32, 32, false).surface, nullptr);
    for (uint64_t f = 0; f < SurfacePool::kIdleFrames; ++f) pool.EndFrame();
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(pool.bytes(), 0u);
}

TEST(SurfacePool, ThreadsTakeAndGiveAtOnce) {
    SurfacePool pool;
    std::atomic<int> intactRounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const int side = 8 + (i * 7 + t * 13) % 90;
                SurfacePool::Taken taken = pool.Take(side, side, true);
                if (!taken.surface) continue;
                // Each surface is one thread's while it holds it: its pixels say whose it is.
                auto* px = static_cast<Uint32*>(taken.surface->pixels);
                const Uint32 mark = static_cast<Uint32>(t * 100000 + i);
                for (int k = 0; k < side * side; ++k) px[k] = mark;
                bool intact = true;
                for (int k = 0; k < side * side; ++k) intact = intact && px[k] == mark;
                if (intact) intactRounds.fetch_add(1);
                pool.Give(taken.surface, std::move(taken.runs));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(intactRounds.load(), 6 * 2000);
    EXPECT_LE(pool.count(), SurfacePool::kCount);
}

} // namespace
} // namespace cp::sdl
