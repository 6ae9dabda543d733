#pragma once
// Scene files: one JSON file per scene under content/scenes/, named "<build index>-<name>.json".
// The whole file is checked before anything is built, so a broken file changes nothing; every
// error names the file, the object and the field.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ClassInfo.h"
#include "platform/Math.h"

namespace cp {

class ClipLibrary;
class Runtime;
class SceneObject;

struct ComponentData {
    const ClassInfo* cls = nullptr;
    bool enabled = true;
    std::vector<std::pair<const FieldInfo*, nlohmann::json>> fields;
};

struct ObjectData {
    std::string name;
    bool active = true;
    Vec3 position{}, rotation{}, scale{1, 1, 1};
    std::vector<ComponentData> components;
    std::vector<ObjectData> children;
};

struct SceneData {
    std::string file; // for messages
    std::vector<ObjectData> objects;
};

struct SceneReadResult {
    std::shared_ptr<SceneData> data; // nullptr on error
    std::string error;
};

// `label` names the source in messages (usually the file's path).
SceneReadResult ParseScene(const std::string& text, const std::string& label);
SceneReadResult ReadSceneFile(const std::filesystem::path& file);

// Checks that every event of the clips the scene's animators play names a method that a
// component of the animated object has: "" when they all do, otherwise the error, naming the
// file, the object and the method. Needs the clips, so it runs where they are loaded.
std::string CheckAnimationEvents(const SceneData& data, ClipLibrary& clips);

// Builds the objects of `data` as new root objects of `rt`; fields are set and references
// resolved, but no hook has run yet. Returns the new roots.
std::vector<SceneObject*> BuildScene(Runtime& rt, const SceneData& data);

} // namespace cp
