/*
 * Draws into a 32-bit surface in memory and hands the result back as single pixels or a PNG. The
 * surface, SDL's software renderer on it and the Renderer on both form a chain, built in that
 * order and torn down in reverse. Each Render goes through Resize, which keeps the chain while the
 * size stays the same; the draw path and cache folder are stored beside it so that they survive a
 * rebuild.
 */
#include "backend/sdl/OffscreenRenderer.h"

#include <SDL.h>

#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SdlLibraries.h"
#include "platform/Runtime.h"

namespace cp::sdl {

OffscreenRenderer::OffscreenRenderer() = default;

// The Renderer goes first by hand, because members are destroyed only after this body, when the
// SDL objects it was given would already be gone.
OffscreenRenderer::~OffscreenRenderer() {
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// A size of zero or less leaves the earlier frame in place, whereas a failed creation leaves no
// frame at all: width() and height() are then 0.
bool OffscreenRenderer::Resize(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "off-screen frame of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    if (surface_ && surface_->w == width && surface_->h == height) return true;
    // The caches belong to the SDL renderer, so everything is made anew for a new size.
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
    // Cleared so that the check below also catches a surface that could not be made, instead of
    // seeing the destroyed renderer's pointer.
    sdlRenderer_ = nullptr;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdlRenderer_) {
        error = std::string("off-screen renderer: ") + SDL_GetError();
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, surface_,
                                           rasterCacheDir_.empty() ? nullptr : std::make_shared<RasterDiskCache>(rasterCacheDir_));
    renderer_->SetDrawPath(path_);
    return true;
}

void OffscreenRenderer::SetDrawPath(DrawPath path) {
    path_ = path;
    if (renderer_) renderer_->SetDrawPath(path);
}

// Rebuilds at once only while no textures exist, so nothing already cached is thrown away;
// otherwise the folder waits for the next Resize that builds anew.
void OffscreenRenderer::SetRasterCacheDir(const std::filesystem::path& dir) {
    rasterCacheDir_ = dir;
    if (renderer_ && renderer_->textures().textureCount() == 0) {
        renderer_ = std::make_unique<Renderer>(sdlRenderer_, surface_, dir.empty() ? nullptr : std::make_shared<RasterDiskCache>(dir));
        renderer_->SetDrawPath(path_);
    }
}

bool OffscreenRenderer::Render(const DrawList& list, int width, int height, std::string& error) {
    if (!Resize(width, height, error)) return false;
    renderer_->Draw(list);
    // SDL may queue drawing commands; flushing puts them into the surface before Pixel or SavePng
    // reads it.
    SDL_RenderFlush(sdlRenderer_);
    return true;
}

bool OffscreenRenderer::Render(Runtime& rt, std::string& error) {
    return Render(lists_.Build(rt), rt.screenWidth(), rt.screenHeight(), error);
}

bool OffscreenRenderer::SavePng(const std::filesystem::path& png, std::string& error) const {
    if (!surface_) {
        error = "no frame has been drawn";
        return false;
    }
    return SavePngFile(surface_, png, error);
}

bool OffscreenRenderer::SaveScreenshot(Runtime& rt, const std::filesystem::path& png, std::string& error) {
    return Render(rt, error) && SavePng(png, error);
}

// Gives transparent black outside the frame or before one exists. The row is found in bytes, since
// `pitch` is a byte count that may include padding, and only then indexed as 32-bit pixels.
SDL_Color OffscreenRenderer::Pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    SDL_Color c;
    SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

int OffscreenRenderer::width() const { return surface_ ? surface_->w : 0; }
int OffscreenRenderer::height() const { return surface_ ? surface_->h : 0; }

} // namespace cp::sdl
