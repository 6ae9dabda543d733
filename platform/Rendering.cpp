/*
 * Tells the scene loader which fields sprite renderers and cameras have, and does the geometry
 * between sprite, world and window. A renderer keeps its sprite as a name and asks the runtime's
 * sprite library only when the size, the bounds or a caller needs it; changing the name drops the
 * kept answer. The drawn colour is the renderer's own times a material's, which is shared by name
 * until material() makes a private copy. The camera works out its viewport from the window size at
 * each call, so both point conversions follow a resize by themselves.
 */
#include "platform/Rendering.h"

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/SpriteInfo.h"

namespace cp {

template <> struct EnumNames<DrawMode> {
    static constexpr std::pair<DrawMode, const char*> table[] = {{DrawMode::Simple, "simple"}, {DrawMode::Sliced, "sliced"}};
};

// A side of zero or less counts as one pixel, so the ratio stays defined. With aspect 1.5, a 1000
// x 500 window (ratio 2) gives width 750, height 500 and x = 125; a 600 x 600 window gives width
// 600, height 400 and y = 100.
Viewport Viewport::Letterbox(int w, int h, float aspect) {
    float fw = static_cast<float>(w > 0 ? w : 1), fh = static_cast<float>(h > 0 ? h : 1);
    Viewport v;
    if (fw / fh > aspect) { // wider than the view: bars left and right
        v.height = fh;
        v.width = fh * aspect;
        v.x = (fw - v.width) / 2;
    } else {
        v.width = fw;
        v.height = fw / aspect;
        v.y = (fh - v.height) / 2;
    }
    return v;
}

// ---------------- SpriteRenderer ----------------

const ClassInfo& SpriteRenderer::Info() {
    static const ClassInfo info =
        ClassBuilder<SpriteRenderer>("SpriteRenderer")
            .field("sprite", [](const nlohmann::json& v) { return v.is_string() ? std::string() : std::string("expected a sprite path"); },
                   [](SpriteRenderer& r, const nlohmann::json& v) { r.SetSpritePath(v.get<std::string>()); })
            .field("color", &SpriteRenderer::color)
            .field("flipX", &SpriteRenderer::flipX)
            .field("flipY", &SpriteRenderer::flipY)
            .field("drawMode", &SpriteRenderer::drawMode)
            .field("sortingOrder", &SpriteRenderer::sortingOrder)
            .field("size", [](const nlohmann::json& v) { return detail::NumberArrayError(v, 2, 2); },
                   [](SpriteRenderer& r, const nlohmann::json& v) { r.SetSize({v[0].get<float>(), v[1].get<float>()}); })
            .field("pivot",
                   [](const nlohmann::json& v) {
                       std::string e = detail::NumberArrayError(v, 2, 2);
                       // The shape is checked first: the two elements are read as numbers only
                       // when the array check found no error.
                       if (e.empty() && (v[0].get<float>() < 0 || v[0].get<float>() > 1 || v[1].get<float>() < 0 || v[1].get<float>() > 1))
                           e = "expected two fractions from 0 to 1 (x, y from the bottom-left)";
                       return e;
                   },
                   [](SpriteRenderer& r, const nlohmann::json& v) { r.pivot = {v[0].get<float>(), v[1].get<float>()}; })
            .field("material", [](const nlohmann::json& v) { return v.is_string() ? std::string() : std::string("expected a material name"); },
                   [](SpriteRenderer& r, const nlohmann::json& v) { r.materialName_ = v.get<std::string>(); })
            .build();
    return info;
}

void SpriteRenderer::Awake() {
    if (!sprite_.empty()) spriteInfo(); // a missing sprite is reported when its scene loads
}

// An animation's sprite track sets its key's sprite in every frame: the same name changes nothing
// and copies nothing (a name longer than the string's own buffer would take the heap each time).
void SpriteRenderer::SetSprite(const std::string& resourcePath) {
    if (resourcePath == sprite_) return;
    sprite_ = resourcePath; // into the storage the name had, where it fits
    info_ = nullptr;
    infoAsked_ = false;
}

void SpriteRenderer::SetSpritePath(std::string path) {
    sprite_ = std::move(path);
    info_ = nullptr;
    infoAsked_ = false;
}

const SpriteInfo* SpriteRenderer::spriteInfo() const {
    if (sprite_.empty()) return nullptr;
    // nullptr is an answer too, so a separate flag records that the library was asked; otherwise a
    // missing sprite would be looked up again at every call.
    if (!infoAsked_) {
        info_ = object().runtime().sprites().Find(sprite_);
        infoAsked_ = true;
    }
    return info_;
}

Vec2 SpriteRenderer::size() const {
    // A size set by hand wins over the sprite's own, whatever the draw mode.
    if (sizeSet_) return size_;
    if (auto* info = spriteInfo()) return {info->worldWidth(), info->worldHeight()};
    return size_;
}

Material& SpriteRenderer::sharedMaterial() {
    if (!shared_) shared_ = object().runtime().SharedMaterial(materialName_);
    return *shared_;
}

// The next sharedMaterial() call looks the new name up. An own material made earlier is kept, and
// drawColor goes on preferring it.
void SpriteRenderer::SetSharedMaterial(const std::string& name) {
    materialName_ = name;
    shared_.reset();
}

// The copy is taken once: changes made to the shared material afterwards do not reach it, and
// changes made to it do not reach other renderers.
Material& SpriteRenderer::material() {
    if (!ownMaterial_) ownMaterial_ = std::make_unique<Material>(sharedMaterial());
    return *ownMaterial_;
}

Color SpriteRenderer::drawColor() const {
    // Looking up the shared material fills shared_, hence the cast in a const method. Reading the
    // colour never makes an own material.
    auto* self = const_cast<SpriteRenderer*>(this);
    const Material& m = ownMaterial_ ? *ownMaterial_ : self->sharedMaterial();
    return color * m.color;
}

Vec2 SpriteRenderer::pivotOffset() const {
    // The usual centred pivot needs no size, and so no sprite lookup. Pivot (0.5, 0) on a 2 x 4
    // sprite gives (0, 2): the drawn centre lies two units above the origin.
    if (pivot.x == 0.5f && pivot.y == 0.5f) return {0, 0};
    Vec2 s = size();
    return {(0.5f - pivot.x) * s.x, (0.5f - pivot.y) * s.y};
}

Bounds SpriteRenderer::bounds() const {
    Vec2 s = size();
    Vec2 o = pivotOffset();
    Mat4 m = transform().localToWorld();
    Vec3 c = m.point({o.x, o.y, 0});
    // Starts as a point at the drawn centre and grows over the four corners, each put through the
    // world matrix, so a turned sprite gets the upright box around it.
    Bounds b{c, c};
    for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) b.encapsulate(m.point({o.x + sx * s.x, o.y + sy * s.y, 0}));
    return b;
}

// ---------------- Camera ----------------

const ClassInfo& Camera::Info() {
    static const ClassInfo info = ClassBuilder<Camera>("Camera")
                                      .field("orthographicSize", &Camera::orthographicSize)
                                      .field("aspect", &Camera::aspect)
                                      .field("backgroundColor", &Camera::backgroundColor)
                                      .field("isMain", &Camera::isMain)
                                      .build();
    return info;
}

Viewport Camera::viewport() const {
    auto& rt = object().runtime();
    return Viewport::Letterbox(rt.screenWidth(), rt.screenHeight(), aspect);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const {
    Viewport v = viewport();
    Vec3 cam = transform().position();
    // From -0.5 to 0.5 across the viewport, and beyond that over the bars, as nothing is clamped.
    // With size 5, aspect 1.5 and a 1000 x 500 window, pixel x 875 gives (875 - 125) / 750 - 0.5 =
    // 0.5, which is 7.5 units right of the camera.
    float nx = (p.x - v.x) / v.width - 0.5f, ny = (p.y - v.y) / v.height - 0.5f;
    return {cam.x + nx * viewWidth(), cam.y + ny * orthographicSize * 2, cam.z + p.z};
}

// The inverse of ScreenToWorldPoint for the same camera and window; z turns back into the distance
// from the camera.
Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
    Viewport v = viewport();
    Vec3 cam = transform().position();
    float nx = (w.x - cam.x) / viewWidth() + 0.5f, ny = (w.y - cam.y) / (orthographicSize * 2) + 0.5f;
    return {v.x + nx * v.width, v.y + ny * v.height, w.z - cam.z};
}

} // namespace cp
