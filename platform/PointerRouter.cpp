#include "platform/PointerRouter.h"

#include <algorithm>

#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {
namespace {
float ViewAspect(Runtime& rt) {
    Camera* cam = rt.mainCamera();
    return cam ? cam->aspect : kDefaultAspect;
}

// The last element hit in drawing order is the one on top.
void HitUi(SceneObject& o, Vec2 p, SceneObject*& top) {
    if (!o.activeSelf() || o.destroyed()) return;
    for (auto& c : o.components()) {
        if (c->removed() || !c->enabled()) continue;
        if (auto* img = dynamic_cast<Image*>(c.get())) {
            if (img->raycastTarget && img->rect().contains(p)) top = &o;
        } else if (auto* b = dynamic_cast<Button*>(c.get())) {
            if (!o.GetComponent<Image>() && b->rect().contains(p)) top = &o;
        }
    }
    for (auto& ch : o.children()) HitUi(*ch, p, top);
}

Button* ButtonOf(SceneObject* o) {
    for (; o; o = o->parent())
        if (auto* b = o->GetComponent<Button>()) return b;
    return nullptr;
}

bool HasLiveCollider(SceneObject& o) {
    auto* c = o.GetComponent<BoxCollider2D>();
    return c && c->enabled() && o.activeInHierarchy();
}

template <class F> void CallOn(SceneObject& o, F hook) {
    auto comps = o.components();
    for (auto& c : comps)
        if (!c->removed() && c->started() && c->isActiveAndEnabled()) hook(*c);
}
} // namespace

Vec2 PointerRouter::PixelToCanvas(Vec2 px) const {
    float aspect = ViewAspect(rt_);
    Viewport v = Viewport::Letterbox(rt_.screenWidth(), rt_.screenHeight(), aspect);
    return {((px.x - v.x) / v.width - 0.5f) * kViewHeight * aspect, ((px.y - v.y) / v.height - 0.5f) * kViewHeight};
}

Vec2 PointerRouter::CanvasToPixel(Vec2 c) const {
    float aspect = ViewAspect(rt_);
    Viewport v = Viewport::Letterbox(rt_.screenWidth(), rt_.screenHeight(), aspect);
    return {v.x + (c.x / (kViewHeight * aspect) + 0.5f) * v.width, v.y + (c.y / kViewHeight + 0.5f) * v.height};
}

SceneObject* PointerRouter::UiAt(Vec2 canvas) const {
    std::vector<std::pair<int, Canvas*>> canvases;
    rt_.ForEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        if (auto* cv = o.GetComponent<Canvas>(); cv && cv->enabled()) canvases.emplace_back(cv->sortingOrder, cv);
    }, true);
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    SceneObject* top = nullptr;
    for (auto& [so, cv] : canvases) HitUi(cv->object(), canvas, top);
    return top;
}

void PointerRouter::Route() {
    Input& in = rt_.input();
    Vec2 px = in.mousePosition();
    if (in.GetMouseButtonDown()) {
        pressed_ = nullptr;
        pressedButton_ = nullptr;
        SceneObject* ui = UiAt(PixelToCanvas(px));
        uiTookPress_ = ui != nullptr;
        if (ui) {
            if (Button* b = ButtonOf(ui)) pressedButton_ = &b->object();
        } else if (Camera* cam = rt_.mainCamera()) {
            Vec3 w = cam->ScreenToWorldPoint({px.x, px.y, 0});
            if (BoxCollider2D* hit = Physics2D::OverlapPoint(rt_, {w.x, w.y})) {
                pressed_ = &hit->object();
                CallOn(hit->object(), [](Component& c) { c.OnMouseDown(); });
            }
        }
    } else if (in.GetMouseButton()) {
        if (SceneObject* o = pressed_.get(); o && HasLiveCollider(*o))
            CallOn(*o, [](Component& c) { c.OnMouseDrag(); });
    }
    if (in.GetMouseButtonUp()) {
        if (SceneObject* bo = pressedButton_.get()) {
            Button* b = bo->GetComponent<Button>();
            SceneObject* under = UiAt(PixelToCanvas(px));
            if (b && b->enabled() && b->interactable && bo->activeInHierarchy() && ButtonOf(under) == b) b->Click();
        }
        if (SceneObject* o = pressed_.get(); o && HasLiveCollider(*o)) CallOn(*o, [](Component& c) { c.OnMouseUp(); });
        pressed_ = nullptr;
        pressedButton_ = nullptr;
        uiTookPress_ = false;
    }
}

} // namespace cp
