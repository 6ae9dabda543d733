#pragma once
// Text for one SDL renderer, rendered with SDL2_ttf (opened by the first text that is not on disk
// already, SdlLibraries.h) in white at the pixel size needed (colour
// is applied when drawing), cached by string, size, weight, wrap width and alignment, and kept on
// disk between runs beside the sprite rasters (a later start loads them instead of opening fonts).
// The fonts and the layout of texts in several scripts: TextSetter.h.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backend/sdl/TextSetter.h"
#include "platform/Ui.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace cp::sdl {

class RasterDiskCache;

struct TextTexture {
    SDL_Texture* texture = nullptr;       // made only when textures are wanted (see SetTexturesWanted)
    SDL_Surface* premultiplied = nullptr; // the same pixels, ARGB8888, colour multiplied by alpha
    int width = 0, height = 0;      // pixels
    uint64_t id = 0;                // never reused
};

// One text as it is to be drawn.
struct TextRequest {
    std::string text;
    int lineHeightPx = 0;
    bool bold = true;
    int wrapWidthPx = 0;
    TextAlign align = TextAlign::Center;
};

class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer, std::shared_ptr<RasterDiskCache> disk = nullptr);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // `lineHeightPx`: the font's line height in pixels; lines wrap at `wrapWidthPx` (0: never).
    // An empty texture when no font could be opened (reported once) or the text is empty.
    TextTexture Get(const TextRequest& request);
    // The texture of a text Get returned, made now if it was not wanted then; nullptr on failure.
    SDL_Texture* Texture(const TextTexture& text);
    // Whether Get makes renderer textures (drawing that only composes pictures needs none).
    void SetTexturesWanted(bool wanted) { texturesWanted_ = wanted; }

    // Renders the texts of `requests` that are not cached yet, for later Gets. Touches no
    // renderer, so it may run on another thread while the caller does something else, as long
    // as nothing else uses this cache meanwhile.
    void Prepare(const std::vector<TextRequest>& requests);
    bool AnyMissing(const std::vector<TextRequest>& requests) const; // not cached yet
    bool Has(const TextRequest& request) const; // cached (an empty request needs nothing)
    // While on, texts Prepare makes are kept like drawn ones, not only for the next frame (a
    // scene's texts made before they are shown).
    void SetKeepPrepared(bool keep) { keepPrepared_ = keep; }
    // Takes over the texts `early` prepared (see TextureCache::Adopt), for the next frame, or
    // `kept` like drawn ones (a scene's texts made before it is shown).
    void Adopt(TextCache& early, bool kept = false);

    // The letters of `text` that no font has (drawn as boxes or left out); -1 when no font opens.
    int MissingGlyphs(const std::string& text, bool bold);

    void EndFrame();
    std::size_t textureCount() const { return textures_.size(); }
    // The pixels of the texts kept, 4 bytes each (what they are as drawn).
    std::size_t bytes() const {
        std::size_t n = 0;
        for (const auto& [key, e] : textures_) n += static_cast<std::size_t>(e.tex.width) * e.tex.height * 4;
        return n;
    }
    // Texts this cache has rendered or loaded itself (not those it adopted).
    uint64_t made() const { return made_; }

private:
    using Key = std::tuple<std::string, int, bool, int, int>;
    using KeyView = std::tuple<std::string_view, int, bool, int, int>; // finds a Key, copying no text
    struct Entry {
        TextTexture tex;
        SDL_Surface* straight = nullptr; // kept for a texture made later
        uint64_t lastUsed = 0;
    };
    static KeyView KeyOf(const TextRequest& r);
    // The key of its pixels on disk: the text, how it is laid out, and the font file it is set in.
    uint64_t DiskKey(const TextRequest& r);
    Entry Made(const TextRequest& r); // rendered, with its premultiplied copy; no id yet
    static void Free(Entry& e);
    TextSetter setter_; // the fonts, opened once for this cache
    SDL_Renderer* renderer_;
    std::shared_ptr<RasterDiskCache> disk_;
    std::map<bool, std::string> diskFont_; // the font file and its size, as part of DiskKey
    bool texturesWanted_ = true;
    bool keepPrepared_ = false;
    std::map<bool, std::string> diskFallbacks_;                 // the fallback files, as part of DiskKey
    unsigned diskFallbacksSeen_ = 0;                             // TextSetter::FontFilesSeen() for them
    std::map<Key, Entry, std::less<>> textures_;
    std::map<Key, Entry, std::less<>> prepared_; // rendered by Prepare, not asked for yet
    uint64_t frame_ = 0;
    uint64_t nextId_ = 1;
    uint64_t made_ = 0;
};

} // namespace cp::sdl
