#pragma once
// The composed pictures the renderer keeps between frames (SpriteComposer makes them), by what
// they show. A picture made in one frame and not drawn in the next is a moving item's and goes at
// once; others stay while they are drawn, are swept a while after they were last drawn, and all
// of them fit a memory budget, least recently drawn first out. What a gone picture leaves (its
// surface, its run list, its place in the map) is kept for the next one (SurfacePool).
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "backend/sdl/SurfacePool.h"

struct SDL_Surface;
struct SDL_Texture;

namespace cp::sdl {

// What a composed picture shows; equal keys give the same pixels.
struct PictureKey {
    uint64_t source;
    int32_t a, b, c, d, w, h, ox, oy; // pixel map, item size and texture offset, finely quantised
    uint32_t colour;
    bool sliced;
    bool premultiplied = false; // made for BlitOver
    bool snapped = false;       // a small turned item, its turn and size rounded: shared, never gone at once
    bool operator==(const PictureKey&) const = default;
};

struct Picture {
    SDL_Surface* surface = nullptr; // nullptr when nothing shows
    SDL_Texture* texture = nullptr; // when copied through the renderer
    int dx = 0, dy = 0;             // top-left pixel relative to the item's origin pixel
    uint64_t lastUsed = 0;
    std::size_t bytes = 0;
    std::vector<int> runs; // when blitted straight onto the target (premultiplied)
    bool scratch = false;  // the compositor's scratch, drawn at once and never kept
};

class PictureCache {
public:
    PictureCache();
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture of `key`, marked as drawn this frame; nullptr when there is none.
    Picture* Use(const PictureKey& key);
    bool Contains(const PictureKey& key) const { return pictures_.contains(key); }
    // Keeps `picture` (whose surface and texture it then owns) under `key`, drawn this frame.
    Picture& Add(const PictureKey& key, Picture picture);

    // Where new pictures get their surfaces and run lists, and gone ones leave theirs.
    SurfacePool& pool() { return pool_; }
    // An empty run list with the room a gone picture's had (for pictures whose surface is not
    // the pool's: a raster drawn as it is).
    std::vector<int> TakeRuns();

    // Pictures of small turned items (particles, mostly) all have surfaces of kSnappedRoom, so
    // that any one a gone picture leaves fits the next. A scene's first frame makes sure that
    // kSnappedPictures are kept for them; ReadyForSnapped makes one free when none is (the
    // least recently drawn of them goes, if it was not drawn this frame) and says whether there
    // is one.
    void ReserveSnapped();
    bool ReadyForSnapped();
    static constexpr std::size_t kSnappedRoom = 60 * 60 * 4;
    static constexpr std::size_t kSnappedPictures = 128;

    // Translucent small turned items drawn faded from their opaque picture this frame.
    void NoteFaded(const PictureKey& key) { fadedThisFrame_.push_back(key); }
    bool FadedLastFrame(const PictureKey& key) const;
    // Items drawn from the compositor's scratch, their picture not kept (no kept surface fitted
    // it): how many frames running up to the last one a picture was, and this frame's.
    int UnkeptFrames(const PictureKey& key) const;
    bool UnkeptThisFrame(const PictureKey& key) const;
    void NoteUnkept(const PictureKey& key, int frames) { unkeptThisFrame_.push_back({key, frames}); }

    // Frees what the frame's end frees (see above) and starts the next frame.
    void EndFrame();
    void Clear();
    std::size_t size() const { return pictures_.size(); }
    std::size_t bytes() const { return bytes_; }

    // Pictures not drawn for this many frames are freed at the next sweep.
    static constexpr uint64_t kKeepFrames = 120;
    static constexpr uint64_t kSweepEveryFrames = 60;
    static constexpr std::size_t kBudgetBytes = 64u << 20;
    // Run lists and places in the map kept of gone pictures for new ones.
    static constexpr std::size_t kSpareRuns = 64;
    static constexpr std::size_t kSpareNodes = 1024;

private:
    struct Hash {
        std::size_t operator()(const PictureKey& k) const;
    };
    using Map = std::unordered_map<PictureKey, Picture, Hash>;
    void Free(Picture& picture);
    void Erase(Map::iterator it);

    Map pictures_;
    SurfacePool pool_;
    std::vector<std::vector<int>> spareRuns_;
    std::vector<Map::node_type> spareNodes_;
    std::vector<PictureKey> madeThisFrame_, madeLastFrame_;
    std::vector<PictureKey> fadedThisFrame_, fadedLastFrame_;
    struct Unkept {
        PictureKey key;
        int frames;
    };
    std::vector<Unkept> unkeptThisFrame_, unkeptLastFrame_;
    std::vector<std::pair<uint64_t, PictureKey>> byAge_; // scratch of the budget sweep
    std::size_t bytes_ = 0;
    uint64_t frame_ = 0;
};

} // namespace cp::sdl
