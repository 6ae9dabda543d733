#include "backend/sdl/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "backend/sdl/SpriteComposer.h"
#include "platform/Log.h"
#include "platform/SpriteInfo.h"

namespace cp::sdl {
namespace {

// Buckets are 2^(k/2): a texture is at most about 41% larger than needed.
constexpr float kBucketsPerOctave = 2;
constexpr int kSmallestBucket = -12; // 1/64 pixel per SVG unit
// A texture this many buckets above the needed one is still used rather than rasterising
// again (a scale tween then does not rasterise the sprite at every step).
constexpr int kReuseBucketsAbove = 2;
// Textures unused for this many frames may be freed once over budget.
constexpr uint64_t kKeepFrames = 120;

int BucketIndex(float scale) {
    const int k = static_cast<int>(std::ceil(std::log2(std::max(scale, 1e-6f)) * kBucketsPerOctave - 1e-4f));
    return std::max(k, kSmallestBucket);
}
float BucketScale(int k) { return std::exp2(static_cast<float>(k) / kBucketsPerOctave); }

bool IsSvg(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

int MaxIndexFor(float widthUnits, float heightUnits) {
    const float side = std::max({widthUnits, heightUnits, 1.0f});
    return static_cast<int>(std::floor(std::log2(TextureCache::kMaxTextureSide / side) * kBucketsPerOctave));
}

} // namespace

TextureCache::~TextureCache() { Clear(); }

void TextureCache::Free(Entry& e) {
    if (e.raster.texture) SDL_DestroyTexture(e.raster.texture);
    if (e.raster.surface) SDL_FreeSurface(e.raster.surface);
    if (e.raster.premultiplied) SDL_FreeSurface(e.raster.premultiplied);
    e.raster = {};
}

void TextureCache::Clear() {
    for (auto& [key, e] : textures_) Free(e);
    textures_.clear();
    bytes_ = 0;
}

float TextureCache::Bucket(float pixelsPerSpriteUnit, float widthUnits, float heightUnits) {
    return BucketScale(std::min(BucketIndex(pixelsPerSpriteUnit), MaxIndexFor(widthUnits, heightUnits)));
}

SpriteRaster* TextureCache::Get(const SpriteInfo& sprite, float pixelsPerSpriteUnit) {
    const std::string& path = sprite.path;
    if (failed_.count(path)) return nullptr;
    const bool svg = IsSvg(sprite.file);
    int k = 0;
    if (svg) {
        k = std::min(BucketIndex(pixelsPerSpriteUnit), MaxIndexFor(sprite.widthUnits, sprite.heightUnits));
        // Reuse a slightly larger texture that already exists.
        auto it = textures_.lower_bound({path, k});
        if (it != textures_.end() && it->first.first == path && it->first.second <= k + kReuseBucketsAbove) {
            it->second.lastUsed = frame_;
            return &it->second.raster;
        }
    } else if (auto it = textures_.find({path, 0}); it != textures_.end()) {
        it->second.lastUsed = frame_;
        return &it->second.raster;
    }
    SDL_Surface* surface = Load(sprite, svg ? BucketScale(k) : 1.0f);
    if (!surface) {
        failed_[path] = true;
        return nullptr;
    }
    Entry& e = textures_[{path, k}];
    e = Entry{SpriteRaster{surface, SpriteComposer::Premultiplied(surface), nullptr, nextId_++},
              static_cast<std::size_t>(surface->w) * surface->h * 8, frame_};
    bytes_ += e.bytes;
    return &e.raster;
}

SDL_Texture* TextureCache::Texture(SpriteRaster& raster) {
    if (raster.texture || !raster.surface) return raster.texture;
    raster.texture = SDL_CreateTextureFromSurface(renderer_, raster.surface);
    if (!raster.texture) {
        LogWarning(std::string("sprite texture could not be made: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(raster.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(raster.texture, SDL_ScaleModeLinear);
    return raster.texture;
}

SDL_Surface* TextureCache::Load(const SpriteInfo& sprite, float bucket) {
    SDL_Surface* surface = nullptr;
    if (IsSvg(sprite.file)) {
        auto& text = svgText_[sprite.path];
        if (text.empty()) {
            std::ifstream in(sprite.file, std::ios::binary);
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        const int w = std::max(1, static_cast<int>(std::ceil(sprite.widthUnits * bucket)));
        const int h = std::max(1, static_cast<int>(std::ceil(sprite.heightUnits * bucket)));
        if (!text.empty())
            surface = IMG_LoadSizedSVG_RW(SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), w, h);
    } else {
        surface = IMG_Load(sprite.file.string().c_str());
    }
    if (!surface) {
        LogWarning("sprite '" + sprite.path + "' (" + sprite.file.string() + ") could not be drawn: " + IMG_GetError());
        return nullptr;
    }
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ? surface : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb != surface) SDL_FreeSurface(surface);
    if (!argb) {
        LogWarning("sprite '" + sprite.path + "': no picture: " + SDL_GetError());
        return nullptr;
    }
    return argb;
}

void TextureCache::EndFrame() {
    ++frame_;
    if (bytes_ <= kBudgetBytes) return;
    std::vector<std::pair<uint64_t, std::pair<std::string, int>>> old;
    for (auto& [key, e] : textures_)
        if (frame_ - e.lastUsed > kKeepFrames) old.push_back({e.lastUsed, key});
    std::sort(old.begin(), old.end());
    for (auto& [used, key] : old) {
        if (bytes_ <= kBudgetBytes) break;
        auto it = textures_.find(key);
        bytes_ -= it->second.bytes;
        Free(it->second);
        textures_.erase(it);
    }
}

} // namespace cp::sdl
