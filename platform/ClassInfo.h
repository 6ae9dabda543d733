#pragma once
// Calls by name: each component class lists, in one small table, the argument-less methods (or
// methods taking one integer) that can be reached by name, and the fields that scene data sets.
// Tween completions, delayed calls, button clicks and animation events all go through it.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace cp {

class Component;
class SceneObject;

// Resolves object names of a scene file while its fields are applied.
class ObjectResolver {
public:
    virtual ~ObjectResolver() = default;
    virtual std::shared_ptr<SceneObject> Resolve(const std::string& name) const = 0;
    virtual bool Has(const std::string& name) const = 0;
};

struct MethodInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(Component&, int)> call;
    std::any member; // the member function itself, so that code can name the method by member
};

struct FieldInfo {
    std::string name;
    // Empty when `value` fits; otherwise what is wrong, for the loader's error message.
    std::function<std::string(const nlohmann::json& value, const ObjectResolver& names)> check;
    std::function<void(Component&, const nlohmann::json& value, const ObjectResolver& names)> apply;
    // The value names a method to call ({"target", "method", "argument"}), which the scene
    // loader checks against the target's components.
    bool bindsMethod = false;
};

struct ClassInfo {
    std::string name;
    const ClassInfo* base = nullptr;
    std::vector<MethodInfo> methods;
    std::vector<FieldInfo> fields;
    std::function<std::shared_ptr<Component>()> create; // empty for abstract classes
    // The same from kept small blocks (platform/SmallBlocks.h): a component added in play.
    std::function<std::shared_ptr<Component>()> createInPlay;

    const MethodInfo* FindMethod(const std::string& method) const;
    const FieldInfo* FindField(const std::string& field) const;
    // Whether this class is `other` or derives from it: a bit test for the first kMostKinds
    // classes (what every scan over the components of a frame asks, through Component::As),
    // a walk up the bases for the rest.
    bool IsA(const ClassInfo& other) const {
        if (kind >= 0 && other.kind >= 0 && other.kind < kMostKinds) return (kinds[other.kind / 64] >> (other.kind % 64)) & 1;
        return IsAByBases(other);
    }
    // Gives the class its kind number and marks the kinds of itself and every class above it;
    // the class table is complete (ClassBuilder::build does it).
    void TakeKind();

    static constexpr int kMostKinds = 128;
    int kind = -1;            // a small number of this class's own, given out as tables are built
    uint64_t kinds[2] = {};   // the kinds of this class and of every class above it

private:
    bool IsAByBases(const ClassInfo& other) const;
};

// The next kind number: every class table takes one (ClassInfo::TakeKind), and so does every
// other type the runtime keeps a list of components for (Runtime::LiveComponents).
int NewClassKind();

// Every component class that scene files may name.
class ClassRegistry {
public:
    static ClassRegistry& Get();
    void Add(const ClassInfo& info);
    const ClassInfo* Find(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    std::vector<const ClassInfo*> classes_;
};

} // namespace cp
