#pragma once
// Finding what a step works on. The scene data is expected to hold every named object; when it
// does not, the step writes one line naming what is missing and goes on without it.
#include <string>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/SpriteButton.h"
#include "platform/Ui.h"

namespace cp {

// The active object `name`, or nullptr with one log line saying who looked for it.
inline SceneObject* FindOrReport(const std::string& name, const std::string& who) {
    SceneObject* o = Rt().Find(name);
    if (!o) LogWarning(who + ": no active object named \"" + name + "\"");
    return o;
}

// The component T of the active object `name`, or nullptr with one log line.
template <class T> T* FindComponentOrReport(const std::string& name, const std::string& who, const char* what) {
    SceneObject* o = FindOrReport(name, who);
    if (!o) return nullptr;
    T* c = o->GetComponent<T>();
    if (!c) LogWarning(who + ": \"" + name + "\" has no " + what);
    return c;
}

// The component T of a referenced object, or nullptr with one log line.
template <class T> T* ComponentOrReport(const ObjectRef& ref, const std::string& field, const std::string& who, const char* what) {
    SceneObject* o = ref.get();
    if (!o) {
        LogWarning(who + ": " + field + " is not set");
        return nullptr;
    }
    T* c = o->GetComponent<T>();
    if (!c) LogWarning(who + ": \"" + o->name() + "\" (" + field + ") has no " + what);
    return c;
}

// Shows or hides a referenced object; an empty reference is reported.
inline void SetActiveOrReport(const ObjectRef& ref, bool on, const std::string& field, const std::string& who) {
    if (SceneObject* o = ref.get()) o->SetActive(on);
    else LogWarning(who + ": " + field + " is not set");
}

// Switches the button of a referenced object through its enabled flag: its scene button if it
// has one, else its UI button. An empty reference or an object without a button is reported.
inline void SetButtonEnabledOrReport(const ObjectRef& ref, bool on, const std::string& field, const std::string& who) {
    SceneObject* o = ref.get();
    if (!o) {
        LogWarning(who + ": " + field + " is not set");
        return;
    }
    if (auto* b = o->GetComponent<SpriteButton>()) b->SetEnabled(on);
    else if (auto* ui = o->GetComponent<Button>()) ui->SetEnabled(on);
    else LogWarning(who + ": \"" + o->name() + "\" (" + field + ") has no button");
}

} // namespace cp
