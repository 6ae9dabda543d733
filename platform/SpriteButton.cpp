#include "platform/SpriteButton.h"

#include "platform/ClassBuilder.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& SpriteButton::Info() {
    static const ClassInfo info = ClassBuilder<SpriteButton>("SpriteButton").field("onClick", &SpriteButton::onClick).build();
    return info;
}

void SpriteButton::OnMouseDown() { pressed_ = true; }

void SpriteButton::OnMouseUp() {
    const bool click = pressed_ && PointerOver();
    pressed_ = false;
    if (click) Click();
}

void SpriteButton::Click() { RunClickBinding(onClick, object()); }

bool SpriteButton::PointerOver() const {
    Runtime& rt = object().runtime();
    auto* collider = GetComponent<BoxCollider2D>();
    Camera* cam = rt.mainCamera();
    if (!collider || !cam) return false;
    Vec2 px = rt.input().mousePosition();
    Vec3 w = cam->ScreenToWorldPoint({px.x, px.y, 0});
    return collider->OverlapPoint({w.x, w.y});
}

} // namespace cp
