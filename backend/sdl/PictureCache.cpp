#include "backend/sdl/PictureCache.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace cp::sdl {

std::size_t PictureCache::Hash::operator()(const PictureKey& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(k.source);
    for (int32_t v : {k.a, k.b, k.c, k.d, k.w, k.h, k.ox, k.oy}) mix(static_cast<uint32_t>(v));
    mix(k.colour);
    mix(k.sliced | k.premultiplied << 1 | k.snapped << 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

PictureCache::~PictureCache() { Clear(); }

void PictureCache::Clear() {
    for (auto& [key, p] : pictures_) Free(p);
    pictures_.clear();
    for (SDL_Surface* s : spareSurfaces_) SDL_FreeSurface(s);
    spareSurfaces_.clear();
    spareBytes_ = 0;
    spareRuns_.clear();
    spareNodes_.clear();
    madeThisFrame_.clear();
    madeLastFrame_.clear();
}

Picture* PictureCache::Use(const PictureKey& key) {
    auto it = pictures_.find(key);
    if (it == pictures_.end()) return nullptr;
    it->second.lastUsed = frame_;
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

namespace {
std::size_t RoomOf(const SDL_Surface* s) { return reinterpret_cast<std::uintptr_t>(s->userdata); }
} // namespace

SDL_Surface* PictureCache::TakeSurface(int w, int h) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
    const std::size_t need = static_cast<std::size_t>(w) * h * 4;
    // The smallest spare that holds it.
    std::size_t best = spareSurfaces_.size();
    for (std::size_t i = 0; i < spareSurfaces_.size(); ++i)
        if (RoomOf(spareSurfaces_[i]) >= need && (best == spareSurfaces_.size() || RoomOf(spareSurfaces_[i]) < RoomOf(spareSurfaces_[best])))
            best = i;
    if (best < spareSurfaces_.size()) {
        SDL_Surface* s = spareSurfaces_[best];
        spareSurfaces_[best] = spareSurfaces_.back();
        spareSurfaces_.pop_back();
        spareBytes_ -= RoomOf(s);
        // Only this cache and the compositor's own kernels read these surfaces' sizes.
        s->w = w;
        s->h = h;
        s->pitch = w * 4;
        SDL_SetClipRect(s, nullptr);
        return s;
    }
    // Room for a picture a little larger (an item growing frame by frame).
    const std::size_t room = need + need / 4;
    void* pixels = SDL_malloc(room);
    if (!pixels) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        SDL_free(pixels);
        return nullptr;
    }
    s->flags &= ~SDL_PREALLOC; // SDL_FreeSurface frees the pixels (with SDL_free)
    s->userdata = reinterpret_cast<void*>(static_cast<std::uintptr_t>(room));
    return s;
}

std::vector<int> PictureCache::TakeRuns() {
    if (spareRuns_.empty()) return {};
    std::vector<int> runs = std::move(spareRuns_.back());
    spareRuns_.pop_back();
    runs.clear();
    return runs;
}

bool PictureCache::FadedLastFrame(const PictureKey& key) const {
    return std::find(fadedLastFrame_.begin(), fadedLastFrame_.end(), key) != fadedLastFrame_.end();
}

void PictureCache::Free(Picture& picture) {
    if (picture.texture) SDL_DestroyTexture(picture.texture);
    if (SDL_Surface* s = picture.surface) {
        if (RoomOf(s) > 0 && spareSurfaces_.size() < kSpareSurfaces && spareBytes_ + RoomOf(s) <= kSpareBytes) {
            spareSurfaces_.push_back(s);
            spareBytes_ += RoomOf(s);
        } else {
            SDL_FreeSurface(s);
        }
    }
    if (picture.runs.capacity() > 0 && spareRuns_.size() < kSpareSurfaces) spareRuns_.push_back(std::move(picture.runs));
    bytes_ -= picture.bytes;
    picture.texture = nullptr;
    picture.surface = nullptr;
    picture.bytes = 0;
}

void PictureCache::Erase(Map::iterator it) {
    Free(it->second);
    Map::node_type node = pictures_.extract(it);
    if (spareNodes_.size() < kSpareSurfaces) spareNodes_.push_back(std::move(node));
}

void PictureCache::EndFrame() {
    for (const PictureKey& key : madeLastFrame_) {
        auto it = pictures_.find(key);
        if (it != pictures_.end() && it->second.lastUsed != frame_) Erase(it);
    }
    madeLastFrame_.swap(madeThisFrame_);
    madeThisFrame_.clear();
    fadedLastFrame_.swap(fadedThisFrame_);
    fadedThisFrame_.clear();
    if (frame_ % kSweepEveryFrames == 0 || bytes_ > kBudgetBytes) {
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            if (it->second.lastUsed + kKeepFrames < frame_) {
                Free(it->second);
                it = pictures_.erase(it);
            } else {
                ++it;
            }
        }
        if (bytes_ > kBudgetBytes) {
            byAge_.clear();
            for (auto& [key, p] : pictures_)
                if (p.lastUsed != frame_) byAge_.emplace_back(p.lastUsed, key);
            std::sort(byAge_.begin(), byAge_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [used, key] : byAge_) {
                if (bytes_ <= kBudgetBytes) break;
                Erase(pictures_.find(key));
            }
        }
    }
    ++frame_;
}

} // namespace cp::sdl
