#pragma once
// Sprite textures for one SDL renderer. SVGs are rasterised at the pixel size the window needs,
// rounded up to a size bucket (half an octave apart for small rasters, an eighth for large ones),
// so that they stay crisp at any window size without being rasterised again for every small
// change of scale; PNGs are loaded once. Each
// raster is kept once: as a straight-alpha ARGB8888 surface (what textures are made from) or,
// once the software compositor asks for it, premultiplied in place; the other form is made again
// from the disk cache (or the file) in the rare case that it is needed too.
//
// A large sprite drawn upright (the scene's background, say) is rasterised at exactly the pixel
// size it covers on screen, not at a bucket's, so that it is drawn texel for texel: the SVG is
// stretched to that size by its root element, its own proportions aside. Made once when the
// sprite has no raster yet; one that is already there serves as buckets do (a window being
// resized does not rasterise it again for every new size).
//
// Rasters come from the disk cache (RasterDiskCache) when it has them. Prefetch makes all the
// rasters a frame needs at once, on the WorkerPool (only surfaces there, never textures).
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "backend/sdl/WorkerPool.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace cp {
struct SpriteInfo;
}

namespace cp::sdl {

class RasterDiskCache;

// A raster a frame needs: `scale` target pixels per SVG unit; `w` x `h` the pixels the sprite
// covers when it is drawn upright and whole (0 otherwise); `shown` false for what a scene shows
// only later (a hidden object: see Prefetch).
struct RasterNeed {
    const SpriteInfo* sprite = nullptr;
    float scale = 0;
    int w = 0, h = 0;
    bool shown = true;
};

// One raster of a sprite. `id` is never reused, so that drawings made from it can name it.
// At least one of `surface` and `premultiplied` is set, unless the pixels were let go (every
// picture drawn from them kept, TextureCache::EndFrame): then Premultiplied and Texture make
// them again from the disk cache.
struct SpriteRaster {
    SDL_Surface* surface = nullptr;       // ARGB8888, straight alpha
    SDL_Surface* premultiplied = nullptr; // ARGB8888, colour multiplied by alpha (SpriteComposer)
    SDL_Texture* texture = nullptr;       // made by TextureCache::Texture
    uint64_t id = 0;
    uint64_t lastRead = 0; // 1 + the frame its premultiplied pixels were last asked for; 0: never yet
};

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer, std::shared_ptr<RasterDiskCache> disk = nullptr);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The raster of `sprite` for drawing at `pixelsPerSpriteUnit` target pixels per SVG unit,
    // covering `drawnW` x `drawnH` pixels when known (see RasterNeed); nullptr (reported once per
    // sprite) when the file cannot be read. The pointer stays valid until EndFrame.
    SpriteRaster* Get(const SpriteInfo& sprite, float pixelsPerSpriteUnit, int drawnW = 0, int drawnH = 0);
    // Makes every raster that Get would make for these needs, in parallel, when there are at
    // least `fewest` to make (a single one is made by Get where it is drawn). A need not shown
    // yet whose raster the disk cache holds gets its entry without pixels: they are read when it
    // shows (Premultiplied, Texture), not held meanwhile.
    void Prefetch(const std::vector<RasterNeed>& needs, std::size_t fewest = 2);
    // Makes the raster Prefetch would make for `need` alone, a part at a time (a build without
    // worker threads, SceneAhead::SetSliced): a large one a band of kPartRows rows per call (and
    // its last step, into the form kept, in a call of its own), a small one whole. True once it
    // is made (or is there, or cannot be); until then the same need is to be given again.
    bool PrefetchPart(const RasterNeed& need);
    static constexpr int kPartRows = 96;
    // Whether Get has a raster for this need without making one (or knows the sprite fails).
    bool Serves(const RasterNeed& need);
    // The raster as a texture of the renderer (made the first time it is asked for).
    SDL_Texture* Texture(SpriteRaster& raster);
    // The raster premultiplied (what SpriteComposer reads); made again from the disk cache when
    // its pixels were let go.
    const SDL_Surface* Premultiplied(SpriteRaster& raster);
    // Whether new rasters are made premultiplied (for the software compositor) or straight (for
    // textures) first; the other form is made when asked for.
    void SetPremultipliedFirst(bool premultiplied) { premultipliedFirst_ = premultiplied; }
    // Rasters made by this cache from now on are rasterised at `share` of their size on each
    // side and stretched to it (soft, a fraction of the work; never kept on disk): a first
    // start's first frames (SceneAhead::BeginFirst). 1: as they are.
    void SetSoftened(float share) { softened_ = share; }

    // The raster scale actually used for a needed scale: the next bucket up, capped so that no
    // texture side exceeds kMaxTextureSide.
    static float Bucket(float pixelsPerSpriteUnit, float widthUnits, float heightUnits);

    // Takes over the rasters `early` made (a cache with no renderer, filled on another thread
    // while this one's renderer was being made) that this cache lacks; `early` is left empty.
    void Adopt(TextureCache& early);

    // Frees textures not used for a while once the cache holds more than its budget. Lets go of
    // the pixels of a raster held only premultiplied whose pixels no frame has read for
    // kLetGoFrames (its pictures are all made and kept: the compositor holds the picture, in the
    // form drawn, and the raster is not held a second time), when the disk cache has it.
    void EndFrame();
    static constexpr uint64_t kLetGoFrames = 60;
    // A new scene: keeps the rasters that serve `needs` (everything it may show) and those made
    // or taken over for it this frame, and frees the rest, so that the rasters of the scenes
    // played before do not pile up (a scene played again finds them in the disk cache). Then
    // CountFromNow.
    void KeepOnly(const std::vector<RasterNeed>& needs);
    // The rasters held are the running scene's: those no frame has read yet (what it shows only
    // later, a box that may open) count as read now, so that their pixels are let go if they
    // stay unread (EndFrame) and made again from the disk cache when they show. Rasters taken
    // over later (made ahead for the next scene) are kept until that scene's KeepOnly.
    void CountFromNow();
    std::size_t textureCount() const { return textures_.size(); }
    // Rasters this cache has made itself, from files or the disk cache (not those it adopted).
    uint64_t made() const { return made_; }
    // The pixel sizes of the rasters kept for a sprite.
    std::vector<std::pair<int, int>> SizesOf(const std::string& path) const;
    std::size_t bytes() const { return bytes_; }
    void Clear();
    RasterDiskCache* disk() const { return disk_.get(); }

    static constexpr int kMaxTextureSide = 4096;
    // Rasters whose longer side reaches this are made at the size they are drawn.
    static constexpr int kDrawnSizeFromSide = 512;
    static constexpr std::size_t kBudgetBytes = 256u << 20;

    // Which raster is where: the bucket (PNGs 0), and for one made at its drawn size that size
    // (bucket entries 0 x 0).
    struct Key {
        std::string path;
        int k = 0;
        int w = 0, h = 0;
        // The category named: older libraries (libc++ 13) give std::string no <=>, and a named
        // category compares such a member with its < and == instead.
        std::strong_ordering operator<=>(const Key&) const = default;
    };
    // A key to look up with, its path a view (a frame's lookups copy no string).
    struct KeyView {
        std::string_view path;
        int k = 0;
        int w = 0, h = 0;
        Key Owned() const { return {std::string(path), k, w, h}; }
    };
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return std::tuple(std::string_view(a.path), a.k, a.w, a.h) < std::tuple(std::string_view(b.path), b.k, b.w, b.h);
        }
    };
    using PendingKeys = std::set<Key, KeyLess>;

private:
    struct Entry {
        SpriteRaster raster;
        std::size_t bytes = 0;
        uint64_t lastUsed = 0;
        const SpriteInfo* sprite = nullptr; // to make the raster again in its other form
        Key key;
        int w = 0, h = 0; // its pixel size, kept while its pixels are let go
    };
    // Makes the raster's pixels again in one form (straight or premultiplied); false when they
    // cannot be made.
    bool Remake(SpriteRaster& raster, bool premultiplied);
    void LetGoOfUnread();
    struct Job;
    bool OnDisk(const Job& job) const; // the disk cache holds the job's raster
    // The raster that serves this need, among those there are and those `pending` (a mark
    // entry stands for those); nullptr when none does, with `make` the key of the one to make.
    Entry* Serving(const SpriteInfo& sprite, float scale, int w, int h, KeyView& make, const PendingKeys* pending);
    bool PrepareJob(const SpriteInfo& sprite, const Key& key, bool premultiplied, Job& job);
    static void RunJob(Job& job, RasterDiskCache* disk);
    // The made pixels (ARGB8888) into the job's form, kept on disk: RunJob's last step.
    static void Complete(Job& job, SDL_Surface* surface, RasterDiskCache* disk);
    struct Partial; // a raster PrefetchPart has begun
    std::unique_ptr<Partial> partial_;
    Entry* Finish(Job& job);
    static void Free(Entry& e);
    void ReturnFreedMemory();

    SDL_Renderer* renderer_;
    std::shared_ptr<RasterDiskCache> disk_;
    std::map<Key, Entry, KeyLess> textures_;
    Entry pendingMark_; // what Serving returns for a raster about to be made
    struct SvgFile {
        std::string text;
        uint64_t hash = 0;
    };
    std::map<std::string, SvgFile> svgText_; // file contents, read once
    std::map<std::string, bool> failed_;
    std::size_t bytes_ = 0;
    bool premultipliedFirst_ = false;
    float softened_ = 1;
    uint64_t frame_ = 0;
    uint64_t nextId_ = 1;
    uint64_t made_ = 0;
    WorkerPool::Task trim_; // handing freed heap back (ReturnFreedMemory); waited for at the end
};

} // namespace cp::sdl
