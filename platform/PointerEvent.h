#pragma once
// What the pointer did this frame, worked out once by the runtime from the frame's input and
// handed to every component that listens: the pixel, the point of the scene plane under it and
// what lies there. Nobody converts the pointer again.
#include "platform/Math.h"

namespace cp {

class BoxCollider2D;
class SceneObject;
class SpriteRenderer;

enum class PointerPhase {
    Press,   // went down this frame
    Drag,    // stays down
    Release, // came up this frame
};

struct PointerEvent {
    PointerPhase phase = PointerPhase::Press;
    Vec2 pixel;           // window pixels, origin bottom-left
    Vec3 world;           // the main camera's screen-to-world of `pixel` at depth 0 (z is 0)
    bool hasWorld = false; // false when the scene has no main camera: `world` means nothing
    // What lies under the pointer, looked up on a press and a release (a drag frame goes to the
    // object held, so it looks up neither):
    SceneObject* ui = nullptr;         // the top UI element; it takes presses first
    BoxCollider2D* collider = nullptr; // the top collider under `world`, whatever the UI holds
    // On a drag frame and the release: the object whose collider took the press, if it still has one.
    SceneObject* held = nullptr;
    // Taken by the UI: a press over one of its elements, the release of a press a button took,
    // or any press while a box is up. No collider gets a press the UI took, and no component's
    // OnPointer gets the event (OnTouch still does).
    bool taken = false;

    bool pressed() const { return phase == PointerPhase::Press; }
    bool dragged() const { return phase == PointerPhase::Drag; }
    bool released() const { return phase == PointerPhase::Release; }
    // The world point lies inside the renderer's bounds (tested at z = 0, the plane tappable
    // sprites lie in). False without a camera.
    bool Over(const SpriteRenderer& renderer) const;
};

} // namespace cp
