#pragma once
// 2D physics, as far as the game needs it: box colliders, the collider at a world point, and
// trigger entry between colliders.
#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class Runtime;

class BoxCollider2D : public Component {
    CP_COMPONENT(BoxCollider2D)
public:
    Vec2 size{1, 1};
    Vec2 offset{};
    bool isTrigger = false;
    // World-space box (x, y) of the collider.
    Bounds bounds() const;
    bool OverlapPoint(Vec2 world) const;
};

namespace Physics2D {
// The collider at a world point (a ray of zero length), the top-drawn one when several overlap.
BoxCollider2D* OverlapPoint(Runtime& rt, Vec2 world);
// Calls OnTriggerEnter2D for pairs that began to overlap this frame (one of them a trigger).
void StepTriggers(Runtime& rt);
} // namespace Physics2D

} // namespace cp
