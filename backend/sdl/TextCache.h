#pragma once
// Text for one SDL renderer, rendered with SDL2_ttf (opened by the first text that is not on disk
// already, SdlLibraries.h) in white at the pixel size needed (colour
// is applied when drawing), cached by string, size, weight, wrap width and alignment, and kept on
// disk between runs beside the sprite rasters (a later start loads them instead of opening fonts).
//
// Every letter is set in Quicksand when it has it; the letters of other scripts in the Noto font
// of their script (Cyrillic, Arabic, Devanagari, Chinese: FallbackFaces), letter by letter. A
// text that needs them is laid out here: runs of one font and one direction, each shaped by
// HarfBuzz through SDL_ttf (Arabic joined and set right to left), lines broken at spaces and
// between Chinese signs, and the runs of a right-to-left text placed from the right.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/Ui.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace cp::sdl {

class RasterDiskCache;
struct TextLibrary;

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

    // The fonts tried, in order, for bold and regular text.
    static const std::vector<std::filesystem::path>& FontCandidates(bool bold);
    // The fonts for the scripts the first font lacks, tried in order after it, letter by letter.
    struct FallbackFace {
        const char* family; // file "FAMILY-Bold.ttf" or .otf, in the game's font folders or the system's
        const char* script; // ISO 15924, for HarfBuzz
        bool rightToLeft;
        float scale;        // its letters' size beside Quicksand's at the same line height
    };
    static const std::vector<FallbackFace>& FallbackFaces();
    // The file of a fallback face of that weight; empty when there is none.
    static std::filesystem::path FallbackFile(const FallbackFace& face, bool bold);

    // The letters of `text` that no font has (drawn as boxes or left out); -1 when no font opens.
    int MissingGlyphs(const std::string& text, bool bold);

    void EndFrame();
    std::size_t textureCount() const { return textures_.size(); }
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
    bool StartTtf(); // false when text cannot be rendered (said once)
    TTF_Font* Font(int lineHeightPx, bool bold);
    // Face 0 is Font's; face k the fallback k - 1 (nullptr when it cannot be opened).
    TTF_Font* FaceFont(int face, int lineHeightPx, bool bold);
    // Which face each letter is set in, and whether the text needs more than the first font or
    // runs right to left (then it is laid out by LaidOut rather than by SDL_ttf alone).
    struct Letter {
        uint32_t code;
        std::size_t at, length; // its bytes in the text
        int face;               // -1: no font has it
        bool rightToLeft;       // its resolved direction
    };
    bool Letters(const std::string& text, int lineHeightPx, bool bold, std::vector<Letter>& out, bool& rightToLeft);
    SDL_Surface* LaidOut(const TextRequest& r, const std::vector<Letter>& letters, bool rightToLeft);
    // The text in white, ARGB8888 with straight alpha; nullptr when it cannot be drawn.
    SDL_Surface* Render(const TextRequest& r);
    Entry Made(const TextRequest& r); // rendered, with its premultiplied copy; no id yet
    static void Free(Entry& e);
    SDL_Renderer* renderer_;
    std::shared_ptr<RasterDiskCache> disk_;
    std::map<bool, std::string> diskFont_; // the font file and its size, as part of DiskKey
    const TextLibrary* ttf_ = nullptr; // once started
    bool ttfTried_ = false;
    bool texturesWanted_ = true;
    bool keepPrepared_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<std::tuple<int, int, bool>, TTF_Font*> faceFonts_; // face, line height, bold
    std::map<bool, std::string> diskFallbacks_;                 // the fallback files, as part of DiskKey
    std::map<bool, std::filesystem::path> fontFile_;
    std::map<bool, float> heightPerPoint_; // line height in pixels per point of size
    std::map<Key, Entry, std::less<>> textures_;
    std::map<Key, Entry, std::less<>> prepared_; // rendered by Prepare, not asked for yet
    bool reportedNoFont_ = false;
    uint64_t frame_ = 0;
    uint64_t nextId_ = 1;
    uint64_t made_ = 0;
};

} // namespace cp::sdl
