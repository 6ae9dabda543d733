/*
 * Geometry is worked out in two stages. A sprite is first cut into patches in its own local space,
 * and AppendPatches then sends their corners through ItemPointToTarget and adds indexed triangles
 * in target pixels. ClipTriangles and SplitLargeTriangles work on such a list afterwards and
 * rewrite it in place, giving each triangle they put out its own vertices. Nothing is remembered
 * between calls: results depend on the arguments alone.
 */
#include "backend/sdl/SpriteGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cp::sdl {
namespace {

// The fractional part in [0, 1).
float Wrap01(float v) {
    float f = v - std::floor(v);
    // A tiny negative v such as -1e-9 gives f = 1.0 after float rounding, which would break the
    // half-open range, so it becomes 0.
    return f >= 1.0f ? 0.0f : f;
}

// Splits [0, 1] of the item (in one axis) into the pieces that show [off, 1] and [0, off] of a
// repeating texture: the first `1 - off` of the item shows the texture from `off` to its end.
struct Span { float a, b, ta, tb; };
// Returns how many spans were filled. Offset 0.25 gives item 0 to 0.75 showing texture 0.25 to 1,
// then item 0.75 to 1 showing 0 to 0.25; offset -0.75 wraps to the same result.
int OffsetSpans(float offset, Span out[2]) {
    const float f = Wrap01(offset);
    // A whole-number offset shows the texture unbroken; splitting here would add a second span of
    // zero width.
    if (f == 0.0f) {
        out[0] = {0, 1, 0, 1};
        return 1;
    }
    out[0] = {0, 1 - f, f, 1};
    out[1] = {1 - f, 1, 0, f};
    return 2;
}

SDL_Vertex Between(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    // Rounds instead of truncating: from 10 to 0 at t = 0.25 is 7.5, stored as 8. With t between 0
    // and 1 the result stays between the two bytes, so the cast cannot wrap.
    auto mixByte = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (float(y) - float(x)) * t)); };
    return {{mix(a.position.x, b.position.x), mix(a.position.y, b.position.y)},
            {mixByte(a.color.r, b.color.r), mixByte(a.color.g, b.color.g), mixByte(a.color.b, b.color.b), mixByte(a.color.a, b.color.a)},
            {mix(a.tex_coord.x, b.tex_coord.x), mix(a.tex_coord.y, b.tex_coord.y)}};
}

// One Sutherland-Hodgman step: the part of the polygon on the inner side of one edge of the clip.
// `side` is the signed distance to the edge, positive inside.
template <class Side> int ClipPolygon(const SDL_Vertex* in, int n, SDL_Vertex* out, Side side) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const SDL_Vertex& a = in[i];
        // The modulo closes the polygon by joining the last corner to the first. With n = 0 the
        // loop does not run, so there is no division by zero.
        const SDL_Vertex& b = in[(i + 1) % n];
        const float da = side(a), db = side(b);
        // A corner exactly on the edge counts as inside and is kept.
        if (da >= 0) out[m++] = a;
        // The two distances lie on different sides here, so da - db is not zero. With da = 3 and
        // db = -1 the cut is at t = 0.75 on the way from a to b.
        if ((da >= 0) != (db >= 0)) out[m++] = Between(a, b, da / (da - db));
    }
    return m;
}

bool Finite(const SDL_Vertex& v) { return std::isfinite(v.position.x) && std::isfinite(v.position.y); }

} // namespace

void ClipTriangles(Triangles& t, const SDL_FRect& clip) {
    const float x0 = clip.x, y0 = clip.y, x1 = clip.x + clip.w, y1 = clip.y + clip.h;
    auto inside = [&](const SDL_Vertex& v) {
        return v.position.x >= x0 && v.position.x <= x1 && v.position.y >= y0 && v.position.y <= y1;
    };
    Triangles out;
    out.vertices.reserve(t.vertices.size());
    out.indices.reserve(t.indices.size());
    // An incomplete group of indices at the end is ignored. Every index must be valid for the
    // vertex list, as nothing checks it here.
    for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
        const SDL_Vertex tri[3] = {t.vertices[std::size_t(t.indices[i])], t.vertices[std::size_t(t.indices[i + 1])],
                                   t.vertices[std::size_t(t.indices[i + 2])]};
        if (!Finite(tri[0]) || !Finite(tri[1]) || !Finite(tri[2])) continue;
        // A triangle has at most 3 + 4 corners once cut by the four edges.
        SDL_Vertex a[8], b[8];
        int n = 3;
        std::copy(tri, tri + 3, a);
        // A triangle wholly inside skips the four cuts and keeps its three corners as they are.
        if (!(inside(a[0]) && inside(a[1]) && inside(a[2]))) {
            // Each cut reads one buffer and writes the other. Four cuts are an even number, so the
            // result ends in `a`, where the code below expects it; adding or removing one would
            // change that.
            n = ClipPolygon(a, n, b, [&](const SDL_Vertex& v) { return v.position.x - x0; });
            n = ClipPolygon(b, n, a, [&](const SDL_Vertex& v) { return x1 - v.position.x; });
            n = ClipPolygon(a, n, b, [&](const SDL_Vertex& v) { return v.position.y - y0; });
            n = ClipPolygon(b, n, a, [&](const SDL_Vertex& v) { return y1 - v.position.y; });
        }
        if (n < 3) continue;
        const int base = static_cast<int>(out.vertices.size());
        for (int k = 0; k < n; ++k) {
            // Rounding in the cut may land a hair outside.
            a[k].position.x = std::clamp(a[k].position.x, x0, x1);
            a[k].position.y = std::clamp(a[k].position.y, y0, y1);
            out.vertices.push_back(a[k]);
        }
        // The cut polygon is convex, so a fan from corner 0 covers it: five corners give 0-1-2,
        // 0-2-3 and 0-3-4.
        for (int k = 1; k + 1 < n; ++k)
            for (int v : {0, k, k + 1}) out.indices.push_back(base + v);
    }
    std::swap(t, out);
}

void SplitLargeTriangles(Triangles& t, float maxEdge) {
    auto length2 = [](const SDL_Vertex& a, const SDL_Vertex& b) {
        const float dx = a.position.x - b.position.x, dy = a.position.y - b.position.y;
        return dx * dx + dy * dy;
    };
    // Lengths are compared squared, which saves a square root per edge. maxEdge has to be above
    // zero, since halving cannot bring an edge below a limit of nothing.
    const float limit = maxEdge * maxEdge;
    std::vector<std::array<SDL_Vertex, 3>> todo;
    for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3)
        todo.push_back({t.vertices[std::size_t(t.indices[i])], t.vertices[std::size_t(t.indices[i + 1])],
                        t.vertices[std::size_t(t.indices[i + 2])]});
    t.clear();
    while (!todo.empty()) {
        const auto tri = todo.back();
        todo.pop_back();
        const float e[3] = {length2(tri[0], tri[1]), length2(tri[1], tri[2]), length2(tri[2], tri[0])};
        // Edge k runs from corner k to corner k + 1, wrapping round; on a tie the lower number
        // wins.
        const int longest = e[0] >= e[1] && e[0] >= e[2] ? 0 : e[1] >= e[2] ? 1 : 2;
        // An infinite corner stays infinite however often its edge is halved, so such a triangle
        // is passed on unsplit to let the loop end.
        if (e[longest] <= limit || !std::isfinite(e[longest])) {
            const int base = static_cast<int>(t.vertices.size());
            for (int k = 0; k < 3; ++k) {
                t.vertices.push_back(tri[k]);
                t.indices.push_back(base + k);
            }
            continue;
        }
        const SDL_Vertex& a = tri[longest];
        const SDL_Vertex& b = tri[(longest + 1) % 3];
        const SDL_Vertex& c = tri[(longest + 2) % 3];
        // Halving the longest edge gives two triangles that share the line from m to c and keep
        // the winding of the old one. An edge of 300 with a limit of 100 becomes 150, then 75.
        const SDL_Vertex m = Between(a, b, 0.5f);
        todo.push_back({a, m, c});
        todo.push_back({m, b, c});
    }
}

std::vector<Patch> SpritePatches(const DrawItem& item, Vec2 spriteWorldSize, const float borders[4]) {
    std::vector<Patch> patches;
    SpritePatches(item, spriteWorldSize, borders, patches);
    return patches;
}

void SpritePatches(const DrawItem& item, Vec2 spriteWorldSize, const float borders[4], std::vector<Patch>& patches) {
    const float w = item.size.x, h = item.size.y;
    // The local origin is the centre of the item, so its rectangle runs from minus half to plus
    // half the size.
    const float x0 = -w / 2, y0 = -h / 2;
    patches.clear();

    // The sprite size is a divisor below, so it must be above zero. Without a border the item
    // takes the plain path.
    const bool sliced = item.sliced && spriteWorldSize.x > 0 && spriteWorldSize.y > 0 &&
                        (borders[0] > 0 || borders[1] > 0 || borders[2] > 0 || borders[3] > 0);
    if (sliced) {
        // For example, borders of 20 and 40 on an item 30 wide are scaled by 0.5 to 10 and 20,
        // which leaves the middle no width.
        float l = borders[0], t = borders[1], r = borders[2], b = borders[3];
        // Borders wider than the item shrink together so that the corners still meet.
        if (l + r > std::fabs(w) && l + r > 0) { const float k = std::fabs(w) / (l + r); l *= k; r *= k; }
        if (t + b > std::fabs(h) && t + b > 0) { const float k = std::fabs(h) / (t + b); t *= k; b *= k; }
        const float xs[4] = {x0, x0 + l, x0 + w - r, x0 + w};
        const float ys[4] = {y0, y0 + b, y0 + h - t, y0 + h};
        // Texture cuts use the borders before shrinking, so a squeezed corner still shows its
        // whole part of the picture. A sprite 2 units wide with borders of 0.5 is cut at 0.25 and
        // 0.75.
        const float us[4] = {0, borders[0] / spriteWorldSize.x, 1 - borders[2] / spriteWorldSize.x, 1};
        // v runs downwards in the texture while y runs up.
        const float vs[4] = {1, 1 - borders[3] / spriteWorldSize.y, borders[1] / spriteWorldSize.y, 0};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // A missing border or a middle with no room left yields no patch, so there can be
                // fewer than nine.
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                patches.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]});
            }
        // The texture offset has no effect on a sliced item.
        return;
    }

    Span sx[2], sy[2];
    const int nx = OffsetSpans(item.textureOffset.x, sx);
    const int ny = OffsetSpans(item.textureOffset.y, sy);
    // With a y offset of 0.25, the lower three quarters of the item get v from 0.75 to 0 and the
    // top quarter gets v from 1 to 0.75.
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // sy spans are in "up" texture space; the texture's v runs down.
            patches.push_back({x0 + sx[i].a * w, y0 + sy[j].a * h, x0 + sx[i].b * w, y0 + sy[j].b * h,
                               sx[i].ta, 1 - sy[j].ta, sx[i].tb, 1 - sy[j].tb});
        }
}

Vec2 ItemPointToTarget(const DrawItem& item, Vec2 local, const ViewMapping& view) {
    // Flipping before the matrix mirrors about the item's own centre, whatever its rotation or
    // place in the world.
    if (item.flipX) local.x = -local.x;
    if (item.flipY) local.y = -local.y;
    const Vec3 world = item.world.point({local.x, local.y, 0});
    return view.ToTarget({world.x, world.y});
}

Vec2 ItemPixelScale(const DrawItem& item, const ViewMapping& view) {
    // The length of each transformed axis is what counts, so rotation does not change the scale:
    // an axis that lands on (3, 4) covers five times pixelsPerUnit.
    const Vec3 ax = item.world.vector({1, 0, 0}), ay = item.world.vector({0, 1, 0});
    return {std::hypot(ax.x, ax.y) * view.pixelsPerUnit, std::hypot(ay.x, ay.y) * view.pixelsPerUnit};
}

SDL_Color ToSdlColor(Color c) {
    // Clamping first keeps the cast in range: 1.7 gives 255, and 0.5 gives 127.5, rounded to 128.
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void AppendPatches(const DrawItem& item, const std::vector<Patch>& patches, const ViewMapping& view, Triangles& out) {
    const SDL_Color colour = ToSdlColor(item.color);
    for (const Patch& p : patches) {
        // Indices count from the vertices already in `out`, so several items can be appended to
        // one list.
        const int base = static_cast<int>(out.vertices.size());
        const Vec2 corners[4] = {{p.x0, p.y0}, {p.x1, p.y0}, {p.x1, p.y1}, {p.x0, p.y1}};
        const float us[4] = {p.u0, p.u1, p.u1, p.u0};
        // v0 belongs to the edge at y0 and v1 to the one at y1, in the same corner order as the
        // positions.
        const float vs[4] = {p.v0, p.v0, p.v1, p.v1};
        for (int k = 0; k < 4; ++k) {
            const Vec2 px = ItemPointToTarget(item, corners[k], view);
            out.vertices.push_back({{px.x, px.y}, colour, {us[k], vs[k]}});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) out.indices.push_back(base + k);
    }
}

} // namespace cp::sdl
