#pragma once
// Turns one sprite item of the draw list into textured triangles in SDL pixels: any affine
// transform (rotation, non-uniform scale), flips, colour, nine-slice and a repeating texture
// offset. Pure arithmetic, so that it can be checked without a renderer.
#include <vector>

#include <SDL_render.h>

#include "backend/sdl/ViewMapping.h"
#include "platform/DrawList.h"

namespace cp::sdl {

struct Triangles {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    void clear() { vertices.clear(); indices.clear(); }
};

// A rectangle of the item's local space (units) and the part of the texture it shows
// (u right, v down, 0 to 1).
struct Patch {
    float x0, y0, x1, y1; // local units, y up
    float u0, v0, u1, v1;
};

// The patches of `item`: one for a simple sprite, nine for a sliced one (corners keep their size
// in local units; borders shrink in proportion when the item is smaller than they are), up to
// four when a texture offset makes the texture wrap. `spriteWorldSize` is the sprite's own
// size in world units; borders are in world units (left, top, right, bottom).
std::vector<Patch> SpritePatches(const DrawItem& item, Vec2 spriteWorldSize, const float borders[4]);
void SpritePatches(const DrawItem& item, Vec2 spriteWorldSize, const float borders[4], std::vector<Patch>& out); // replaces out

// Appends the patches, transformed by the item's matrix and flips into target pixels.
void AppendPatches(const DrawItem& item, const std::vector<Patch>& patches, const ViewMapping& view, Triangles& out);

// Cuts the triangles to `clip` (target pixels): the parts inside keep their texture coordinates
// and colours, the parts outside are dropped, and so are triangles with a non-finite corner. No
// coordinate of what remains lies outside `clip`, however large the item was.
void ClipTriangles(Triangles& triangles, const SDL_FRect& clip);

// Splits triangles until no edge is longer than `maxEdge` pixels (SDL's software renderer
// overflows its fixed-point sums on large textured triangles).
void SplitLargeTriangles(Triangles& triangles, float maxEdge);

// The item's local point in target pixels (flips mirror the local space).
Vec2 ItemPointToTarget(const DrawItem& item, Vec2 local, const ViewMapping& view);

// How many target pixels one local unit of the item covers along its x and y axes.
Vec2 ItemPixelScale(const DrawItem& item, const ViewMapping& view);

SDL_Color ToSdlColor(Color c);

} // namespace cp::sdl
