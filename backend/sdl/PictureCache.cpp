#include "backend/sdl/PictureCache.h"

#include <SDL.h>

#include <algorithm>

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
    auto [it, added] = pictures_.insert_or_assign(key, std::move(picture));
    if (!key.snapped) madeThisFrame_.push_back(key); // shared pictures stay until the sweep
    return it->second;
}

bool PictureCache::FadedLastFrame(const PictureKey& key) const {
    return std::find(fadedLastFrame_.begin(), fadedLastFrame_.end(), key) != fadedLastFrame_.end();
}

void PictureCache::Free(Picture& picture) {
    if (picture.texture) SDL_DestroyTexture(picture.texture);
    if (picture.surface) SDL_FreeSurface(picture.surface);
    bytes_ -= picture.bytes;
    picture.texture = nullptr;
    picture.surface = nullptr;
    picture.bytes = 0;
}

void PictureCache::Erase(std::unordered_map<PictureKey, Picture, Hash>::iterator it) {
    Free(it->second);
    pictures_.erase(it);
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
