#pragma once
// Draws one item on the CPU into a picture of exactly the pixels it covers on screen: its
// patches (SpriteGeometry) sampled from the sprite's raster with bilinear filtering (fixed point,
// on colour premultiplied by alpha, so that transparent texels lend no colour), turned,
// scaled, mirrored and tinted. The renderer then copies that picture 1:1, which is the fast path
// of SDL's software blitter (a tint or a stretch there goes through its slow per-pixel code, and
// its triangle rasteriser is slower still). The pixel arithmetic itself is in PixelKernels.
#include <cstdint>
#include <vector>

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include "backend/sdl/SpriteGeometry.h"

struct SDL_Surface;

namespace cp::sdl {

// Local units (x right, y up) to target pixels (x right, y down) relative to the item's origin
// pixel: px = a*x + b*y, py = c*x + d*y. Flips are folded in.
struct PixelMap {
    float a = 1, b = 0, c = 0, d = -1;
    // No turn or skew: each patch becomes a rectangle of whole pixels.
    bool upright() const;
};

struct ComposedPicture {
    SDL_Surface* surface = nullptr; // ARGB8888; nullptr when nothing shows
    int dx = 0, dy = 0;             // its top-left pixel relative to the item's origin pixel
    bool opaque = false;            // every pixel has alpha 255
    bool scratch = false;           // the composer's own scratch: valid until its next Compose
    std::vector<int> runs;          // from the pool with the surface: empty, with room
};

class SurfacePool;

// Where a composed picture goes.
enum class PictureOut {
    NewSurface,     // a surface of its own (the caller owns it): the pool's when one is given
    KeptOrScratch,  // a surface the pool keeps, or else the composer's scratch (nothing is made)
};

class SpriteComposer {
public:
    // `source`: premultiplied (see Premultiplied). The caller owns the returned surface; its
    // colours are multiplied by alpha when asked (what BlitOver takes), straight otherwise
    // (what SDL takes).
    // The picture's surface comes from `pool` when one is given (one with `roomAtLeast` bytes).
    ComposedPicture Compose(const SDL_Surface* source, const std::vector<Patch>& patches, PixelMap map, SDL_Color tint,
                            bool premultiplied, SurfacePool* pool = nullptr, PictureOut out = PictureOut::NewSurface,
                            std::size_t roomAtLeast = 0);

    SpriteComposer() = default;
    ~SpriteComposer();
    SpriteComposer(const SpriteComposer&) = delete;
    SpriteComposer& operator=(const SpriteComposer&) = delete;

    // Room made beforehand (as a scene starts) for compositions up to `side` pixels a side and
    // `pixels` pixels. Past that the scratch picture grows as it is needed, by half again at
    // least (an item growing in a tween does not make it grow at every step).
    void Reserve(int side, std::size_t pixels);

    // The pixel box a composition would cover (for deciding whether it is worth making).
    static void Box(const std::vector<Patch>& patches, PixelMap map, int& x0, int& y0, int& x1, int& y1);

private:
    // The box of the scratch picture's shown pixels, and whether all of them are opaque.
    struct Trimmed {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1; // inclusive
        bool opaque = false;
    };
    // Finds it for the scratch picture of w x h pixels; false when nothing shows.
    bool Trim(int w, int h, Trimmed& t);
    // The trimmed scratch picture, copied into a surface of its own (from `pool` when given), or
    // shown where it was composed.
    ComposedPicture Output(const Trimmed& t, int w, int bx0, int by0, SurfacePool* pool, PictureOut to, std::size_t roomAtLeast);

    std::vector<Uint32> pixels_; // scratch picture, reused
    std::vector<int> ix_, iy_;
    std::vector<float> fx_, fy_;
    std::vector<int> rowFirst_, rowLast_; // each row's first and last shown pixel (-1: none)
    SDL_Surface* scratchView_ = nullptr;  // a surface over the trimmed scratch picture (its pixels not its own)
};

} // namespace cp::sdl
