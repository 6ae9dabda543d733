#pragma once
// Base class of every behaviour attached to a scene object. The runtime calls the hooks; a
// removed component gets no further call from that moment and is destroyed at the frame's end.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Callback.h"
#include "platform/ClassInfo.h"
#include "platform/PointerEvent.h"
#include "platform/Sequence.h"

namespace cp {

class SceneObject;
class Transform;
class BoxCollider2D;

namespace detail {
// The class table of T, looked up once.
template <class T> const ClassInfo& InfoOf() {
    static const ClassInfo& info = T::Info();
    return info;
}
// Whether T declares its own class table (CP_COMPONENT), rather than inheriting its base's.
template <class T, class = void> struct HasOwnTable : std::false_type {};
template <class T> struct HasOwnTable<T, std::void_t<typename T::ClassTableOf>> : std::is_same<typename T::ClassTableOf, T> {};
// A number of T's own: its class table's kind, or else one given to T alone.
template <class T> int KindOf() {
    if constexpr (HasOwnTable<T>::value) {
        return InfoOf<T>().kind;
    } else {
        static const int kind = NewClassKind();
        return kind;
    }
}
// Debug builds stop where a class table and C++ disagree about what a class derives from.
[[noreturn]] void WrongKind(const ClassInfo& of, const ClassInfo& asked, bool tableSays);
} // namespace detail

// What a component says of a press on an object (see Component::ReadinessOf).
enum class PressReadiness { NoSay, Ready, NotYet };
constexpr PressReadiness ReadyWhen(bool open) { return open ? PressReadiness::Ready : PressReadiness::NotYet; }

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component();
    virtual const ClassInfo& Class() const = 0;
    static const ClassInfo& Info();

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    const std::string& name() const; // the object's name

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool removed() const { return removed_; }
    bool started() const { return started_; }
    // Enabled, not removed, and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Calls `method` (named by member: Invoke(&MainMenu::Banner_Ad, 1.0f)) on this component after
    // `delay` game seconds (never in the same frame).
    void Invoke(Callback method, float delay);
    // Runs `sequence` now up to its first wait; the rest belongs to this component.
    void StartCoroutine(Sequence sequence);
    void StopAllCoroutines();

    template <class T> T* GetComponent() const;

    // This component as a T (of class T or one derived from it), or nullptr, as dynamic_cast
    // would say. For a class with a class table (CP_COMPONENT) the table answers
    // (ClassInfo::IsA), so that the scans over every component each frame cost a bit test
    // instead of a walk of the type information; anything else (an interface) is dynamic_cast.
    template <class T> T* As() {
        if constexpr (std::is_same_v<T, Component>) {
            return this;
        } else if constexpr (!std::is_base_of_v<Component, T> || !detail::HasOwnTable<T>::value) {
            return dynamic_cast<T*>(this);
        } else {
            const ClassInfo& of = class_ ? *class_ : Class();
            const bool is = of.IsA(detail::InfoOf<T>());
#ifndef NDEBUG
            if (is != (dynamic_cast<T*>(this) != nullptr)) detail::WrongKind(of, detail::InfoOf<T>(), is);
#endif
            return is ? static_cast<T*>(this) : nullptr;
        }
    }
    template <class T> const T* As() const { return const_cast<Component*>(this)->As<T>(); }

    // Hooks, in the order the runtime may call them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The pointer (see PointerRouter): pressed on this object's collider, dragged after such a
    // press, released after it.
    virtual void OnPointerDown(const PointerEvent& e) {}
    virtual void OnPointerDrag(const PointerEvent& e) {}
    virtual void OnPointerUp(const PointerEvent& e) {}
    // Every press, drag frame and release anywhere that the UI did not take (PointerEvent::taken),
    // after the pressed collider had it. The answer (whether the event was used) is the
    // handler's own; the router does not read it.
    virtual bool OnPointer(const PointerEvent& e) { return false; }
    // Every pointer event the scene gets, the UI's too, before any OnPointer: for a component
    // that watches whether the child is busy rather than acting on a press (the idle hand).
    virtual void OnTouch(const PointerEvent& e) {}
    // For the answer every press gets (PressFeedback), asked of every active component before
    // the press is handled: Ready when a press on `o` does something now; NotYet when `o` is one
    // of the things this component takes presses on (its own object, or one it tests in
    // OnPointer) but its step is not open; NoSay for anything else. One Ready is enough.
    // This one says nothing of anything, and marks the component so that later presses skip it:
    // an override never calls it.
    virtual PressReadiness ReadinessOf(const SceneObject& o) const {
        saysNothingOfPresses_ = true;
        return PressReadiness::NoSay;
    }
    // True when ReadinessOf speaks only of this component's own object (a drag of its piece), so
    // that a press over many objects asks it only about its own.
    virtual bool SpeaksOnlyOfItsObject() const { return false; }
    // Known once the default ReadinessOf above was asked.
    bool SaysNothingOfPresses() const { return saysNothingOfPresses_; }
    virtual void OnTriggerEnter2D(BoxCollider2D& other) {}

private:
    friend class SceneObject;
    friend class Runtime;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool removed_ = false;
    bool awoken_ = false;
    bool started_ = false;
    mutable bool saysNothingOfPresses_ = false;
    const ClassInfo* class_ = nullptr; // Class(), kept once the component is on an object
    std::vector<std::shared_ptr<SequenceState>, blocks::Allocator<std::shared_ptr<SequenceState>>> sequences_;
};

// Declares the class table of a component class; define Info() in the .cpp with ClassBuilder.
#define CP_COMPONENT(T)                                                        \
public:                                                                        \
    using ClassTableOf = T;                                                    \
    static const ::cp::ClassInfo& Info();                                      \
    const ::cp::ClassInfo& Class() const override { return T::Info(); }

} // namespace cp
