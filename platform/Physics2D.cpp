#include "platform/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "platform/ClassBuilder.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& BoxCollider2D::Info() {
    static const ClassInfo info = ClassBuilder<BoxCollider2D>("BoxCollider2D")
                                      .field("size", &BoxCollider2D::size)
                                      .field("offset", &BoxCollider2D::offset)
                                      .field("isTrigger", &BoxCollider2D::isTrigger)
                                      .build();
    return info;
}

Bounds BoxCollider2D::bounds() const {
    Mat4 m = transform().localToWorld();
    Vec3 c = m.point({offset.x, offset.y, 0});
    // Starts at the box's own centre, because a default Bounds would pull the world origin into
    // the result.
    Bounds b{c, c};
    // All four corners are needed under rotation: a 1 by 1 box turned by 45 degrees has bounds
    // about 1.414 wide.
    for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) b.encapsulate(m.point({offset.x + sx * size.x, offset.y + sy * size.y, 0}));
    return b;
}

bool BoxCollider2D::OverlapPoint(Vec2 p) const {
    // Exact for rotated boxes: test in the collider's own space.
    Vec3 local = transform().InverseTransformPoint({p.x, p.y, transform().position().z});
    // Edges count as inside. With size.x 2 and offset.x 0.5, local x may run from -0.5 to 1.5.
    return local.x >= offset.x - size.x / 2 && local.x <= offset.x + size.x / 2 && local.y >= offset.y - size.y / 2 &&
           local.y <= offset.y + size.y / 2;
}

namespace {
void CollectColliders(Runtime& rt, std::vector<Component*>& out) {
    for (Component* c : rt.LiveComponents<BoxCollider2D>())
        if (c->enabled()) out.push_back(c);
}

// The cast is unchecked, so pass only entries gathered by CollectColliders.
BoxCollider2D* AsCollider(Component* c) { return static_cast<BoxCollider2D*>(c); }

// Which of two colliders is drawn on top: sorting order of the object's sprite, then nearer to
// the camera, then later in the scene.
bool DrawnAbove(BoxCollider2D* a, BoxCollider2D* b) {
    auto order = [](BoxCollider2D* c) {
        auto* r = c->GetComponent<SpriteRenderer>();
        // A collider without a sprite ranks below sprites of any higher order.
        return r ? r->sortingOrder : INT32_MIN;
    };
    int oa = order(a), ob = order(b);
    if (oa != ob) return oa > ob;
    float za = a->transform().position().z, zb = b->transform().position().z;
    if (za != zb) return za < zb;
    // Two colliders on one object tie here, and the caller then keeps the one it found first.
    return a->object().serial() > b->object().serial();
}

} // namespace

namespace Physics2D {

BoxCollider2D* OverlapPoint(Runtime& rt, Vec2 world) {
    ScratchVectors<Component*>::Lease all(rt.componentScratch());
    CollectColliders(rt, *all);
    BoxCollider2D* best = nullptr;
    for (Component* a : *all)
        if (BoxCollider2D* c = AsCollider(a); c->OverlapPoint(world) && (!best || DrawnAbove(c, best))) best = c;
    return best;
}

void StepTriggers(Runtime& rt) {
    ScratchVectors<Component*>::Lease colliders(rt.componentScratch());
    CollectColliders(rt, *colliders);
    const std::vector<Component*>& all = *colliders;
    auto& before = rt.touchingPairs(); // sorted
    // Kept from call to call (emptied after use): a steady frame allocates nothing.
    static thread_local std::vector<std::pair<const void*, const void*>> now;
    static thread_local std::vector<std::pair<ComponentRef<BoxCollider2D>, ComponentRef<BoxCollider2D>>> entered;
    static thread_local std::vector<Bounds> boxes;
    static thread_local std::vector<std::size_t> byLeft, triggers, others;
    static thread_local std::vector<std::pair<std::size_t, std::size_t>> began; // scene places, earlier first
    now.clear();
    entered.clear();
    began.clear();
    boxes.clear();
    byLeft.clear();
    bool anyTrigger = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Bounds b = AsCollider(all[i])->bounds();
        boxes.push_back(b);
        anyTrigger = anyTrigger || AsCollider(all[i])->isTrigger;
        // A box with a side that is not a number touches nothing.
        if (!std::isnan(b.min.x) && !std::isnan(b.max.x) && !std::isnan(b.min.y) && !std::isnan(b.max.y)) byLeft.push_back(i);
    }
    if (!anyTrigger) byLeft.clear();
    // A sweep from left to right: each box meets only the boxes still open at its left edge, and
    // a box that is no trigger meets only the open triggers, so colliders that are no trigger
    // never cost a comparison with each other.
    std::sort(byLeft.begin(), byLeft.end(), [](std::size_t a, std::size_t b) { return boxes[a].min.x < boxes[b].min.x; });
    triggers.clear();
    others.clear();
    auto meet = [&](std::vector<std::size_t>& open, std::size_t cur) {
        const Bounds& bc = boxes[cur];
        for (std::size_t k = 0; k < open.size();) {
            const std::size_t o = open[k];
            const Bounds& bo = boxes[o];
            if (bo.max.x < bc.min.x) { // closed for every box from here on
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            ++k;
            if (&all[o]->object() == &all[cur]->object()) continue;
            if (bc.min.y <= bo.max.y && bo.min.y <= bc.max.y) began.emplace_back(std::min(o, cur), std::max(o, cur));
        }
    };
    for (std::size_t cur : byLeft) {
        const bool trigger = AsCollider(all[cur])->isTrigger;
        meet(triggers, cur);
        if (trigger) meet(others, cur);
        (trigger ? triggers : others).push_back(cur);
    }
    // In scene order, as a walk over every pair would find them.
    std::sort(began.begin(), began.end());
    for (const auto& [i, j] : began) {
        BoxCollider2D *a = AsCollider(all[i]), *b = AsCollider(all[j]);
        std::pair<const void*, const void*> k{a, b};
        now.push_back(k);
        if (!std::binary_search(before.begin(), before.end(), k)) entered.emplace_back(a, b);
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    before.swap(now);
    for (auto& [ra, rb] : entered) {
        for (int side = 0; side < 2; ++side) {
            BoxCollider2D* self = side == 0 ? ra.get() : rb.get();
            BoxCollider2D* other = side == 0 ? rb.get() : ra.get();
            if (!self || !other) continue;
            ScratchVectors<std::shared_ptr<Component>>::Lease comps(rt.heldComponentScratch());
            *comps = self->object().components(); // a handler may add or remove components
            for (auto& c : *comps)
                if (!c->removed() && c->isActiveAndEnabled()) c->OnTriggerEnter2D(*other);
        }
    }
    entered.clear();
}

} // namespace Physics2D
} // namespace cp
