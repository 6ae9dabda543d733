#include "game/presentation/interaction/DragGesture.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& DragGesture::Info() {
    static const ClassInfo info = ClassBuilder<DragGesture>("DragGesture").build();
    return info;
}

void DragGesture::OnMouseDown() {
    Press();
    ActionDownEvent.Raise();
}

void DragGesture::OnMouseDrag() {
    if (DragFrame()) ActionMoveEvent.Raise();
}

void DragGesture::OnMouseUp() {
    Rt().input().SetCursorVisible(true);
    Release();
    ActionUpEvent.Raise();
}

bool DragGesture::PointerInWorld(float depth, Vec3& out) {
    Camera* cam = Rt().mainCamera();
    if (!cam) {
        if (!reportedNoCamera_) LogWarning(Class().name + " on \"" + name() + "\": the scene has no main camera; the drag does nothing");
        reportedNoCamera_ = true;
        return false;
    }
    Vec2 px = Rt().input().mousePosition();
    out = cam->ScreenToWorldPoint({px.x, px.y, depth});
    return true;
}

} // namespace cp
