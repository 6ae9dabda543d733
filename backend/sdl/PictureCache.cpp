/*
 * Stores composed pictures in a map, each stamped with the frame it was last drawn in, and
 * recycles the memory of those that go. During a frame, Use and Add stamp pictures with the
 * current frame number; EndFrame compares the stamps, drops what is out of use, turns this frame's
 * lists into last frame's and only then counts on. Erase and Free pass surfaces to the pool and
 * run lists and map nodes to the spares, from which Add and TakeRuns draw.
 */
#include "backend/sdl/PictureCache.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace cp::sdl {

std::size_t PictureCache::Hash::operator()(const PictureKey& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(k.source);
    // Narrowed to 32 bits first, so that a negative value does not fill the upper half with ones.
    for (int32_t v : {k.a, k.b, k.c, k.d, k.w, k.h, k.ox, k.oy}) mix(static_cast<uint32_t>(v));
    mix(k.colour);
    // One bit for each flag: sliced and snapped without premultiplied give 1 + 4 = 5.
    mix(k.sliced | k.premultiplied << 1 | k.snapped << 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

PictureCache::PictureCache() {
    // Room for what a busy scene's frames hold, so that steady frames never grow them.
    pictures_.reserve(512);
    for (auto* keys : {&madeThisFrame_, &madeLastFrame_, &fadedThisFrame_, &fadedLastFrame_}) keys->reserve(64);
    unkeptThisFrame_.reserve(64);
    unkeptLastFrame_.reserve(64);
}

PictureCache::~PictureCache() { Clear(); }

void PictureCache::Clear() {
    for (auto& [key, p] : pictures_) Free(p);
    pictures_.clear();
    // After the pictures, since freeing them puts surfaces into the pool and run lists among the
    // spares.
    pool_.Clear();
    spareRuns_.clear();
    spareNodes_.clear();
    madeThisFrame_.clear();
    madeLastFrame_.clear();
}

Picture* PictureCache::Use(const PictureKey& key) {
    auto it = pictures_.find(key);
    if (it == pictures_.end()) return nullptr;
    it->second.lastUsed = frame_;
    // Growing the map does not move its values, so the pointer holds until this picture is erased.
    return &it->second;
}

Picture& PictureCache::Add(const PictureKey& key, Picture picture) {
    picture.lastUsed = frame_;
    bytes_ += picture.bytes;
    Map::iterator it;
    if (!spareNodes_.empty() && !pictures_.contains(key)) { // a gone picture's place in the map
        Map::node_type node = std::move(spareNodes_.back());
        spareNodes_.pop_back();
        node.key() = key;
        node.mapped() = std::move(picture);
        it = pictures_.insert(std::move(node)).position;
    } else {
        it = pictures_.insert_or_assign(key, std::move(picture)).first;
    }
    if (!key.snapped) madeThisFrame_.push_back(key); // shared pictures stay until the sweep
    return it->second;
}

std::vector<int> PictureCache::TakeRuns() {
    if (spareRuns_.empty()) return {};
    std::vector<int> runs = std::move(spareRuns_.back());
    spareRuns_.pop_back();
    // Drops the numbers but keeps the capacity, which is the point of reusing the list.
    runs.clear();
    return runs;
}

void PictureCache::ReserveSnapped() {
    std::size_t held = 0;
    // Only surfaces made by the pool count, as only those return to it: with 100 held, 28 more are
    // reserved.
    for (const auto& [key, p] : pictures_) held += key.snapped && p.surface && SurfacePool::Made(p.surface);
    if (held >= kSnappedPictures) return;
    pool_.Reserve(kSnappedRoom, kSnappedPictures - held, 60 * 10);
    // And places in the map for them and for a few pictures of items that stay.
    const PictureKey placeholder{~uint64_t{0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, false};
    // Putting a placeholder in and extracting it at once yields a bare node. The key must be
    // absent, or a real picture would be pulled out instead.
    while (spareNodes_.size() < kSnappedPictures + 64 && !pictures_.contains(placeholder))
        spareNodes_.push_back(pictures_.extract(pictures_.emplace(placeholder, Picture{}).first));
}

bool PictureCache::ReadyForSnapped() {
    if (pool_.CountOf(kSnappedRoom) > 0) return true;
    Map::iterator oldest = pictures_.end();
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
        if (it->first.snapped && it->second.lastUsed != frame_ && (oldest == pictures_.end() || it->second.lastUsed < oldest->second.lastUsed))
            oldest = it;
    if (oldest == pictures_.end()) return false;
    Erase(oldest);
    // Asked again, because the erased picture may have had no pool surface to give back.
    return pool_.CountOf(kSnappedRoom) > 0;
}

bool PictureCache::FadedLastFrame(const PictureKey& key) const {
    return std::find(fadedLastFrame_.begin(), fadedLastFrame_.end(), key) != fadedLastFrame_.end();
}

bool PictureCache::UnkeptThisFrame(const PictureKey& key) const {
    for (const Unkept& u : unkeptThisFrame_)
        if (u.key == key) return true;
    return false;
}

int PictureCache::UnkeptFrames(const PictureKey& key) const {
    for (const Unkept& u : unkeptLastFrame_)
        if (u.key == key) return u.frames;
    // Only last frame's list is searched, so one frame's gap starts the count again from 0.
    return 0;
}

void PictureCache::Free(Picture& picture) {
    if (picture.texture) SDL_DestroyTexture(picture.texture);
    if (SDL_Surface* s = picture.surface) {
        if (SurfacePool::Made(s)) {
            pool_.Give(s, std::move(picture.runs));
        } else {
            SDL_FreeSurface(s); // a raster drawn as it is: one reference fewer
        }
    }
    if (picture.runs.capacity() > 0 && spareRuns_.size() < kSpareRuns) spareRuns_.push_back(std::move(picture.runs));
    picture.runs = {};
    bytes_ -= picture.bytes;
    // With the fields reset, freeing the same picture twice neither releases nor subtracts
    // anything twice.
    picture.texture = nullptr;
    picture.surface = nullptr;
    picture.bytes = 0;
}

void PictureCache::Erase(Map::iterator it) {
    Free(it->second);
    // Extracting leaves iterators to other pictures valid, which the sweep in EndFrame depends on.
    Map::node_type node = pictures_.extract(it);
    if (spareNodes_.size() < kSpareNodes) spareNodes_.push_back(std::move(node));
}

void PictureCache::EndFrame() {
    // A picture made in frame 5 is checked at the end of frame 6: not drawn in 6, it goes; drawn,
    // it leaves this list and from then on only the sweeps can take it.
    for (const PictureKey& key : madeLastFrame_) {
        auto it = pictures_.find(key);
        if (it != pictures_.end() && it->second.lastUsed != frame_) Erase(it);
    }
    madeLastFrame_.swap(madeThisFrame_);
    madeThisFrame_.clear();
    fadedLastFrame_.swap(fadedThisFrame_);
    fadedThisFrame_.clear();
    unkeptLastFrame_.swap(unkeptThisFrame_);
    unkeptThisFrame_.clear();
    if (frame_ % kSweepEveryFrames == 0 || bytes_ > kBudgetBytes) {
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            const auto next = std::next(it);
            // Last drawn in frame 100, a picture survives the sweep of frame 180 and goes in that
            // of 240, as 100 + 120 is below 240.
            if (it->second.lastUsed + kKeepFrames < frame_) Erase(it);
            it = next;
        }
        if (bytes_ > kBudgetBytes) {
            byAge_.clear();
            // This frame's pictures are no candidates, so a frame that alone needs more than the
            // budget stays above it.
            for (auto& [key, p] : pictures_)
                if (p.lastUsed != frame_) byAge_.emplace_back(p.lastUsed, key);
            std::sort(byAge_.begin(), byAge_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [used, key] : byAge_) {
                if (bytes_ <= kBudgetBytes) break;
                Erase(pictures_.find(key));
            }
        }
    }
    pool_.EndFrame();
    // Last, because every comparison above is with the frame just drawn.
    ++frame_;
}

} // namespace cp::sdl
