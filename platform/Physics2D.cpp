/*
 * Answers two questions about box colliders: which one lies at a point, and which pairs have just
 * begun to overlap. Both start from CollectColliders, which gathers the enabled live colliders
 * into a borrowed scratch list. The point query tests the exact rotated box and picks the
 * top-drawn hit, while trigger entry compares world-aligned bounds. StepTriggers remembers the
 * touching pairs in the runtime between calls, so a pair is reported on entry and again only after
 * it has separated.
 */
#include "platform/Physics2D.h"

#include <algorithm>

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
    // Held as references, not raw pointers, because a handler may remove a collider that a later
    // entry names.
    static thread_local std::vector<std::pair<ComponentRef<BoxCollider2D>, ComponentRef<BoxCollider2D>>> entered;
    now.clear();
    entered.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            BoxCollider2D *a = AsCollider(all[i]), *b = AsCollider(all[j]);
            if (!a->isTrigger && !b->isTrigger) continue;
            if (&a->object() == &b->object()) continue;
            Bounds ba = a->bounds(), bb = b->bounds();
            // Boxes that merely touch at an edge count as overlapping, and z is ignored.
            bool overlap = ba.min.x <= bb.max.x && bb.min.x <= ba.max.x && ba.min.y <= bb.max.y && bb.min.y <= ba.max.y;
            if (!overlap) continue;
            // The key keeps list order, so a pair is recognised next time only if its two
            // colliders are listed in the same order.
            std::pair<const void*, const void*> k{a, b};
            now.push_back(k);
            if (!std::binary_search(before.begin(), before.end(), k)) entered.emplace_back(a, b);
        }
    }
    // The binary search in the next call depends on this order.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // Stored before any handler runs, so the record reflects the positions tested above. The old
    // pairs move into now, whose storage is reused.
    before.swap(now);
    for (auto& [ra, rb] : entered) {
        for (int side = 0; side < 2; ++side) {
            // Fetched anew for each side, since the first side's handlers may have removed either
            // collider.
            BoxCollider2D* self = side == 0 ? ra.get() : rb.get();
            BoxCollider2D* other = side == 0 ? rb.get() : ra.get();
            if (!self || !other) continue;
            // The shared pointers keep the components alive during the loop, even if a handler
            // removes them.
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
