#pragma once
// Sprite textures for one SDL renderer. SVGs are rasterised at the pixel size the window needs,
// rounded up to a size bucket (half an octave apart), so that they stay crisp at any window size
// without being rasterised again for every small change of scale; PNGs are loaded once. Each
// raster is kept as an ARGB8888 surface (what the software compositor reads) and, on demand, as
// a texture of the renderer, and premultiplied for the software compositor.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace cp {
struct SpriteInfo;
}

namespace cp::sdl {

// One raster of a sprite. `id` is never reused, so that drawings made from it can name it.
struct SpriteRaster {
    SDL_Surface* surface = nullptr;       // ARGB8888
    SDL_Surface* premultiplied = nullptr; // the same, colour multiplied by alpha (SpriteComposer)
    SDL_Texture* texture = nullptr;       // made by TextureCache::Texture
    uint64_t id = 0;
};

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The raster of `sprite` for drawing at `pixelsPerSpriteUnit` target pixels per SVG unit;
    // nullptr (reported once per sprite) when the file cannot be read. The pointer stays valid
    // until EndFrame.
    SpriteRaster* Get(const SpriteInfo& sprite, float pixelsPerSpriteUnit);
    // The raster as a texture of the renderer (made the first time it is asked for).
    SDL_Texture* Texture(SpriteRaster& raster);

    // The raster scale actually used for a needed scale: the next bucket up, capped so that no
    // texture side exceeds kMaxTextureSide.
    static float Bucket(float pixelsPerSpriteUnit, float widthUnits, float heightUnits);

    // Frees textures not used for a while once the cache holds more than its budget.
    void EndFrame();
    std::size_t textureCount() const { return textures_.size(); }
    std::size_t bytes() const { return bytes_; }
    void Clear();

    static constexpr int kMaxTextureSide = 4096;
    static constexpr std::size_t kBudgetBytes = 256u << 20;

private:
    struct Entry {
        SpriteRaster raster;
        std::size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    SDL_Surface* Load(const SpriteInfo& sprite, float bucket);
    static void Free(Entry& e);

    SDL_Renderer* renderer_;
    // (resource path, bucket index) -> texture; PNGs use bucket index 0.
    std::map<std::pair<std::string, int>, Entry> textures_;
    std::map<std::string, std::string> svgText_; // file contents, read once
    std::map<std::string, bool> failed_;
    std::size_t bytes_ = 0;
    uint64_t frame_ = 0;
    uint64_t nextId_ = 1;
};

} // namespace cp::sdl
