/*
 * Gives the canvas, image, text and button components their class descriptions, works out where an
 * element lies on the view, and carries out a button's click. Each description is built on the
 * first call of its Info() and the same object is returned from then on. The rect() methods lead
 * to RectOf, which asks CanvasOf whether the element must be seen from the main camera. A click
 * passes from Button::Click to RunClickBinding, which looks the target up by name and calls the
 * bound method on it.
 */
#include "platform/Ui.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/SpriteButton.h"

namespace cp {

// This has to stay above Text::Info(): a template specialisation must be declared before the first
// use that would instantiate it. A new TextAlign value needs a row here too.
template <> struct EnumNames<TextAlign> {
    static constexpr std::pair<TextAlign, const char*> table[] = {
        {TextAlign::Left, "left"}, {TextAlign::Center, "center"}, {TextAlign::Right, "right"}};
};

namespace {
// The scale is read as the length of the transformed axes, so a turned or mirrored element keeps a
// positive half size. With size {4, 1} and a world scale of 2 the half is {4, 1}. The rectangle
// itself stays upright: rotation is not carried into it.
UiRect RectOf(const Component& c, Vec2 size) {
    const Transform& t = c.transform();
    Vec3 p = t.position();
    Mat4 m = t.localToWorld();
    // The half size along the element's own axes, scaled by its world scale.
    float sx = m.vector({1, 0, 0}).length(), sy = m.vector({0, 1, 0}).length();
    UiRect r{{p.x, p.y}, {size.x * sx / 2, size.y * sy / 2}};
    // Without a main camera a world-space element keeps its plain world rectangle.
    if (Canvas* cv = CanvasOf(c.object()); cv && cv->worldSpace) {
        // World units seen from the main camera, in canvas units of the view.
        if (Camera* cam = c.object().runtime().mainCamera()) {
            Vec3 eye = cam->transform().position();
            // The view is twice orthographicSize high. With a kViewHeight of 10, a size of 5 gives
            // k = 1 and a size of 2.5 gives k = 2, so a zoomed-in camera makes elements larger and
            // moves them further from the centre.
            float k = kViewHeight / (2 * cam->orthographicSize);
            r.center = {(p.x - eye.x) * k, (p.y - eye.y) * k};
            r.half = {r.half.x * k, r.half.y * k};
        }
    }
    return r;
}
} // namespace

Canvas* CanvasOf(const SceneObject& element) {
    for (const SceneObject* o = &element; o; o = o->parent())
        if (auto* cv = o->GetComponent<Canvas>()) return cv;
    return nullptr;
}

const ClassInfo& Canvas::Info() {
    static const ClassInfo info = ClassBuilder<Canvas>("Canvas")
                                      .field("sortingOrder", &Canvas::sortingOrder)
                                      .field("worldSpace", &Canvas::worldSpace)
                                      .build();
    return info;
}

const ClassInfo& Image::Info() {
    static const ClassInfo info = ClassBuilder<Image>("Image")
                                      .field("sprite", &Image::sprite)
                                      .field("color", &Image::color)
                                      .field("size", &Image::size)
                                      .field("raycastTarget", &Image::raycastTarget)
                                      .field("sliced", &Image::sliced)
                                      .build();
    return info;
}
UiRect Image::rect() const { return RectOf(*this, size); }

const ClassInfo& Text::Info() {
    static const ClassInfo info = ClassBuilder<Text>("Text")
                                      .field("text", &Text::text)
                                      .field("fontSize", &Text::fontSize)
                                      .field("color", &Text::color)
                                      .field("size", &Text::size)
                                      .field("align", &Text::align)
                                      .field("bold", &Text::bold)
                                      .build();
    return info;
}
UiRect Text::rect() const { return RectOf(*this, size); }

const ClassInfo& Button::Info() {
    static const ClassInfo info = ClassBuilder<Button>("Button")
                                      .field("interactable", &Button::interactable)
                                      .contentField("ownClickSound", &Button::ownClickSound)
                                      .field("onClick", &Button::onClick)
                                      .field("size", &Button::size)
                                      .build();
    return info;
}

void Button::Bind(std::string target, Callback method) {
    // The whole binding is replaced, so an argument left by an earlier Bind does not linger.
    onClick = {std::move(target), method.name(), false, 0};
}

UiRect Button::rect() const {
    if (auto* img = GetComponent<Image>()) return img->rect();
    return RectOf(*this, size);
}

void Button::Click() { RunClickBinding(onClick, object()); }

void RunClickBinding(const ClickBinding& onClick, SceneObject& self) {
    // No method means nothing is bound, which is no error and logs nothing. The Bind with an
    // argument also ends here when its member had no registered name.
    if (onClick.method.empty()) return;
    SceneObject* target = onClick.target.empty() ? &self : self.runtime().FindAny(onClick.target);
    if (!target) {
        LogWarning("button \"" + self.name() + "\": no object named \"" + onClick.target + "\" for its click");
        return;
    }
    // The flag decides, not the value: 0 is a real argument when hasArgument is set.
    if (onClick.hasArgument) target->CallMethod(onClick.method, onClick.argument);
    else target->CallMethod(onClick.method);
}

// Marks only the tree as it stands at the call. Buttons added below `root` later need another
// call, and nothing here takes the mark off again.
void MarkOwnClickSound(SceneObject& root) {
    if (auto* b = root.GetComponent<Button>()) b->ownClickSound = true;
    if (auto* b = root.GetComponent<SpriteButton>()) b->ownClickSound = true;
    for (auto& child : root.children()) MarkOwnClickSound(*child);
}

} // namespace cp
