#include "backend/sdl/SpriteGeometry.h"

#include <algorithm>
#include <cmath>

namespace cp::sdl {
namespace {

// The fractional part in [0, 1).
float Wrap01(float v) {
    float f = v - std::floor(v);
    return f >= 1.0f ? 0.0f : f;
}

// Splits [0, 1] of the item (in one axis) into the pieces that show [off, 1] and [0, off] of a
// repeating texture: the first `1 - off` of the item shows the texture from `off` to its end.
struct Span { float a, b, ta, tb; };
int OffsetSpans(float offset, Span out[2]) {
    const float f = Wrap01(offset);
    if (f == 0.0f) {
        out[0] = {0, 1, 0, 1};
        return 1;
    }
    out[0] = {0, 1 - f, f, 1};
    out[1] = {1 - f, 1, 0, f};
    return 2;
}

} // namespace

std::vector<Patch> SpritePatches(const DrawItem& item, Vec2 spriteWorldSize, const float borders[4]) {
    std::vector<Patch> patches;
    SpritePatches(item, spriteWorldSize, borders, patches);
    return patches;
}

void SpritePatches(const DrawItem& item, Vec2 spriteWorldSize, const float borders[4], std::vector<Patch>& patches) {
    const float w = item.size.x, h = item.size.y;
    const float x0 = -w / 2, y0 = -h / 2;
    patches.clear();

    const bool sliced = item.sliced && spriteWorldSize.x > 0 && spriteWorldSize.y > 0 &&
                        (borders[0] > 0 || borders[1] > 0 || borders[2] > 0 || borders[3] > 0);
    if (sliced) {
        float l = borders[0], t = borders[1], r = borders[2], b = borders[3];
        // Borders wider than the item shrink together so that the corners still meet.
        if (l + r > std::fabs(w) && l + r > 0) { const float k = std::fabs(w) / (l + r); l *= k; r *= k; }
        if (t + b > std::fabs(h) && t + b > 0) { const float k = std::fabs(h) / (t + b); t *= k; b *= k; }
        const float xs[4] = {x0, x0 + l, x0 + w - r, x0 + w};
        const float ys[4] = {y0, y0 + b, y0 + h - t, y0 + h};
        const float us[4] = {0, borders[0] / spriteWorldSize.x, 1 - borders[2] / spriteWorldSize.x, 1};
        // v runs downwards in the texture while y runs up.
        const float vs[4] = {1, 1 - borders[3] / spriteWorldSize.y, borders[1] / spriteWorldSize.y, 0};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                patches.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]});
            }
        return;
    }

    Span sx[2], sy[2];
    const int nx = OffsetSpans(item.textureOffset.x, sx);
    const int ny = OffsetSpans(item.textureOffset.y, sy);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // sy spans are in "up" texture space; the texture's v runs down.
            patches.push_back({x0 + sx[i].a * w, y0 + sy[j].a * h, x0 + sx[i].b * w, y0 + sy[j].b * h,
                               sx[i].ta, 1 - sy[j].ta, sx[i].tb, 1 - sy[j].tb});
        }
}

Vec2 ItemPointToTarget(const DrawItem& item, Vec2 local, const ViewMapping& view) {
    if (item.flipX) local.x = -local.x;
    if (item.flipY) local.y = -local.y;
    const Vec3 world = item.world.point({local.x, local.y, 0});
    return view.ToTarget({world.x, world.y});
}

Vec2 ItemPixelScale(const DrawItem& item, const ViewMapping& view) {
    const Vec3 ax = item.world.vector({1, 0, 0}), ay = item.world.vector({0, 1, 0});
    return {std::hypot(ax.x, ax.y) * view.pixelsPerUnit, std::hypot(ay.x, ay.y) * view.pixelsPerUnit};
}

SDL_Color ToSdlColor(Color c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void AppendPatches(const DrawItem& item, const std::vector<Patch>& patches, const ViewMapping& view, Triangles& out) {
    const SDL_Color colour = ToSdlColor(item.color);
    for (const Patch& p : patches) {
        const int base = static_cast<int>(out.vertices.size());
        const Vec2 corners[4] = {{p.x0, p.y0}, {p.x1, p.y0}, {p.x1, p.y1}, {p.x0, p.y1}};
        const float us[4] = {p.u0, p.u1, p.u1, p.u0};
        const float vs[4] = {p.v0, p.v0, p.v1, p.v1};
        for (int k = 0; k < 4; ++k) {
            const Vec2 px = ItemPointToTarget(item, corners[k], view);
            out.vertices.push_back({{px.x, px.y}, colour, {us[k], vs[k]}});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) out.indices.push_back(base + k);
    }
}

} // namespace cp::sdl
