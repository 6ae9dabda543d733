#include "backend/sdl/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/WorkerPool.h"
#include "platform/Log.h"
#include "platform/SpriteInfo.h"

namespace cp::sdl {
namespace {

// Buckets are 2^(k/8). A small raster takes every fourth (half an octave apart: at most about
// 41% larger than needed); a large one, whose every extra pixel costs time to make, load and
// draw, takes the next bucket up (at most 9% larger).
constexpr float kBucketsPerOctave = 8;
constexpr int kCoarseStep = 4;
constexpr int kFineFromSide = 512; // pixels of the raster's longer side
constexpr int kSmallestBucket = -48; // 1/64 pixel per SVG unit
// A texture up to twice the needed size is still used rather than rasterising again (a scale
// tween then does not rasterise the sprite at every step).
constexpr int kReuseBucketsAbove = 8;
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

// The bucket a raster of a sprite needing `scale` pixels per unit is made in.
int ChosenIndex(float scale, float widthUnits, float heightUnits) {
    const int maxIndex = MaxIndexFor(widthUnits, heightUnits);
    const int fine = std::min(BucketIndex(scale), maxIndex);
    if (std::max(widthUnits, heightUnits) * BucketScale(fine) >= kFineFromSide) return fine;
    const int coarse = static_cast<int>(std::ceil(static_cast<float>(fine) / kCoarseStep)) * kCoarseStep;
    return std::min(coarse, maxIndex);
}

// Any surface as ARGB8888. The SVG loader's RGBA bytes are reordered in place, with no copy.
SDL_Surface* ToArgb(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    if (s->format->format == SDL_PIXELFORMAT_ABGR8888) { // fresh from the loader, never blitted: no blit map to redo
        SDL_PixelFormat* argb = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
        if (argb) {
            for (int y = 0; y < s->h; ++y) {
                Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < s->w; ++x) {
                    const Uint32 v = row[x];
                    row[x] = (v & 0xff00ff00u) | (v & 0xffu) << 16 | (v >> 16 & 0xffu);
                }
            }
            SDL_FreeFormat(s->format);
            s->format = argb;
            return s;
        }
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return argb;
}

std::size_t SurfaceBytes(const SDL_Surface* s) { return s ? static_cast<std::size_t>(s->pitch) * s->h : 0; }

} // namespace

// One raster to make: inputs filled on the main thread, `surface` and `error` by RunJob.
struct TextureCache::Job {
    const SpriteInfo* sprite = nullptr;
    int k = 0;
    float scale = 1;
    bool svg = false;
    bool premultiplied = false; // made premultiplied
    const std::string* text = nullptr;
    uint64_t hash = 0;
    int w = 0, h = 0;
    SDL_Surface* surface = nullptr;
    std::string error;
};

TextureCache::TextureCache(SDL_Renderer* renderer, std::shared_ptr<RasterDiskCache> disk)
    : renderer_(renderer), disk_(std::move(disk)) {}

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
    return BucketScale(ChosenIndex(pixelsPerSpriteUnit, widthUnits, heightUnits));
}

bool TextureCache::Lookup(const SpriteInfo& sprite, float pixelsPerSpriteUnit, int& k, Entry*& found) {
    const std::string& path = sprite.path;
    found = nullptr;
    k = 0;
    if (IsSvg(sprite.file)) {
        k = ChosenIndex(pixelsPerSpriteUnit, sprite.widthUnits, sprite.heightUnits);
        // Reuse a slightly larger texture that already exists.
        auto it = textures_.lower_bound({path, k});
        if (it != textures_.end() && it->first.first == path && it->first.second <= k + kReuseBucketsAbove) found = &it->second;
    } else if (auto it = textures_.find({path, 0}); it != textures_.end()) {
        found = &it->second;
    }
    return !found;
}

bool TextureCache::PrepareJob(const SpriteInfo& sprite, int k, bool premultiplied, Job& job) {
    job.sprite = &sprite;
    job.premultiplied = premultiplied;
    job.k = k;
    job.svg = IsSvg(sprite.file);
    job.scale = job.svg ? BucketScale(k) : 1.0f;
    if (!job.svg) return true;
    auto& file = svgText_[sprite.path];
    if (file.text.empty()) {
        std::ifstream in(sprite.file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        file.text = all.str();
        file.hash = RasterDiskCache::Hash(file.text);
    }
    job.text = &file.text;
    job.hash = file.hash; // one entry whatever the form: the disk cache turns it into the one asked for
    job.w = std::max(1, static_cast<int>(std::ceil(sprite.widthUnits * job.scale)));
    job.h = std::max(1, static_cast<int>(std::ceil(sprite.heightUnits * job.scale)));
    return true;
}

// Thread-safe: touches only the job, SDL surfaces and the disk cache.
void TextureCache::RunJob(Job& job, RasterDiskCache* disk) {
    const SpriteInfo& sprite = *job.sprite;
    SDL_Surface* surface = nullptr;
    if (job.svg) {
        if (disk && (surface = disk->Load(job.hash, job.w, job.h, job.premultiplied))) {
            job.surface = surface;
            return;
        }
        if (!job.text->empty()) {
            SDL_RWops* rw = SDL_RWFromConstMem(job.text->data(), static_cast<int>(job.text->size()));
            surface = IMG_LoadSizedSVG_RW(rw, job.w, job.h);
            SDL_RWclose(rw);
        }
    } else {
        surface = IMG_Load(sprite.file.string().c_str());
    }
    if (!surface) {
        job.error = "sprite '" + sprite.path + "' (" + sprite.file.string() + ") could not be drawn: " + IMG_GetError();
        return;
    }
    surface = ToArgb(surface);
    if (!surface) {
        job.error = "sprite '" + sprite.path + "': no picture: " + SDL_GetError();
        return;
    }
    if (job.premultiplied) PremultiplyInPlace(surface);
    if (job.svg && disk) disk->Store(job.hash, surface, job.premultiplied);
    job.surface = surface;
}

TextureCache::Entry* TextureCache::Finish(Job& job) {
    if (!job.error.empty()) LogWarning(job.error);
    if (disk_)
        if (std::string w = disk_->TakeWarning(); !w.empty()) LogWarning(w);
    if (!job.surface) {
        failed_[job.sprite->path] = true;
        return nullptr;
    }
    Entry& e = textures_[{job.sprite->path, job.k}];
    Free(e);
    SpriteRaster raster{nullptr, nullptr, nullptr, nextId_++};
    (job.premultiplied ? raster.premultiplied : raster.surface) = job.surface;
    e = Entry{raster, SurfaceBytes(job.surface), frame_, job.sprite, job.k};
    bytes_ += e.bytes;
    return &e;
}

SpriteRaster* TextureCache::Get(const SpriteInfo& sprite, float pixelsPerSpriteUnit) {
    if (failed_.count(sprite.path)) return nullptr;
    int k;
    Entry* found;
    if (!Lookup(sprite, pixelsPerSpriteUnit, k, found)) {
        found->lastUsed = frame_;
        return &found->raster;
    }
    Job job;
    PrepareJob(sprite, k, premultipliedFirst_, job);
    RunJob(job, disk_.get());
    Entry* e = Finish(job);
    return e ? &e->raster : nullptr;
}

void TextureCache::Prefetch(const std::vector<std::pair<const SpriteInfo*, float>>& needs) {
    std::vector<Job> jobs;
    std::set<std::pair<std::string, int>> pending;
    for (const auto& [sprite, scale] : needs) {
        if (!sprite || failed_.count(sprite->path)) continue;
        int k;
        Entry* found;
        if (!Lookup(*sprite, scale, k, found)) continue;
        // As if the rasters were made one by one in drawing order: a raster made for an earlier
        // item serves a later one as Get would let it.
        if (IsSvg(sprite->file)) {
            auto it = pending.lower_bound({sprite->path, k});
            if (it != pending.end() && it->first == sprite->path && it->second <= k + kReuseBucketsAbove) continue;
        } else if (pending.count({sprite->path, 0})) {
            continue;
        }
        pending.insert({sprite->path, k});
        jobs.emplace_back();
        PrepareJob(*sprite, k, premultipliedFirst_, jobs.back());
    }
    if (jobs.size() < 2) return; // Get makes a single one where it is drawn
    // The PNG loader starts itself on first use, which is not safe on several threads at once.
    static const bool pngReady = (IMG_Init(IMG_INIT_PNG), true);
    (void)pngReady;
    // Largest first, so that the longest job does not start last.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.w * a.h > b.w * b.h; });
    RasterDiskCache* disk = disk_.get();
    WorkerPool::Shared().ForEach(jobs.size(), [&](std::size_t i) { RunJob(jobs[i], disk); });
    for (Job& job : jobs) Finish(job);
}

SDL_Texture* TextureCache::Texture(SpriteRaster& raster) {
    if (raster.texture) return raster.texture;
    if (!raster.surface) {
        // Premultiplied for the compositor: the straight pixels are made again.
        Entry* owner = nullptr;
        for (auto& [key, e] : textures_)
            if (&e.raster == &raster) owner = &e;
        if (!owner || !owner->sprite) return nullptr;
        Job job;
        PrepareJob(*owner->sprite, owner->k, false, job);
        RunJob(job, disk_.get());
        if (!job.error.empty()) LogWarning(job.error);
        if (!job.surface) return nullptr;
        raster.surface = job.surface;
        owner->bytes += SurfaceBytes(job.surface);
        bytes_ += SurfaceBytes(job.surface);
    }
    raster.texture = SDL_CreateTextureFromSurface(renderer_, raster.surface);
    if (!raster.texture) {
        LogWarning(std::string("sprite texture could not be made: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(raster.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(raster.texture, SDL_ScaleModeLinear);
    return raster.texture;
}

const SDL_Surface* TextureCache::Premultiplied(SpriteRaster& raster) {
    if (raster.premultiplied || !raster.surface) return raster.premultiplied;
    if (raster.texture) {
        // The straight pixels stay for the texture's sake: a copy.
        raster.premultiplied = sdl::Premultiplied(raster.surface);
        bytes_ += SurfaceBytes(raster.premultiplied);
        for (auto& [key, e] : textures_)
            if (&e.raster == &raster) e.bytes += SurfaceBytes(raster.premultiplied);
        return raster.premultiplied;
    }
    PremultiplyInPlace(raster.surface);
    raster.premultiplied = std::exchange(raster.surface, nullptr);
    return raster.premultiplied;
}

void TextureCache::Adopt(TextureCache& early) {
    for (auto& [key, e] : early.textures_) {
        if (textures_.count(key) || e.raster.texture) {
            Free(e);
            continue;
        }
        Entry& mine = textures_[key];
        mine = e;
        mine.raster.id = nextId_++;
        mine.lastUsed = frame_;
        bytes_ += mine.bytes;
        e.raster = {};
    }
    early.textures_.clear();
    early.bytes_ = 0;
    for (auto& [path, file] : early.svgText_) svgText_.try_emplace(path, std::move(file));
    early.svgText_.clear();
    for (auto& [path, failed] : early.failed_) failed_.try_emplace(path, failed);
    early.failed_.clear();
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
