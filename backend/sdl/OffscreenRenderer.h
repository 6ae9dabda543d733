#pragma once
// Draws frames into memory with SDL's software renderer on a plain surface: no window and no
// video driver, so headless walkthroughs, tests and benchmarks can take screenshots anywhere.
#include <filesystem>
#include <memory>
#include <string>

#include <SDL_pixels.h>

#include "platform/DrawList.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace cp {
class Runtime;
}

namespace cp::sdl {

class Renderer;
enum class DrawPath : int;

class OffscreenRenderer {
public:
    OffscreenRenderer();
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    // Draws the runtime's current frame at its screen size (what a window of that size shows).
    bool Render(Runtime& rt, std::string& error);
    bool Render(const DrawList& list, int width, int height, std::string& error);
    // Render, then write the picture as a PNG.
    bool SaveScreenshot(Runtime& rt, const std::filesystem::path& png, std::string& error);
    bool SavePng(const std::filesystem::path& png, std::string& error) const;

    // A pixel of the last frame; (0, 0) is the top-left corner, as in the PNG.
    SDL_Color Pixel(int x, int y) const;
    int width() const;
    int height() const;
    Renderer* renderer() { return renderer_.get(); }
    // How items are drawn (tests compare the ways); kept when the frame size changes.
    void SetDrawPath(DrawPath path);
    // Keeps rasterised sprites in `dir` between runs (none by default); takes effect at the next
    // frame size change or at once when no frame was drawn yet.
    void SetRasterCacheDir(const std::filesystem::path& dir);

private:
    bool Resize(int width, int height, std::string& error);
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    DrawPath path_{}; // Automatic
    std::filesystem::path rasterCacheDir_;
    DrawListBuilder lists_; // kept from frame to frame
};

} // namespace cp::sdl
