/*
 * Keeps scene objects in a tree and turns changes to that tree into component hooks. World poses
 * are worked out on demand by walking up the parents, so nothing needs refreshing when an ancestor
 * moves. Re-parenting, toggling and destroying share one pattern: read activeInHierarchy, make the
 * change, then let PropagateActive compare and run the hooks. Removal takes two steps: objects and
 * components are first marked and the runtime is told, and marked components leave the list later,
 * in PurgeRemovedComponents.
 */
#include "platform/SceneObject.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SmallBlocks.h"
#include "platform/Tween.h"

namespace cp {

// ---------------- Transform ----------------

Transform* Transform::parent() const {
    return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

Mat4 Transform::localToWorld() const {
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    // The parent's matrix goes on the left, so a point gets this object's scale, rotation and
    // offset first and then those of each ancestor in turn.
    if (auto* p = parent()) return p->localToWorld() * local;
    return local;
}

Vec3 Transform::position() const {
    if (auto* p = parent()) return p->TransformPoint(localPosition_);
    return localPosition_;
}

void Transform::SetPosition(Vec3 world) {
    if (auto* p = parent()) localPosition_ = p->InverseTransformPoint(world);
    else localPosition_ = world;
}

Quat Transform::rotation() const {
    // Composes rotations only; scales along the chain play no part.
    if (auto* p = parent()) return p->rotation() * localRotation_;
    return localRotation_;
}

void Transform::SetRotation(Quat world) {
    // Solves parent * local = world for local, so the inverse has to stand on the left.
    if (auto* p = parent()) localRotation_ = p->rotation().inverse() * world;
    else localRotation_ = world;
}

void Transform::Rotate(Vec3 euler, Space space) {
    Quat q = Quat::Euler(euler);
    // Multiplying on the right turns about the object's own axes; the world case multiplies on the
    // left of the world rotation instead.
    if (space == Space::Self) localRotation_ = localRotation_ * q;
    else SetRotation(q * rotation());
}

void Transform::Translate(Vec3 delta, Space space) {
    // The delta is rotated but not scaled, so a step of 1 covers one world unit even under a
    // parent scaled by 3.
    if (space == Space::Self) SetPosition(position() + rotation().rotate(delta));
    else SetPosition(position() + delta);
}

int Transform::childCount() const { return static_cast<int>(owner_.children_.size()); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &owner_.children_[index]->transform_;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SceneObject* np = newParent ? &newParent->owner_ : nullptr;
    if (np == owner_.parent_) return;
    // Starts at the new parent itself, so putting an object under itself is refused as well as
    // under a descendant; a loop in the links would make every walk up the parents endless.
    for (SceneObject* a = np; a; a = a->parent_)
        if (a == &owner_) { LogWarning("cannot put \"" + owner_.name() + "\" under its own child"); return; }
    // The world pose and activity depend on the old parent, so they are read before any link
    // changes.
    Vec3 wp = position();
    Quat wr = rotation();
    Mat4 wm = localToWorld();
    bool wasActive = owner_.activeInHierarchy();

    std::shared_ptr<SceneObject> self;
    if (owner_.parent_) {
        auto& siblings = owner_.parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == &owner_; });
        // Takes a share of the ownership before the erase, which could otherwise drop the last
        // reference and destroy the object in mid-move.
        self = *it;
        siblings.erase(it);
    } else {
        self = owner_.runtime_.ReleaseRoot(owner_);
    }
    owner_.parent_ = np;
    if (np) np->children_.push_back(self);
    else owner_.runtime_.AdoptRoot(self);
    owner_.runtime_.NoteStructureChange();

    if (worldPositionStays) {
        // With the new parent already linked, these setters convert the old world pose into its
        // space. Without worldPositionStays the local values are kept and the object may jump.
        SetPosition(wp);
        SetRotation(wr);
        // Keep the world scale along the object's own axes as far as an affine parent allows.
        Mat4 pm = np ? np->transform_.localToWorld() : Mat4();
        Mat4 local = pm.inverse() * wm;
        Quat lr = localRotation_;
        // Takes where the local matrix sends a unit axis and measures it along the rotated axis,
        // which leaves shear out. Example: world x scale 2 under an unrotated parent of scale 4
        // gives the column (0.5, 0, 0), direction (1, 0, 0) and so local scale 0.5.
        auto axisScale = [&](Vec3 axis) {
            Vec3 col = local.vector(axis);
            Vec3 dir = lr.rotate(axis);
            return col.x * dir.x + col.y * dir.y + col.z * dir.z;
        };
        localScale_ = {axisScale({1, 0, 0}), axisScale({0, 1, 0}), axisScale({0, 0, 1})};
    }
    owner_.PropagateActive(wasActive);
}

// ---------------- SceneObject ----------------

SceneObject::SceneObject(Runtime& runtime, std::string name)
    : runtime_(runtime), transform_(*this), name_(std::move(name)), serial_(runtime.NextSerial()) {}

SceneObject::~SceneObject() {
    if (indexed_) runtime_.UnindexName(*this);
}

void SceneObject::SetName(std::string name) {
    // Leaves the index while the old name is still set, since the runtime lists objects by name.
    if (indexed_) runtime_.UnindexName(*this);
    name_ = std::move(name);
    if (!destroyed_) runtime_.IndexName(*this);
}

bool SceneObject::activeInHierarchy() const {
    // One inactive or destroyed ancestor is enough to make the whole subtree inactive.
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_ || o->destroyed_) return false;
    return true;
}

void SceneObject::SetActive(bool on) {
    if (on == active_) return;
    bool was = activeInHierarchy();
    active_ = on;
    runtime_.NoteStructureChange();
    PropagateActive(was);
}

// Runs the enable/disable hooks of this subtree after its activity in the hierarchy changed.
void SceneObject::PropagateActive(bool wasActive) {
    bool now = activeInHierarchy();
    // Under an inactive parent, flipping the object's own flag changes nothing here, so no hook
    // runs.
    if (now == wasActive) return;
    // Lent vectors: showing or hiding a piece allocates nothing.
    ScratchVectors<SceneObject*>::Lease stack(runtime_.objectScratch());
    stack->push_back(this);
    while (!stack->empty()) {
        SceneObject* o = stack->back();
        stack->pop_back();
        // A child switched off by its own flag was inactive before and stays so. The starting
        // object is exempt because its own flag may be what just changed.
        if (!o->active_ && o != this) continue; // its subtree did not change
        // Hooks may add or remove components, so the loop runs over a copy whose shared pointers
        // keep each one alive.
        ScratchVectors<std::shared_ptr<Component>>::Lease comps(runtime_.heldComponentScratch());
        comps->assign(o->components_.begin(), o->components_.end());
        for (auto& c : *comps) {
            if (c->removed_) continue;
            if (now) {
                // Awake runs once, at the first activation; the flag is set first so that a nested
                // activation from inside Awake does not run it again.
                if (!c->awoken_) { c->awoken_ = true; c->Awake(); }
                // Tested after Awake, which may have disabled or removed the component.
                if (c->enabled_ && !c->removed_) c->OnEnable();
            } else {
                c->StopAllCoroutines();
                if (c->enabled_ && c->awoken_) c->OnDisable();
            }
        }
        for (auto& ch : o->children_) stack->push_back(ch.get());
    }
}

void SceneObject::Destroy() {
    if (destroyed_) return;
    bool was = activeInHierarchy();
    // Set before PropagateActive, which then finds the object inactive and runs the disable hooks.
    destroyed_ = true;
    runtime_.NoteStructureChange();
    PropagateActive(was); // the disable hooks run now; the object is gone for everyone from here
    // Visits the whole subtree, including inactive children that PropagateActive skipped, so each
    // descendant is marked and leaves the name index.
    std::vector<SceneObject*> stack{this};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->destroyed_ = true;
        if (o->indexed_) runtime_.UnindexName(*o);
        if (o->tweenLinks_.held) runtime_.tweens().NoteDestroyed();
        for (auto& c : o->components_) c->StopAllCoroutines();
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    runtime_.NoteRemoval();
}

void SceneObject::DontDestroyOnLoad() {
    if (parent_) {
        LogWarning("\"" + name_ + "\" is not a root object; it is moved to the root to be kept across scene loads");
        transform_.SetParent(nullptr, true);
    }
    persistent_ = true;
}

std::shared_ptr<Component> SceneObject::AddComponent(const ClassInfo& cls) {
    if (!cls.create) {
        LogError("cannot add a component of the abstract class " + cls.name + " to \"" + name_ + "\"");
        return nullptr;
    }
    // Added in play (a press's effect, a hint's arrow): from kept blocks, so the frame asks the
    // heap for nothing; a scene's own components come from the heap, where they lie together.
    auto c = blocks::InPlay() && cls.createInPlay ? cls.createInPlay() : cls.create();
    AttachComponent(c);
    // On an inactive object Awake waits until PropagateActive first finds the object active.
    if (activeInHierarchy()) {
        c->awoken_ = true;
        c->Awake();
        if (c->enabled_ && !c->removed_) c->OnEnable();
    }
    return c;
}

void SceneObject::AttachComponent(std::shared_ptr<Component> c) {
    // The back pointer is set before any hook can run, so Awake can already reach its object.
    c->object_ = this;
    c->class_ = &c->Class();
    components_.push_back(std::move(c));
    runtime_.NoteStructureChange();
}

Component* SceneObject::GetComponent(const ClassInfo& cls) const {
    for (auto& c : components_)
        if (!c->removed_ && c->Class().IsA(cls)) return c.get();
    return nullptr;
}

void SceneObject::RemoveComponent(Component* component) {
    if (!component || component->removed_ || &component->object() != this) return;
    // Read before the removed mark is set, so that OnDisable runs only for a component that was
    // awake and enabled.
    bool live = component->isActiveAndEnabled() && component->awoken_;
    component->removed_ = true;
    runtime_.NoteStructureChange();
    component->StopAllCoroutines();
    if (live) component->OnDisable();
    component->OnDestroy();
    runtime_.NoteRemoval();
}

void SceneObject::PurgeRemovedComponents() {
    // Erasing is kept apart from marking, so RemoveComponent never shifts the list under a loop
    // that is walking it.
    if (std::erase_if(components_, [](auto& c) { return c->removed_; }) > 0) runtime_.NoteStructureChange();
}

bool SceneObject::CallMethod(const std::string& method) { return CallMethodImpl(method, false, 0); }
bool SceneObject::CallMethod(const std::string& method, int argument) { return CallMethodImpl(method, true, argument); }

bool SceneObject::CallMethodImpl(const std::string& method, bool hasArg, int argument) {
    if (destroyed_ || method.empty()) return false;
    bool any = false;
    ScratchVectors<std::shared_ptr<Component>>::Lease held(runtime_.heldComponentScratch());
    *held = components_; // a call may add or remove components
    for (auto& c : *held) {
        // An earlier call in this loop may have removed this component.
        if (c->removed_) continue;
        const MethodInfo* m = c->Class().FindMethod(method);
        if (!m) continue;
        any = true;
        // A call without an argument passes 0.
        m->call(*c, hasArg ? argument : 0);
    }
    if (!any) ReportMissingMethod(method);
    return any;
}

void SceneObject::ReportMissingMethod(const std::string& method) {
    // A call repeated each frame with the same unknown name logs a single warning per object.
    if (std::find(missingMethods_.begin(), missingMethods_.end(), method) != missingMethods_.end()) return;
    missingMethods_.push_back(method);
    LogWarning("\"" + name_ + "\" has no component with a method " + method + "; the call does nothing");
}

} // namespace cp
