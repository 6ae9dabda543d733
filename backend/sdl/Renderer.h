#pragma once
// Draws what one frame shows (the runtime's draw list) with an SDL renderer: black bars around
// the letterboxed view, the view's background, world items, then UI items.
#include <memory>

#include "backend/sdl/SpriteGeometry.h"
#include "backend/sdl/TextCache.h"
#include "backend/sdl/TextureCache.h"
#include "platform/DrawList.h"

struct SDL_Renderer;

namespace cp {
class Runtime;
}

namespace cp::sdl {

struct RenderStats {
    int sprites = 0, texts = 0, skipped = 0, triangles = 0;
};

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws into the renderer's current target; does not present.
    void Draw(const DrawList& list);
    void Draw(Runtime& rt);
    const RenderStats& stats() const { return stats_; }
    TextureCache& textures() { return textures_; }
    TextCache& texts() { return texts_; }
    SDL_Renderer* sdl() const { return renderer_; }

private:
    void DrawSprite(const DrawItem& item, const ViewMapping& view);
    void DrawText(const DrawItem& item, const ViewMapping& view);
    void Submit(SDL_Texture* texture);

    SDL_Renderer* renderer_;
    TextureCache textures_;
    TextCache texts_;
    Triangles batch_;
    RenderStats stats_;
};

} // namespace cp::sdl
