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
// Small numbers for the classes that components are asked about (Component::As), given out in
// the order they are first asked for.
int NewKindSlot();
template <class T> int KindSlot() {
    static const int slot = NewKindSlot();
    return slot;
}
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

    // This component as a T (of class T or one derived from it), or nullptr: what dynamic_cast
    // says, asked once per component and class and then kept in two bits, so that the scans over
    // every component each frame cost a bit test instead of a walk of the type information.
    template <class T> T* As() {
        if constexpr (std::is_same_v<T, Component>) {
            return this;
        } else if constexpr (!std::is_base_of_v<Component, T>) {
            return dynamic_cast<T*>(this);
        } else {
            const int slot = detail::KindSlot<T>();
            if (slot >= kKindSlots) return dynamic_cast<T*>(this);
            const uint64_t bit = uint64_t{1} << (slot % 64);
            const int word = slot / 64;
            if (!(kindsAsked_[word] & bit)) {
                kindsAsked_[word] |= bit;
                if (dynamic_cast<T*>(this)) kinds_[word] |= bit;
            }
            return (kinds_[word] & bit) ? static_cast<T*>(this) : nullptr;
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
    // Of the classes asked about through As: which were asked, and which this component is.
    static constexpr int kKindSlots = 128;
    uint64_t kindsAsked_[2] = {};
    uint64_t kinds_[2] = {};
    std::vector<std::shared_ptr<SequenceState>> sequences_;
};

// Declares the class table of a component class; define Info() in the .cpp with ClassBuilder.
#define CP_COMPONENT(T)                                                        \
public:                                                                        \
    static const ::cp::ClassInfo& Info();                                      \
    const ::cp::ClassInfo& Class() const override { return T::Info(); }

} // namespace cp
