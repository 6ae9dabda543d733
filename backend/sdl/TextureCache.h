#pragma once
// Sprite textures for one SDL renderer. SVGs are rasterised at the pixel size the window needs,
// rounded up to a size bucket (half an octave apart), so that they stay crisp at any window size
// without being rasterised again for every small change of scale; PNGs are loaded once.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

struct SDL_Renderer;
struct SDL_Texture;

namespace cp {
struct SpriteInfo;
}

namespace cp::sdl {

class TextureCache {
public:
    explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of `sprite` for drawing at `pixelsPerSpriteUnit` target pixels per SVG unit;
    // nullptr (reported once per sprite) when the file cannot be read.
    SDL_Texture* Get(const SpriteInfo& sprite, float pixelsPerSpriteUnit);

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
        SDL_Texture* texture = nullptr;
        std::size_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    SDL_Texture* Load(const SpriteInfo& sprite, float bucket);

    SDL_Renderer* renderer_;
    // (resource path, bucket index) -> texture; PNGs use bucket index 0.
    std::map<std::pair<std::string, int>, Entry> textures_;
    std::map<std::string, std::string> svgText_; // file contents, read once
    std::map<std::string, bool> failed_;
    std::size_t bytes_ = 0;
    uint64_t frame_ = 0;
};

} // namespace cp::sdl
