#pragma once
// The world points of a sprite renderer's visible pixels (alpha over a quarter), every second
// pixel each way, from the sprite's SVG rasterised by SDL_image at its own size as the game
// draws it. For the content tests that hold the scenes against their pictures.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Rendering.h"
#include "platform/SceneObject.h"

namespace cp::test {

class SpritePixels {
public:
    SpritePixels() = default;
    SpritePixels(const SpritePixels&) = delete;
    SpritePixels& operator=(const SpritePixels&) = delete;
    ~SpritePixels() {
        for (auto& [path, s] : surfaces_) SDL_FreeSurface(s);
    }

    // Valid until the next call.
    const std::vector<Vec3>& Of(const SpriteRenderer& r) {
        points_.clear();
        SDL_Surface* s = r.sprite().empty() ? nullptr : Surface(r.sprite());
        if (!s) return points_;
        const Vec2 size = r.size(), pivot = r.pivotOffset();
        const Transform& t = r.object().transform();
        const auto* px = static_cast<const Uint8*>(s->pixels);
        for (int y = 0; y < s->h; y += kStride)
            for (int x = 0; x < s->w; x += kStride) {
                if (px[y * s->pitch + x * 4 + 3] < 64) continue;
                float u = ((x + 0.5f) / s->w - 0.5f) * size.x, v = (0.5f - (y + 0.5f) / s->h) * size.y;
                if (r.flipX) u = -u;
                if (r.flipY) v = -v;
                const Vec3 w = t.TransformPoint({pivot.x + u, pivot.y + v, 0});
                points_.push_back({w.x, w.y, 0});
            }
        return points_;
    }

private:
    static constexpr int kStride = 2;

    SDL_Surface* Surface(const std::string& sprite) {
        auto found = surfaces_.find(sprite);
        if (found != surfaces_.end()) return found->second;
        const std::filesystem::path file = std::filesystem::path(CHILLY_SOURCE_CONTENT) / "sprites" / (sprite + ".svg");
        SDL_Surface* loaded = IMG_Load(file.c_str());
        SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (loaded) SDL_FreeSurface(loaded);
        EXPECT_NE(rgba, nullptr) << "cannot rasterise " << file;
        return surfaces_[sprite] = rgba;
    }

    std::map<std::string, SDL_Surface*> surfaces_;
    std::vector<Vec3> points_;
};

} // namespace cp::test
