#pragma once
// Draws one item on the CPU into a picture of exactly the pixels it covers on screen: its
// patches (SpriteGeometry) sampled from the sprite's raster with bilinear filtering (fixed point,
// on colour premultiplied by alpha, so that transparent texels lend no colour), turned,
// scaled, mirrored and tinted. The renderer then copies that picture 1:1, which is the fast path
// of SDL's software blitter (a tint or a stretch there goes through its slow per-pixel code, and
// its triangle rasteriser is slower still). Pure pixel arithmetic on ARGB8888 surfaces.
#include <cstdint>
#include <vector>

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include "backend/sdl/SpriteGeometry.h"

struct SDL_Surface;

namespace cp::sdl {

// An ARGB8888 surface whose pixels are not cleared first (they are about to be overwritten);
// SDL_FreeSurface frees it.
SDL_Surface* NewArgbSurface(int w, int h);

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
};

class SpriteComposer {
public:
    // `source`: premultiplied (see Premultiplied). The caller owns the returned surface; its
    // colours are multiplied by alpha when asked (what BlitOver takes), straight otherwise
    // (what SDL takes).
    ComposedPicture Compose(const SDL_Surface* source, const std::vector<Patch>& patches, PixelMap map, SDL_Color tint,
                            bool premultiplied);

    // The pixel box a composition would cover (for deciding whether it is worth making).
    static void Box(const std::vector<Patch>& patches, PixelMap map, int& x0, int& y0, int& x1, int& y1);

    // A premultiplied ARGB8888 copy of a straight-alpha ARGB8888 surface; the caller owns it.
    static SDL_Surface* Premultiplied(const SDL_Surface* straight);

    // The runs of a premultiplied picture, row by row: for each row its number of runs, then
    // start, length and kind (opaque or translucent) of each; transparent pixels are in none.
    static void Runs(const SDL_Surface* picture, std::vector<int>& runs);
    // Draws a premultiplied picture over an ARGB8888 surface at (x, y), inside `clip`: transparent
    // runs skipped, opaque ones copied, translucent ones blended; the whole picture faded by
    // fade/255 first when `fade` is below 255.
    static void BlitOver(const SDL_Surface* picture, const std::vector<int>& runs, SDL_Surface* target, int x, int y, const SDL_Rect& clip,
                         Uint8 fade = 255);

    // Blends `colour` (straight alpha) over the pixels of `rect` inside `clip` of an ARGB8888 surface.
    static void FillOver(SDL_Surface* target, SDL_Rect rect, const SDL_Rect& clip, SDL_Color colour);

private:
    std::vector<Uint32> pixels_; // scratch picture, reused
    std::vector<int> ix_, iy_;
    std::vector<float> fx_, fy_;
    std::vector<int> rowFirst_, rowLast_; // each row's first and last shown pixel (-1: none)
};

} // namespace cp::sdl
