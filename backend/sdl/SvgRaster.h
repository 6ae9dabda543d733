#pragma once
// An SVG's text set to a pixel size, and rasterised whole or in bands of rows at once. What
// TextureCache makes its SVG rasters with; the cache of rasters itself is TextureCache's.
#include <string>

struct SDL_Surface;

namespace cp::sdl {

// An SVG's text with its root element set to `w` x `h` pixels, stretched to fill them, or
// to the rows [fromRow, toRow) of those (a band that is rasterised on its own); empty when
// it has no root element to set.
std::string SvgAtSize(const std::string& svg, int w, int h, int fromRow = 0, int toRow = -1);
// The SVG body after the root's tag without the root's own circles, ellipses and rectangles
// that lie wholly outside the rows fromY..toY of the root's units (only plain ones: no
// transform, style, class or id; strokes counted in); everything else is kept as it is.
std::string WithoutShapesOutside(const std::string& body, double fromY, double toY);
// An SVG text rasterised at w x h by SDL_image (RGBA bytes); nullptr when it cannot be.
SDL_Surface* RasteriseSvg(const std::string& text, int w, int h);
// `svg` rasterised at w x h in bands of rows at once on the WorkerPool (RGBA bytes, as
// SDL_image gives them); nullptr when it is too small to be worth it or a band fails.
SDL_Surface* RasteriseInBands(const std::string& svg, int w, int h);
constexpr long long kBandFromPixels = 1 << 17;
constexpr int kMinBandRows = 32;

} // namespace cp::sdl
