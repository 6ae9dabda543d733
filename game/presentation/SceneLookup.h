#pragma once
// Finding what a step works on. The scene data is expected to hold every named object; when it
// does not, the step writes one line naming what is missing and goes on without it.
#include <set>
#include <string>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/SpriteButton.h"
#include "platform/Ui.h"

namespace cp {

class Component;
struct PointerEvent;

// Where a stage's controller sits and what a piece that reports to it says when it is missing.
// Each controller class names its own: `static constexpr StageController kController{...};`.
struct StageController {
    const char* object; // the object that carries it ("Mixing")
    const char* what;   // how the line names it ("Mixing controller")
    const char* then;   // what follows for the child ("the stage cannot go on from here")
};

// The lookups of one component that uses many named objects (a stage's controller, a drag): each
// missing object or component is named once, in a line that starts with who looks ("Mixing",
// "DragBox on \"Box1\""), and the caller goes on without it.
class SceneLookup {
public:
    explicit SceneLookup(std::string who) : who_(std::move(who)) {}
    // Lines start with the owner's class on its object: `Drag on "NAME"`.
    explicit SceneLookup(const Component& owner) : owner_(&owner) {}
    // Lines start with the owner's class alone: `Mixing`.
    enum ClassOnly { kClassOnly };
    SceneLookup(const Component& owner, ClassOnly) : owner_(&owner), classOnly_(true) {}

    std::string who() const;

    // The active object `name`.
    SceneObject* Need(const std::string& name);
    // The component T (described as `what`) of the active object `name`.
    template <class T> T* ComponentOf(const std::string& name, const char* what);
    SpriteRenderer* RendererOf(const std::string& name) { return ComponentOf<SpriteRenderer>(name, "sprite renderer"); }
    // The controller T that a piece reports to, on the active object `name`; the line says it is
    // missing (`what`, e.g. "Mixing controller") and what follows (`then`).
    template <class T> T* Controller(const std::string& name, const char* what, const char* then);
    template <class T> T* Controller() { return Controller<T>(T::kController.object, T::kController.what, T::kController.then); }

    // The stage's one hint arrow ("Arrow") made clear, or shown with its alpha.
    void HideArrow() { SetArrowAlpha(0); }
    void SetArrowAlpha(float alpha) {
        if (SpriteRenderer* r = RendererOf("Arrow")) r->color = {1, 1, 1, alpha};
    }

    // What a step does to a named object, each skipped (the object or component named once)
    // when the scene lacks it.
    bool Over(const std::string& name, const PointerEvent& e); // a press on its sprite
    void SetColor(const std::string& name, Color c);
    void SetAlpha(const std::string& name, float alpha) { SetColor(name, {1, 1, 1, alpha}); }
    void SetMaterialAlpha(const std::string& name, float alpha);
    void SetSprite(const std::string& name, const std::string& sprite);
    void PlayEffect(const std::string& name);
    void StopEffect(const std::string& name);
    void PlaySound(const std::string& name);
    void StopSound(const std::string& name);
    void EnableAnimator(const std::string& name, bool on);
    void EnableButton(const std::string& name, bool on);
    // Re-parents keeping the world pose; to the scene root when `parentName` is empty.
    void Reparent(const std::string& name, const std::string& parentName);
    // Its sprite's sorting order, and that of its child 0 (its content) one above.
    void SortWithContent(const std::string& name, int order);

    // A referenced object (the field `field` the scene sets): its component T, shown or hidden,
    // its button switched (its scene button if it has one, else its UI button). An empty
    // reference or a missing component is named once.
    template <class T> T* ComponentOf(const ObjectRef& ref, const char* field, const char* what);
    void SetActive(const ObjectRef& ref, bool on, const char* field);
    void SetButtonEnabled(const ObjectRef& ref, bool on, const char* field);

    // Writes "WHO: `line`" the first time `key` comes.
    void ReportOnce(const std::string& key, const std::string& line);

private:
    std::string who_;
    const Component* owner_ = nullptr;
    bool classOnly_ = false;
    std::set<std::string> reported_;
};

template <class T> T* SceneLookup::ComponentOf(const std::string& name, const char* what) {
    SceneObject* o = Need(name);
    if (!o) return nullptr;
    T* c = o->GetComponent<T>();
    if (!c) ReportOnce(name + " " + what, "\"" + name + "\" has no " + what + "; the stage goes on without it");
    return c;
}

template <class T> T* SceneLookup::ComponentOf(const ObjectRef& ref, const char* field, const char* what) {
    SceneObject* o = ref.get();
    if (!o) {
        ReportOnce(field, std::string(field) + " is not set");
        return nullptr;
    }
    T* c = o->GetComponent<T>();
    if (!c) ReportOnce(std::string(field) + " " + what, "\"" + o->name() + "\" (" + field + ") has no " + what);
    return c;
}

template <class T> T* SceneLookup::Controller(const std::string& name, const char* what, const char* then) {
    SceneObject* o = Rt().Find(name);
    T* c = o ? o->GetComponent<T>() : nullptr;
    if (!c) ReportOnce("controller " + name, "no active \"" + name + "\" with the " + what + "; " + then);
    return c;
}

} // namespace cp
