#pragma once
// Scene objects: a name, an active flag, a transform, ordered children and a list of components.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class Runtime;
class SceneObject;

enum class Space { Self, World };

// Position, rotation and scale relative to the parent; world values are derived.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { localRotation_ = Quat::Euler(e); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Quat rotation() const;
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vec3 world) { SetRotation(Quat::Euler(world)); }

    Vec3 right() const { return rotation().rotate({1, 0, 0}); }
    Vec3 up() const { return rotation().rotate({0, 1, 0}); }
    // Turns by Euler angles, about the object's own axes or the world's.
    void Rotate(Vec3 euler, Space space = Space::Self);
    void Translate(Vec3 delta, Space space = Space::Self);

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return localToWorld().inverse(); }
    Vec3 TransformPoint(Vec3 p) const { return localToWorld().point(p); }
    Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocal().point(p); }

    Transform* parent() const;
    // Re-parents the object; by default its world pose stays as it was.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const; // nullptr when out of range
    SceneObject& object() const { return owner_; }

private:
    SceneObject& owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    SceneObject(Runtime& runtime, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name);
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Runtime& runtime() const { return runtime_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    bool destroyed() const { return destroyed_; }
    // Destroys the object and its children at the end of the frame; from now on it is not found,
    // drawn or called.
    void Destroy();
    // Keeps the object (a root object) alive across scene loads.
    void DontDestroyOnLoad();
    bool persistent() const { return persistent_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }

    template <class T> T* AddComponent();
    std::shared_ptr<Component> AddComponent(const ClassInfo& cls);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    Component* GetComponent(const ClassInfo& cls) const;
    // Marks the component removed: no further calls from now; destroyed at the frame's end.
    void RemoveComponent(Component* component);
    template <class T> bool RemoveComponent() {
        if (auto* c = GetComponent<T>()) { RemoveComponent(c); return true; }
        return false;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    // For building scenes from data: attaches a component whose creation hooks run later.
    void AttachWithoutHooks(std::shared_ptr<Component> c) { AttachComponent(std::move(c)); }

    // Calls `method` on every live component of this object that has it; true if any had it.
    // A name that no component has is reported once per object and name.
    bool CallMethod(const std::string& method);
    bool CallMethod(const std::string& method, int argument);
    void ReportMissingMethod(const std::string& method);

    // A stable order number of the object in its scene (creation order), used for drawing ties.
    long long serial() const { return serial_; }

private:
    friend class Transform;
    friend class Runtime;
    friend class Component;
    friend class TweenService;
    void AttachComponent(std::shared_ptr<Component> c);
    void PropagateActive(bool wasActive);
    void PurgeRemovedComponents();
    bool CallMethodImpl(const std::string& method, bool hasArg, int argument);

    // What a tween step reads, together: the record, the flags and the transform.
    Runtime& runtime_;
    bool active_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    bool indexed_ = false;
    std::size_t nameSlot_ = 0; // where it is in the runtime's list of its name
    // The tween service's record of this object's tweens.
    struct TweenLinks {
        uint32_t epoch = 0;     // moved on by StopAll: tweens asked for before are over
        uint32_t live = 0;      // tweens not over
        uint32_t held = 0;      // the service's entries that point here, over or not
        int32_t running[4] = {-1, -1, -1, -1}; // the service's index of the running tween of each kind
    } tweenLinks_;
    Transform transform_;
    std::string name_;
    SceneObject* parent_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    long long serial_ = 0;
    // The runtime's kept walk (Runtime::LiveOrder): when it last saw this object live, and where.
    mutable uint64_t liveAt_ = 0;
    mutable int liveOrder_ = -1;
    std::vector<std::string> missingMethods_; // already reported
};

// A reference to a scene object that may go away: get() is nullptr once it is destroyed.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(SceneObject* o) : ref_(o ? o->weak_from_this() : std::weak_ptr<SceneObject>()) {}
    SceneObject* get() const {
        auto p = ref_.lock();
        return p && !p->destroyed() ? p.get() : nullptr;
    }
    SceneObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return ref_.expired(); }

private:
    std::weak_ptr<SceneObject> ref_;
};

// A reference to a component that may go away.
template <class T> class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(T* c) : ref_(c ? std::static_pointer_cast<T>(c->shared_from_this()) : std::shared_ptr<T>()) {}
    T* get() const {
        auto p = ref_.lock();
        return p && !p->removed() && !p->object().destroyed() ? p.get() : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::weak_ptr<T> ref_;
};

template <class T> T* SceneObject::AddComponent() {
    return static_cast<T*>(AddComponent(T::Info()).get());
}

template <class T> T* SceneObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->removed())
            if (auto* t = c->template As<T>()) return t;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->removed())
            if (auto* t = c->template As<T>()) out.push_back(t);
    return out;
}

template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }

} // namespace cp
