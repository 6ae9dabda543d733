#pragma once
// The one pointer path. Each frame the runtime turns its input snapshot into at most one
// PointerEvent (press, drag or release), with the world point and what lies under the pointer
// found once, and hands it on in this order:
//   1. the UI: a press over an element is the UI's (a button clicks on release over itself);
//   2. the pressed collider: a press that the UI did not take goes to the components of the top
//      collider under the pointer (OnPointerDown), which then get OnPointerDrag every frame
//      while the pointer stays down and OnPointerUp when it comes up;
//   3. every active component's OnTouch, then, unless the UI took the event, its OnPointer, in
//      scene order (stage controllers test their taps there).
// While a modal box is up (SetModal), a press reaches only the UI on top (the box covers the
// scene with its dim) and no component's OnPointer: nothing under the box reacts. A hold that
// began before the box opened still ends at its collider, so nothing is left hanging.
// Every press is answered in its own frame (PressFeedback), before anyone handles it: the button
// or tappable sprite under it squashes and ticks, or wiggles with a soft "not yet" while it is not
// ready. Components say what is ready (Component::ReadinessOf), stage controllers for the sprites
// they test in OnPointer too, so those are answered although they have no collider. A press on
// the dim behind a box, or on the box's panel, makes the buttons over the dim pulse, with a soft
// "not yet".
#include <memory>
#include <optional>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/PointerEvent.h"
#include "platform/PressFeedback.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace cp {

class Runtime;

class PointerRouter {
public:
    explicit PointerRouter(Runtime& rt) : rt_(rt) {}
    // Routes what the pointer did in this frame's input (the runtime hands it over after its
    // start step).
    void Route(const Input& input);
    // Canvas units under a window pixel (origin bottom-left).
    Vec2 PixelToCanvas(Vec2 pixel) const;
    Vec2 CanvasToPixel(Vec2 canvas) const;
    // The top UI element that takes presses at a canvas point, or nullptr.
    SceneObject* UiAt(Vec2 canvas) const;
    SceneObject* pressedObject() const { return pressed_.get(); }
    // The box that holds the pointer while it is active (nullptr: none).
    void SetModal(SceneObject* box) { modal_ = box; }
    bool modal() const;
    PressFeedback& feedback() { return feedback_; }
    const PressFeedback& feedback() const { return feedback_; }

private:
    std::optional<PointerEvent> MakeEvent(const Input& in) const;
    void ToUi(PointerEvent& e);
    void ToPressedCollider(PointerEvent& e);
    void ToListeners(PointerEvent& e);
    void AnswerPress(const PointerEvent& e, bool boxUp);
    PressReadiness ReadinessOf(const SceneObject& o, bool& own) const;
    template <class F> void ForEachCanvas(F visit) const; // canvas roots in drawing order
    // A plain see-through rectangle over the whole view: the dim behind a box.
    bool IsDim(const SceneObject& o) const;
    const SceneObject* DimAtOrUnder(const SceneObject& element) const;
    void PointOutButtonsOver(const SceneObject& dim, double now, AudioDevice* audio);
    SceneObject* SpokenForSpriteAt(Vec3 world, PressReadiness& readiness, bool& own) const;

    Runtime& rt_;
    std::vector<Component*> listeners_; // kept for its capacity
    mutable std::vector<Component*> speakers_; // of a press: the listeners that may speak of any object
    mutable std::vector<std::pair<int64_t, Canvas*>> canvases_; // kept for its capacity
    ObjectRef pressed_;       // scene object whose collider took the press
    ObjectRef pressedButton_; // UI button pressed
    ObjectRef modal_;         // a box over the scene that takes every press while active
    PressFeedback feedback_;
};

} // namespace cp
