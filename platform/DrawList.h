#pragma once
// What one frame shows, in draw order, for a back end to put on screen. World items are sorted
// by sorting order, then by depth (farther first), then by scene order; UI items follow, canvas
// by canvas in their sorting order, each in hierarchy order.
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"

namespace cp {

class Runtime;
struct SpriteInfo;

struct DrawItem {
    // Rect: a plain rectangle of `color` (a UI image with no sprite, such as a dimming veil).
    enum class Kind { Sprite, Text, Rect } kind = Kind::Sprite;
    std::string sprite;               // resource path (sprites)
    const SpriteInfo* info = nullptr; // nullptr when the sprite is missing
    // World (or canvas) transform of the unit rectangle centred on the origin: the rectangle's
    // corners are world.point({+-size.x/2, +-size.y/2, 0}).
    Mat4 world;
    Vec2 size;                // in world (or canvas) units
    bool sliced = false;      // nine-slice with the sprite's borders
    Color color;              // final colour: sprite colour times material tint
    bool flipX = false, flipY = false;
    Vec2 textureOffset{};     // scrolling textures; the texture repeats
    // Text items.
    std::string text;
    float fontSize = 0.5f;
    TextAlign align = TextAlign::Center;
    bool bold = true;
    // Sorting keys (kept for tests and debugging).
    int sortingOrder = 0;
    float depth = 0;
    long long order = 0;
};

struct DrawList {
    Color clearColor{0, 0, 0, 1};
    Viewport viewport;           // where the view lies in the window (pixels, bottom-left origin)
    Vec2 viewCenter{};           // camera position in world units
    float viewHeight = kViewHeight; // world units shown from bottom to top
    float aspect = kDefaultAspect;
    std::vector<DrawItem> world;  // in world units
    std::vector<DrawItem> ui;     // in canvas units (centre of the view is 0, 0)
};

DrawList BuildDrawList(Runtime& rt);
// The transform `o` is drawn with: its own, with a press's answer (a squash, a wiggle) put in
// front of it, in the drawing only.
Mat4 DrawnTransform(Runtime& rt, const SceneObject& o);
// Everything the running scene may show, as it would look if shown now: hidden objects,
// switched-off components and see-through colours too (opaque here), so that a back end can make
// all of a scene's pictures before they are needed.
DrawList BuildSceneDrawList(Runtime& rt);

} // namespace cp
