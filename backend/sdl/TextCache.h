#pragma once
// Text for one SDL renderer, rendered with SDL2_ttf in white at the pixel size needed (colour
// is applied when drawing), cached by string, size, weight, wrap width and alignment.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Ui.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace cp::sdl {

struct TextTexture {
    SDL_Texture* texture = nullptr;
    SDL_Surface* premultiplied = nullptr; // the same pixels, ARGB8888, colour multiplied by alpha
    int width = 0, height = 0;      // pixels
    uint64_t id = 0;                // never reused
};

class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // `lineHeightPx`: the font's line height in pixels; lines wrap at `wrapWidthPx` (0: never).
    // An empty texture when no font could be opened (reported once) or the text is empty.
    TextTexture Get(const std::string& text, int lineHeightPx, bool bold, int wrapWidthPx, TextAlign align);

    // The fonts tried, in order, for bold and regular text.
    static const std::vector<std::filesystem::path>& FontCandidates(bool bold);

    void EndFrame();
    std::size_t textureCount() const { return textures_.size(); }

private:
    TTF_Font* Font(int lineHeightPx, bool bold);
    using Key = std::tuple<std::string, int, bool, int, int>;
    struct Entry {
        TextTexture tex;
        uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    bool ttfReady_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<bool, std::filesystem::path> fontFile_;
    std::map<bool, float> heightPerPoint_; // line height in pixels per point of size
    std::map<Key, Entry> textures_;
    bool reportedNoFont_ = false;
    uint64_t frame_ = 0;
    uint64_t nextId_ = 1;
};

} // namespace cp::sdl
