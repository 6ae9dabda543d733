#pragma once
// A UI canvas drawn over the scene in screen space. Canvas units match world units at the
// game's camera size (10 units of view height), centred on the view, and ignore the camera's
// position. The UI takes a press before the scene objects under it.
//
// A canvas with `worldSpace` set lies in the scene instead: its elements' positions are world
// positions, they move across the view with the camera like sprites and are drawn among the
// sprites by the canvas's sorting order; presses reach them as on any canvas.
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class Canvas : public Component {
    CP_COMPONENT(Canvas)
public:
    int sortingOrder = 0;
    bool worldSpace = false;
};

// The canvas an element belongs to: the nearest one on the object or above it (nullptr for none).
Canvas* CanvasOf(const SceneObject& element);

// Rectangle of a UI element in canvas units: centre at the object's position (seen from the
// main camera on a world-space canvas), `size` scaled.
struct UiRect {
    Vec2 center, half;
    bool contains(Vec2 p) const {
        return p.x >= center.x - half.x && p.x <= center.x + half.x && p.y >= center.y - half.y &&
               p.y <= center.y + half.y;
    }
};

class Image : public Component {
    CP_COMPONENT(Image)
public:
    std::string sprite; // none: a plain rectangle of `color`
    Color color{1, 1, 1, 1};
    Vec2 size{1, 1};
    bool raycastTarget = true; // blocks presses to what lies below
    bool sliced = false;
    UiRect rect() const;
};

enum class TextAlign { Left, Center, Right };

class Text : public Component {
    CP_COMPONENT(Text)
public:
    std::string text;
    float fontSize = 0.5f; // line height in canvas units
    Color color{0.2f, 0.2f, 0.3f, 1};
    Vec2 size{4, 1};
    TextAlign align = TextAlign::Center;
    bool bold = true;
    UiRect rect() const;
};

// What a button click calls: `method` on every component of the object named `target` (the
// button's own object when empty), with `argument` when `hasArgument`.
struct ClickBinding {
    std::string target, method;
    bool hasArgument = false;
    int argument = 0;
};

class SceneObject;
// Runs the click binding of the button on `self`; a missing target or method is logged, naming
// the button.
void RunClickBinding(const ClickBinding& binding, SceneObject& self);

class Button : public Component {
    CP_COMPONENT(Button)
public:
    bool interactable = true;
    ClickBinding onClick;
    // Its click plays a sound of its own (a box's click): the press is answered by the look alone,
    // so a press sounds once.
    bool ownClickSound = false;
    // Where the button takes presses: its Image's rectangle, or `size` when it has none.
    Vec2 size{1, 1};
    UiRect rect() const;
    // Binds the click in code: `method` (named by member) on the object named `target`, the
    // button's own object when empty.
    void Bind(std::string target, Callback method);
    template <class T> void Bind(std::string target, void (T::*method)(int), int argument) {
        const MethodInfo* m = MethodOf(method);
        onClick = {std::move(target), m ? m->name : std::string(), true, argument};
    }
    // Runs the binding (the click itself; presses are routed by the runtime).
    void Click();
    // Dimmed look while not interactable.
    static constexpr float kDisabledDim = 0.5f;
};

// Marks every button in `root`'s tree, scene buttons too, as one whose click sounds by itself
// (a box that plays its own click): their presses are answered by the look alone.
void MarkOwnClickSound(SceneObject& root);

} // namespace cp
