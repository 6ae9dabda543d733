/*
 * Finds scene objects by name and logs each miss once per lookup instance, under the name of
 * whoever asked.
 */
#include "game/presentation/SceneLookup.h"

#include "platform/Component.h"

namespace cp {

std::string SceneLookup::who() const {
    return owner_ ? owner_->Class().name + " on \"" + owner_->name() + "\"" : who_;
}

SceneObject* SceneLookup::Need(const std::string& name) {
    SceneObject* o = Rt().Find(name);
    if (!o) ReportOnce(name, "no active object named \"" + name + "\"; the stage goes on without it");
    return o;
}

void SceneLookup::ReportOnce(const std::string& key, const std::string& line) {
    // insert reports true only for a new key, so a lookup repeated every frame logs once.
    if (reported_.insert(key).second) LogWarning(who() + ": " + line);
}

} // namespace cp
