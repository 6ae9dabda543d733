#pragma once
// Sprite textures for one SDL renderer. SVGs are rasterised at the pixel size the window needs,
// rounded up to a size bucket (half an octave apart for small rasters, an eighth for large ones),
// so that they stay crisp at any window size without being rasterised again for every small
// change of scale; PNGs are loaded once. Each
// raster is kept once: as a straight-alpha ARGB8888 surface (what textures are made from) or,
// once the software compositor asks for it, premultiplied in place; the other form is made again
// from the disk cache (or the file) in the rare case that it is needed too.
//
// Rasters come from the disk cache (RasterDiskCache) when it has them. Prefetch makes all the
// rasters a frame needs at once, on worker threads (only surfaces there, never textures).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace cp {
struct SpriteInfo;
}

namespace cp::sdl {

class RasterDiskCache;

// One raster of a sprite. `id` is never reused, so that drawings made from it can name it.
// At least one of `surface` and `premultiplied` is set.
struct SpriteRaster {
    SDL_Surface* surface = nullptr;       // ARGB8888, straight alpha
    SDL_Surface* premultiplied = nullptr; // ARGB8888, colour multiplied by alpha (SpriteComposer)
    SDL_Texture* texture = nullptr;       // made by TextureCache::Texture
    uint64_t id = 0;
};

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer, std::shared_ptr<RasterDiskCache> disk = nullptr);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The raster of `sprite` for drawing at `pixelsPerSpriteUnit` target pixels per SVG unit;
    // nullptr (reported once per sprite) when the file cannot be read. The pointer stays valid
    // until EndFrame.
    SpriteRaster* Get(const SpriteInfo& sprite, float pixelsPerSpriteUnit);
    // Makes every raster that Get would make for these (sprite, scale) pairs, in parallel.
    void Prefetch(const std::vector<std::pair<const SpriteInfo*, float>>& needs);
    // The raster as a texture of the renderer (made the first time it is asked for).
    SDL_Texture* Texture(SpriteRaster& raster);
    // The raster premultiplied (what SpriteComposer reads).
    const SDL_Surface* Premultiplied(SpriteRaster& raster);
    // Whether new rasters are made premultiplied (for the software compositor) or straight (for
    // textures) first; the other form is made when asked for.
    void SetPremultipliedFirst(bool premultiplied) { premultipliedFirst_ = premultiplied; }

    // The raster scale actually used for a needed scale: the next bucket up, capped so that no
    // texture side exceeds kMaxTextureSide.
    static float Bucket(float pixelsPerSpriteUnit, float widthUnits, float heightUnits);

    // Takes over the rasters `early` made (a cache with no renderer, filled on another thread
    // while this one's renderer was being made) that this cache lacks; `early` is left empty.
    void Adopt(TextureCache& early);

    // Frees textures not used for a while once the cache holds more than its budget.
    void EndFrame();
    std::size_t textureCount() const { return textures_.size(); }
    std::size_t bytes() const { return bytes_; }
    void Clear();
    RasterDiskCache* disk() const { return disk_.get(); }

    static constexpr int kMaxTextureSide = 4096;
    static constexpr std::size_t kBudgetBytes = 256u << 20;

private:
    struct Entry {
        SpriteRaster raster;
        std::size_t bytes = 0;
        uint64_t lastUsed = 0;
        const SpriteInfo* sprite = nullptr; // to make the raster again in its other form
        int k = 0;
    };
    struct Job;
    // The bucket `sprite` would use, or false when an existing raster serves (then `found`).
    bool Lookup(const SpriteInfo& sprite, float pixelsPerSpriteUnit, int& k, Entry*& found);
    bool PrepareJob(const SpriteInfo& sprite, int k, bool premultiplied, Job& job);
    static void RunJob(Job& job, RasterDiskCache* disk);
    Entry* Finish(Job& job);
    static void Free(Entry& e);

    SDL_Renderer* renderer_;
    std::shared_ptr<RasterDiskCache> disk_;
    // (resource path, bucket index) -> texture; PNGs use bucket index 0.
    std::map<std::pair<std::string, int>, Entry> textures_;
    struct SvgFile {
        std::string text;
        uint64_t hash = 0;
    };
    std::map<std::string, SvgFile> svgText_; // file contents, read once
    std::map<std::string, bool> failed_;
    std::size_t bytes_ = 0;
    bool premultipliedFirst_ = false;
    uint64_t frame_ = 0;
    uint64_t nextId_ = 1;
};

} // namespace cp::sdl
