#include "backend/sdl/TextureCache.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/SdlLibraries.h"
#include "backend/sdl/SvgRaster.h"
#include "backend/sdl/WorkerPool.h"
#include "platform/InputFile.h"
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
    Key key;
    float scale = 1;
    bool svg = false;
    bool premultiplied = false; // made premultiplied
    bool stretched = false;     // the SVG's root set to w x h (SvgAtSize), so that it can be made in bands
    float softened = 1;         // rasterised at this share of w x h and stretched to it (SetSoftened)
    const std::string* text = nullptr;
    uint64_t hash = 0;
    int w = 0, h = 0;
    SDL_Surface* surface = nullptr;
    std::string error;
};

struct TextureCache::Partial {
    Job job;
    SDL_Surface* whole = nullptr; // the rows made so far
    int nextRow = 0;
};

TextureCache::TextureCache(SDL_Renderer* renderer, std::shared_ptr<RasterDiskCache> disk)
    : renderer_(renderer), disk_(std::move(disk)) {
#ifdef __GLIBC__
    // Pictures (rasters, composed pictures, surfaces) of 128 KiB and more get pages of their
    // own, handed back when they go. Left to itself the allocator raises that line to the
    // largest block freed so far, and the rasters of every scene played end up among the small
    // blocks of the heap, whose pages it keeps.
    static const bool once = (mallopt(M_MMAP_THRESHOLD, 128 * 1024), true);
    (void)once;
#endif
}

TextureCache::~TextureCache() { Clear(); }

void TextureCache::Free(Entry& e) {
    if (e.raster.texture) SDL_DestroyTexture(e.raster.texture);
    if (e.raster.surface) SDL_FreeSurface(e.raster.surface);
    if (e.raster.premultiplied) SDL_FreeSurface(e.raster.premultiplied);
    e.raster = {};
}

void TextureCache::Clear() {
    if (partial_ && partial_->whole) SDL_FreeSurface(partial_->whole);
    partial_.reset();
    for (auto& [key, e] : textures_) Free(e);
    textures_.clear();
    bytes_ = 0;
}

float TextureCache::Bucket(float pixelsPerSpriteUnit, float widthUnits, float heightUnits) {
    return BucketScale(ChosenIndex(pixelsPerSpriteUnit, widthUnits, heightUnits));
}

TextureCache::Entry* TextureCache::Serving(const SpriteInfo& sprite, float scale, int w, int h, KeyView& make, const PendingKeys* pending) {
    const std::string_view path = sprite.path;
    // Found among the rasters there are (then the entry) or those about to be made (then true
    // with no entry).
    Entry* found = nullptr;
    auto exact = [&](const KeyView& key) {
        if (auto it = textures_.find(key); it != textures_.end()) found = &it->second;
        return found || (pending && pending->count(key));
    };
    if (!IsSvg(sprite.file)) {
        make = {path, 0, 0, 0};
        return exact(make) ? (found ? found : &pendingMark_) : nullptr;
    }
    if (w > 0 && h > 0 && std::max(w, h) >= kDrawnSizeFromSide && w <= kMaxTextureSide && h <= kMaxTextureSide) {
        // Its bucket index is the one below its smaller scale: a bucket need that it serves gets
        // at least the pixels it asked for.
        const float fits = std::min(w / std::max(sprite.widthUnits, 1e-3f), h / std::max(sprite.heightUnits, 1e-3f));
        make = {path, static_cast<int>(std::floor(std::log2(std::max(fits, 1e-6f)) * kBucketsPerOctave + 1e-4f)), w, h};
        if (exact(make)) return found ? found : &pendingMark_;
        const KeyView first{path, std::numeric_limits<int>::min(), 0, 0};
        auto t = textures_.lower_bound(first);
        const bool any = (t != textures_.end() && t->first.path == path) ||
                         (pending && [&] { auto p = pending->lower_bound(first); return p != pending->end() && p->path == path; }());
        if (!any) return nullptr; // the sprite's first raster: made at its drawn size
    }
    const int k = ChosenIndex(scale, sprite.widthUnits, sprite.heightUnits);
    make = {path, k, 0, 0};
    // A slightly larger raster that already exists serves: a bucket's, or one made at its drawn
    // size at least as large as needed (up to twice).
    if (auto it = textures_.lower_bound(make); it != textures_.end() && it->first.path == path && it->first.k <= k + kReuseBucketsAbove)
        return &it->second;
    if (pending)
        if (auto it = pending->lower_bound(make); it != pending->end() && it->path == path && it->k <= k + kReuseBucketsAbove)
            return &pendingMark_;
    auto drawnServes = [&](const Key& key) {
        if (key.w <= 0) return false;
        const float fits = std::min(key.w / std::max(sprite.widthUnits, 1e-3f), key.h / std::max(sprite.heightUnits, 1e-3f));
        return fits >= scale * 0.9999f && fits <= scale * 2;
    };
    const KeyView first{path, std::numeric_limits<int>::min(), 0, 0};
    for (auto it = textures_.lower_bound(first); it != textures_.end() && it->first.path == path; ++it)
        if (drawnServes(it->first)) return &it->second;
    if (pending)
        for (auto it = pending->lower_bound(first); it != pending->end() && it->path == path; ++it)
            if (drawnServes(*it)) return &pendingMark_;
    return nullptr;
}

bool TextureCache::PrepareJob(const SpriteInfo& sprite, const Key& key, bool premultiplied, Job& job) {
    job.sprite = &sprite;
    job.premultiplied = premultiplied;
    job.softened = softened_;
    job.key = key;
    job.svg = IsSvg(sprite.file);
    job.scale = job.svg ? BucketScale(key.k) : 1.0f;
    if (!job.svg) return true;
    auto& file = svgText_[sprite.path];
    if (file.text.empty()) {
        std::string problem;
        if (!ReadInputFile(sprite.file, kMaxSvgBytes, file.text, problem)) {
            file.text.clear();
            job.error = "sprite '" + sprite.path + "' (" + sprite.file.string() + ") " + problem;
        }
        file.hash = RasterDiskCache::Hash(file.text);
    }
    job.text = &file.text;
    job.hash = file.hash; // one entry whatever the form: the disk cache turns it into the one asked for
    if (key.w > 0) {
        if (!SvgAtSize(file.text, key.w, key.h).empty()) {
            job.hash ^= 0x5349'5a45'4452'4157ull; // apart from a bucket raster that happens to be as large
            job.w = key.w;
            job.h = key.h;
            job.stretched = true;
            return true;
        }
        // No root element to set: a bucket raster of about that size instead.
        job.key = {sprite.path, ChosenIndex(key.w / std::max(sprite.widthUnits, 1e-3f), sprite.widthUnits, sprite.heightUnits), 0, 0};
        job.scale = BucketScale(job.key.k);
    }
    job.w = std::max(1, static_cast<int>(std::ceil(sprite.widthUnits * job.scale)));
    job.h = std::max(1, static_cast<int>(std::ceil(sprite.heightUnits * job.scale)));
    job.stretched = std::max(job.w, job.h) >= kDrawnSizeFromSide && !SvgAtSize(file.text, job.w, job.h).empty();
    return true;
}

// Thread-safe: touches only the job, SDL surfaces and the disk cache.
void TextureCache::RunJob(Job& job, RasterDiskCache* disk) {
    const SpriteInfo& sprite = *job.sprite;
    SDL_Surface* surface = nullptr;
    if (!job.error.empty()) return; // the file could not be read
    const bool soft = job.softened < 1;
    if (soft) disk = nullptr; // a soft raster is neither looked for nor kept
    if (job.svg) {
        if (disk && (surface = disk->Load(job.hash, job.w, job.h, job.premultiplied))) {
            job.surface = surface;
            return;
        }
        const int w = soft ? std::max(1, static_cast<int>(job.w * job.softened)) : job.w;
        const int h = soft ? std::max(1, static_cast<int>(job.h * job.softened)) : job.h;
        if (job.stretched) {
            // Large: in bands of rows on the pool, or whole.
            if (!(surface = RasteriseInBands(*job.text, w, h))) surface = RasteriseSvg(SvgAtSize(*job.text, w, h), w, h);
        } else if (!job.text->empty()) {
            surface = RasteriseSvg(*job.text, w, h);
        }
    } else if (const ImageLibrary* image = ImageLib()) {
        std::string bytes, problem;
        if (!ReadInputFile(sprite.file, kMaxPngBytes, bytes, problem)) {
            job.error = "sprite '" + sprite.path + "' (" + sprite.file.string() + ") " + problem;
            return;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        surface = rw ? image->LoadRw(rw, 1) : nullptr;
    }
    if (!surface) {
        // Without the library every sprite fails alike: said once, by the library's own line.
        if (ImageLib())
            job.error = "sprite '" + sprite.path + "' (" + sprite.file.string() + ") could not be drawn: " + IMG_GetError();
        return;
    }
    Complete(job, surface, disk);
}

void TextureCache::Complete(Job& job, SDL_Surface* surface, RasterDiskCache* disk) {
    surface = ToArgb(surface);
    if (!surface) {
        job.error = "sprite '" + job.sprite->path + "': no picture: " + SDL_GetError();
        return;
    }
    if (job.premultiplied) PremultiplyInPlace(surface);
    const bool soft = job.softened < 1;
    if (soft) disk = nullptr; // a soft raster is never kept
    if (soft && job.svg && (surface->w != job.w || surface->h != job.h)) {
        SDL_Surface* whole = NewArgbSurface(job.w, job.h);
        if (whole && SDL_SoftStretchLinear(surface, nullptr, whole, nullptr) == 0) std::swap(surface, whole);
        if (whole) SDL_FreeSurface(whole);
    }
    if (job.svg && disk) disk->Store(job.hash, surface, job.premultiplied);
    job.surface = surface;
}

bool TextureCache::PrefetchPart(const RasterNeed& need) {
    if (!partial_) {
        if (!need.sprite || failed_.count(need.sprite->path)) return true;
        KeyView make;
        if (Serving(*need.sprite, need.scale, need.w, need.h, make, nullptr)) return true;
        auto begun = std::make_unique<Partial>();
        Job& job = begun->job;
        PrepareJob(*need.sprite, make.Owned(), premultipliedFirst_, job);
        const bool large = job.svg && job.stretched && job.error.empty() && job.h >= 2 * kPartRows &&
                           static_cast<long long>(job.w) * job.h >= kBandFromPixels;
        if (large && disk_) job.surface = disk_->Load(job.hash, job.w, job.h, job.premultiplied);
        if (large && !job.surface) begun->whole = SDL_CreateRGBSurfaceWithFormat(0, job.w, job.h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!begun->whole) { // small, kept on disk, or no memory for the bands: at once, as Prefetch
            if (!job.surface) RunJob(job, disk_.get());
            Finish(job);
            return true;
        }
        partial_ = std::move(begun);
        return false;
    }
    Partial& p = *partial_;
    Job& job = p.job;
    if (p.nextRow < job.h) { // the next band, as RasteriseInBands makes them
        const int from = p.nextRow, to = std::min(job.h, from + kPartRows);
        SDL_Surface* band = RasteriseSvg(SvgAtSize(*job.text, job.w, job.h, from, to), job.w, to - from);
        const bool made = band && band->w == job.w && band->h == to - from && band->format->format == p.whole->format->format;
        if (made)
            for (int y = 0; y < band->h; ++y)
                std::memcpy(static_cast<Uint8*>(p.whole->pixels) + static_cast<std::size_t>(from + y) * p.whole->pitch,
                            static_cast<const Uint8*>(band->pixels) + static_cast<std::size_t>(y) * band->pitch,
                            static_cast<std::size_t>(job.w) * 4);
        if (band) SDL_FreeSurface(band);
        if (made) {
            p.nextRow = to;
            return false;
        }
        SDL_FreeSurface(p.whole); // a band failed: made whole, as without bands
        p.whole = nullptr;
        RunJob(job, disk_.get());
    } else {
        Complete(job, std::exchange(p.whole, nullptr), disk_.get());
    }
    Finish(job);
    partial_.reset();
    return true;
}

TextureCache::Entry* TextureCache::Finish(Job& job) {
    ++made_;
    if (!job.error.empty()) LogWarning(job.error);
    if (disk_)
        if (std::string w = disk_->TakeWarning(); !w.empty()) LogWarning(w);
    if (!job.surface) {
        failed_[job.sprite->path] = true;
        return nullptr;
    }
    Entry& e = textures_[job.key];
    Free(e);
    SpriteRaster raster{nullptr, nullptr, nullptr, nextId_++};
    (job.premultiplied ? raster.premultiplied : raster.surface) = job.surface;
    e = Entry{raster, SurfaceBytes(job.surface), frame_, job.sprite, job.key, job.surface->w, job.surface->h};
    bytes_ += e.bytes;
    return &e;
}

bool TextureCache::OnDisk(const Job& job) const {
    if (!job.svg || !job.error.empty() || !disk_ || !disk_->enabled()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(disk_->EntryPath(job.hash, job.w, job.h), ec);
}

SpriteRaster* TextureCache::Get(const SpriteInfo& sprite, float pixelsPerSpriteUnit, int drawnW, int drawnH) {
    if (failed_.count(sprite.path)) return nullptr;
    KeyView make;
    if (Entry* found = Serving(sprite, pixelsPerSpriteUnit, drawnW, drawnH, make, nullptr)) {
        found->lastUsed = frame_;
        return &found->raster;
    }
    Job job;
    PrepareJob(sprite, make.Owned(), premultipliedFirst_, job);
    RunJob(job, disk_.get());
    Entry* e = Finish(job);
    return e ? &e->raster : nullptr;
}

bool TextureCache::Serves(const RasterNeed& need) {
    if (!need.sprite || failed_.count(need.sprite->path)) return true;
    KeyView make;
    return Serving(*need.sprite, need.scale, need.w, need.h, make, nullptr) != nullptr;
}

void TextureCache::Prefetch(const std::vector<RasterNeed>& needs, std::size_t fewest) {
    std::vector<Job> jobs;
    // As if the rasters were made one by one in drawing order: a raster made for an earlier
    // item serves a later one as Get would let it.
    PendingKeys pending;
    for (const RasterNeed& need : needs) {
        if (!need.sprite || failed_.count(need.sprite->path)) continue;
        KeyView make;
        if (Serving(*need.sprite, need.scale, need.w, need.h, make, &pending)) continue;
        const Key owned = make.Owned();
        pending.insert(owned);
        jobs.emplace_back();
        PrepareJob(*need.sprite, owned, premultipliedFirst_, jobs.back());
        if (!need.shown && OnDisk(jobs.back())) {
            // Read when it shows: an entry of its own now, so that it is served as made.
            Job& job = jobs.back();
            Entry& e = textures_[job.key];
            bytes_ -= e.bytes;
            Free(e);
            e = Entry{SpriteRaster{nullptr, nullptr, nullptr, nextId_++}, 0, frame_, job.sprite, job.key, job.w, job.h};
            jobs.pop_back();
        }
    }
    if (jobs.empty() || jobs.size() < fewest) return; // Get makes a single one where it is drawn
    // Largest first, so that the longest job does not start last.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.w * a.h > b.w * b.h; });
    RasterDiskCache* disk = disk_.get();
    WorkerPool::Shared().ForEach(jobs.size(), [&](std::size_t i) { RunJob(jobs[i], disk); });
    for (Job& job : jobs) Finish(job);
}

bool TextureCache::Remake(SpriteRaster& raster, bool premultiplied) {
    Entry* owner = nullptr;
    for (auto& [key, e] : textures_)
        if (&e.raster == &raster) owner = &e;
    if (!owner || !owner->sprite) return false;
    Job job;
    PrepareJob(*owner->sprite, owner->key, premultiplied, job);
    RunJob(job, disk_.get());
    if (!job.error.empty()) LogWarning(job.error);
    if (!job.surface) return false;
    (premultiplied ? raster.premultiplied : raster.surface) = job.surface;
    owner->bytes += SurfaceBytes(job.surface);
    bytes_ += SurfaceBytes(job.surface);
    return true;
}

SDL_Texture* TextureCache::Texture(SpriteRaster& raster) {
    if (raster.texture) return raster.texture;
    // Premultiplied for the compositor (or let go): the straight pixels are made again.
    if (!raster.surface && !Remake(raster, false)) return nullptr;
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
    raster.lastRead = frame_ + 1;
    if (!raster.premultiplied && !raster.surface) Remake(raster, true); // let go of (EndFrame)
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
        mine.raster.lastRead = 0;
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

std::vector<std::pair<int, int>> TextureCache::SizesOf(const std::string& path) const {
    std::vector<std::pair<int, int>> sizes;
    for (auto it = textures_.lower_bound(KeyView{path, std::numeric_limits<int>::min(), 0, 0}); it != textures_.end() && it->first.path == path; ++it)
        sizes.emplace_back(it->second.w, it->second.h);
    return sizes;
}

// What the scenes before left free in the heap goes back to the system: freed rasters lie among
// blocks still in use, and the allocator would keep their pages (for the next scene's pictures,
// in other sizes) and grow with every scene. On a worker: it walks the heap.
void TextureCache::ReturnFreedMemory() {
#ifdef __GLIBC__
    trim_ = WorkerPool::Shared().Start([] { malloc_trim(0); }); // the one before is long done
#endif
}

void TextureCache::KeepOnly(const std::vector<RasterNeed>& needs) {
    for (const RasterNeed& need : needs) {
        if (!need.sprite || failed_.count(need.sprite->path)) continue;
        KeyView make;
        if (Entry* e = Serving(*need.sprite, need.scale, need.w, need.h, make, nullptr)) e->lastUsed = frame_;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.lastUsed == frame_) {
            ++it;
            continue;
        }
        bytes_ -= it->second.bytes;
        Free(it->second);
        it = textures_.erase(it);
    }
    ReturnFreedMemory();
    CountFromNow();
}

void TextureCache::CountFromNow() {
    for (auto& [key, e] : textures_)
        if (e.raster.lastRead == 0) e.raster.lastRead = frame_ + 1;
}

void TextureCache::LetGoOfUnread() {
    // Only what the disk cache gives back as it was (an SVG's raster, stored when it was made).
    if (!disk_ || !disk_->enabled()) return;
    bool any = false;
    for (auto& [key, e] : textures_) {
        SpriteRaster& r = e.raster;
        // Never read yet: made ahead for a scene still to come, kept for it (CountFromNow).
        if (!r.premultiplied || r.surface || r.texture || r.lastRead == 0 || frame_ + 1 - r.lastRead <= kLetGoFrames || !e.sprite ||
            !IsSvg(e.sprite->file))
            continue;
        SDL_FreeSurface(r.premultiplied); // a picture drawn as the raster itself keeps it
        r.premultiplied = nullptr;
        bytes_ -= e.bytes;
        e.bytes = 0;
        any = true;
    }
    if (any) ReturnFreedMemory(); // small rasters lie among the heap's blocks
}

void TextureCache::EndFrame() {
    ++frame_;
    if (frame_ % 16 == 0) LetGoOfUnread();
    if (bytes_ <= kBudgetBytes) return;
    std::vector<std::pair<uint64_t, Key>> old;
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
