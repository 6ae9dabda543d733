#pragma once
// What one frame shows, in draw order, for a back end to put on screen. World items are sorted
// by sorting order, then by depth (farther first), then by scene order; UI items follow, canvas
// by canvas in their sorting order, each in hierarchy order.
#include <memory>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/Math.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"

namespace cp {

class Runtime;
class SceneObject;
class Canvas;
class ParticleSystem;
class SpriteRenderer;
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
    // In a list of everything a scene may show: whether the item shows in a frame drawn now
    // (a back end makes those pictures first).
    bool shown = true;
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

// What the frame shows.
DrawList BuildDrawList(Runtime& rt);
// Looks up the sprite of every drawable as drawing would, without drawing: a back end that draws
// nothing (the headless runner) still reports each missing or damaged sprite, once.
void LookUpSprites(Runtime& rt);
// The transform `o` is drawn with: its own, with a press's answer (a squash, a wiggle) put in
// front of it, in the drawing only.
Mat4 DrawnTransform(Runtime& rt, const SceneObject& o);
// Everything the running scene may show, as it would look if shown now: hidden objects,
// switched-off components and see-through colours too (opaque here), so that a back end can make
// all of a scene's pictures before they are needed. Besides, hidden: each particle effect from
// its largest particle down to its smallest, and a sprite scaled to nothing (to pop in later) at
// the sizes of its growth.
DrawList BuildSceneDrawList(Runtime& rt);
// The same for a scene built aside (SceneChange): its roots, not the running scene's.
DrawList BuildSceneDrawList(Runtime& rt, const std::vector<std::shared_ptr<SceneObject>>& roots);

// The same lists built into buffers kept from frame to frame (items, their strings, the sorting
// scratch), so that a frame that shows what the one before showed allocates nothing. A back end
// keeps one and draws the list it returns, which is good until the next Build.
class DrawListBuilder {
public:
    const DrawList& Build(Runtime& rt) { return Build(rt, false); }
    const DrawList& BuildScene(Runtime& rt) { return Build(rt, true); }
    const DrawList& BuildScene(Runtime& rt, const std::vector<std::shared_ptr<SceneObject>>& roots) { return Build(rt, true, &roots); }
    const DrawList& list() const { return list_; }

private:
    const DrawList& Build(Runtime& rt, bool everything, const std::vector<std::shared_ptr<SceneObject>>* aside = nullptr);
    DrawItem& Add(std::vector<DrawItem>& items);
    void AddUi(Runtime& rt, SceneObject& o, std::vector<DrawItem>& out, long long& order, bool everything, bool shown);
    // Background, viewport and camera (the camera of the objects built aside, when given).
    void SetView(Runtime& rt, const std::vector<std::shared_ptr<SceneObject>>* aside);
    void AddSprite(Runtime& rt, SceneObject& o, SpriteRenderer& r, long long& order, bool everything);
    void AddPoppingIn(SceneObject& o, long long& order);
    // Its live particles, and in a list of everything one at its largest first; returns how many
    // more the effect may show at once.
    std::size_t AddParticles(Runtime& rt, SceneObject& o, ParticleSystem& ps, long long& order, bool everything);
    // The ads SDK's overlay, over everything; none over a scene built aside.
    void AddAdverts(Runtime& rt, long long& uiOrder, bool aside);
    // A list of everything: opaque, and room made for as many items as the scene's frames draw.
    void MakeRoomForScene(std::size_t moreParticles);

    DrawList list_;
    std::vector<DrawItem> spare_; // items of earlier frames, their strings' buffers kept
    std::vector<std::pair<int, Canvas*>> canvases_;
    std::vector<AdOverlayItem> overlay_;
};

} // namespace cp
