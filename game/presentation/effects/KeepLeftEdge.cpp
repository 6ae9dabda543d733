/*
 * Works out the object's local x afresh from the sprite's current width on every update, leaving y
 * and z as they are.
 */
#include "game/presentation/effects/KeepLeftEdge.h"

#include "platform/ClassBuilder.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"

namespace cp {

const ClassInfo& KeepLeftEdge::Info() {
    static const ClassInfo info = ClassBuilder<KeepLeftEdge>("KeepLeftEdge").field("LeftEdge", &KeepLeftEdge::LeftEdge).build();
    return info;
}

void KeepLeftEdge::Update() {
    auto* r = GetComponent<SpriteRenderer>();
    if (!r) return;
    Vec3 p = transform().localPosition();
    // With LeftEdge -2 and a width of 3 the centre goes to -0.5.
    transform().SetLocalPosition({LeftEdge + r->size().x / 2, p.y, p.z});
}

} // namespace cp
