#pragma once
// The drawing model, independent of any graphics library: sprite renderers, the orthographic
// camera and the viewport that letterboxes the camera's shape into the window.
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

struct SpriteInfo;

// The window rectangle (pixels, origin bottom-left) in which the camera's view is shown.
struct Viewport {
    float x = 0, y = 0, width = 1, height = 1;
    // The largest centred rectangle of `aspect` (width / height) inside a w x h window.
    static Viewport Letterbox(int w, int h, float aspect);
};

// The height of the view in world units at the camera size the game uses; UI canvases use the
// same units, so a UI image of height 1 is as tall as a sprite of height 1.
constexpr float kViewHeight = 10.0f;
constexpr float kDefaultAspect = 85.0f / 48.0f;

struct Material {
    std::string name;
    Color color{1, 1, 1, 1};   // tint; multiplies the sprite colour
    Vec2 mainTextureOffset{};  // in texture widths/heights; the texture repeats
};

enum class DrawMode { Simple, Sliced };

class SpriteRenderer : public Component {
    CP_COMPONENT(SpriteRenderer)
public:
    void Awake() override;
    const std::string& sprite() const { return sprite_; }
    void SetSprite(const std::string& resourcePath);
    const SpriteInfo* spriteInfo() const; // nullptr when the sprite is missing (reported once)

    Color color{1, 1, 1, 1};
    bool flipX = false, flipY = false;
    DrawMode drawMode = DrawMode::Simple;
    int sortingOrder = 0;
    // Where the object's origin lies in the drawn rectangle, as fractions of its width and height
    // from the bottom-left; the centre by default. A sliced sprite with its pivot at the bottom
    // grows upwards when its height is set.
    Vec2 pivot{0.5f, 0.5f};
    // The drawn size in world units: set for sliced sprites; the sprite's own size otherwise.
    Vec2 size() const;
    void SetSize(Vec2 s) { size_ = s; sizeSet_ = true; }

    // The material shared with every renderer that names it.
    Material& sharedMaterial();
    void SetSharedMaterial(const std::string& name);
    // This renderer's own material: a copy of the shared one made on first use.
    Material& material();
    bool hasOwnMaterial() const { return ownMaterial_ != nullptr; }
    // Sprite colour times material tint: what is drawn.
    Color drawColor() const;

    // Centre of the drawn rectangle in the object's own units: (0, 0) unless the pivot is off
    // the centre.
    Vec2 pivotOffset() const;
    // World-space box of the drawn rectangle.
    Bounds bounds() const;

private:
    void SetSpritePath(std::string path);
    std::string sprite_;
    // What the sprite library said of sprite_, asked once per sprite (the library keeps it).
    mutable const SpriteInfo* info_ = nullptr;
    mutable bool infoAsked_ = false;
    std::string materialName_ = "Default";
    Vec2 size_{};
    bool sizeSet_ = false;
    std::shared_ptr<Material> shared_;
    std::unique_ptr<Material> ownMaterial_;
    friend struct SpriteRendererFields;
};

class Camera : public Component {
    CP_COMPONENT(Camera)
public:
    float orthographicSize = kViewHeight / 2;
    float aspect = kDefaultAspect;
    Color backgroundColor{0.55f, 0.8f, 0.95f, 1};
    bool isMain = true;

    Viewport viewport() const; // in the current window
    // Screen pixels (origin bottom-left) to world; `p.z` is the distance in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 p) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    float viewWidth() const { return orthographicSize * 2 * aspect; }
};

} // namespace cp
