/*
 * Turns a scene file into live objects in two stages with plain SceneData between them.
 * ReadSceneFile and ParseScene read and check the JSON without a Runtime, so they can run on
 * another thread; BuildScene then makes the objects in the runtime and sets their fields. Parsing
 * first collects the names in the file, then reads the objects against that set, then checks the
 * methods that fields bind. The reading helpers throw LoadError, and ParseScene turns it into the
 * error of its result. CheckAnimationEvents is a separate step because it needs the clip library.
 */
#include "platform/SceneLoader.h"

#include <map>
#include <set>

#include "platform/Animator.h"
#include "platform/ClassBuilder.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace cp {
namespace {

// Thrown by the reading helpers with a complete message, file and object path included. It does
// not derive from std::exception, so ParseScene needs a catch of its own for it.
struct LoadError {
    std::string message;
};

// Our scenes are a few kilobytes and a few levels deep; these leave room and stop anything absurd
// before it costs memory, time or stack.
constexpr std::size_t kMaxSceneBytes = 4 << 20;
constexpr int kMaxObjectDepth = 24;
constexpr std::size_t kMaxMessageChars = 360;

// An empty result means no problem, as in the other checks here. The limit is inclusive: 4 << 20
// is 4194304 bytes, which pass, and one byte more is refused.
std::string SizeProblem(std::size_t bytes) {
    if (bytes <= kMaxSceneBytes) return {};
    return "is larger than " + std::to_string(kMaxSceneBytes) + " bytes";
}

// Root objects have depth 1, so a chain of 24 nested objects passes and the 25th is refused.
// ReadObject asks this before anything else, which bounds its own recursion.
std::string DepthProblem(int depth) {
    if (depth <= kMaxObjectDepth) return {};
    return "children nested deeper than " + std::to_string(kMaxObjectDepth) + " levels";
}

// Stands in for the resolver while the file is being checked: no object exists yet, so Resolve has
// nothing to give and only Has is meaningful.
class NameChecker : public ObjectResolver {
public:
    std::set<std::string> names;
    std::shared_ptr<SceneObject> Resolve(const std::string&) const override { return nullptr; }
    bool Has(const std::string& name) const override { return names.count(name) > 0; }
};

// Used while building. It holds shared ownership of the objects, so they stay alive at least until
// BuildScene has set the fields.
class NameResolver : public ObjectResolver {
public:
    std::map<std::string, std::shared_ptr<SceneObject>> byName;
    std::shared_ptr<SceneObject> Resolve(const std::string& name) const override {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    }
    bool Has(const std::string& name) const override { return byName.count(name) > 0; }
};

// Enters each object under its bare name and its path: Canvas with a child Play gives "Canvas",
// "Play" and "Canvas/Play". Malformed entries are skipped without a word because ReadObject goes
// over the same JSON afterwards and reports them with their place.
void CollectNames(const nlohmann::json& objects, const std::string& prefix, NameChecker& names) {
    if (!objects.is_array()) return;
    for (auto& o : objects) {
        if (!o.is_object() || !o.contains("name") || !o["name"].is_string()) continue;
        std::string n = o["name"].get<std::string>();
        names.names.insert(n);
        names.names.insert(prefix + n);
        if (o.contains("children")) CollectNames(o["children"], prefix + n + "/", names);
    }
}

// The value must already be known to be a number; the callers test that first so that they can
// word their own error.
float ReadNumber(const nlohmann::json& v, const std::string& where) {
    if (!detail::FitsFloat(v)) throw LoadError{where + ": number out of range: " + JsonPreview(v)};
    return v.get<float>();
}

// The fallback supplies only a missing z: a scale of [3, 4] becomes 3, 4, 1. With uniformNumber a
// lone number fills all axes, so a scale of 2 becomes 2, 2, 2.
Vec3 ReadVector(const nlohmann::json& v, Vec3 fallback, bool uniformNumber, const std::string& where) {
    if (uniformNumber && v.is_number()) {
        float f = ReadNumber(v, where);
        return {f, f, f};
    }
    if (!v.is_array() || v.size() < 2 || v.size() > 3)
        throw LoadError{where + ": expected an array of 2 or 3 numbers" + (uniformNumber ? " or one number" : "")};
    for (auto& e : v) {
        if (!e.is_number()) throw LoadError{where + ": expected numbers"};
        // Called for its range check alone; the values are read again in the return below.
        ReadNumber(e, where);
    }
    return {v[0].get<float>(), v[1].get<float>(), v.size() > 2 ? v[2].get<float>() : fallback.z};
}

// Reads one object and, by recursion, its children. Unknown keys are errors rather than ignored,
// so a misspelt field cannot go unnoticed. The name set must already cover the whole file, since a
// field may refer to an object that comes later.
ObjectData ReadObject(const nlohmann::json& j, const std::string& parentPath, const NameChecker& names, const std::string& file,
                      int depth = 1) {
    // Until the object's own name is known, errors can only say which parent it sits under; after
    // that, where gives its full path.
    const std::string under = parentPath.empty() ? "" : "under \"" + OneLine(parentPath, 2 * kQuotedChars) + "\": ";
    if (auto problem = DepthProblem(depth); !problem.empty()) throw LoadError{file + ": " + under + problem};
    if (!j.is_object()) throw LoadError{file + ": " + under + "an object must be a JSON object"};
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw LoadError{file + ": " + under + "an object has no \"name\""};
    ObjectData o;
    o.name = j["name"].get<std::string>();
    const std::string path = parentPath.empty() ? o.name : parentPath + "/" + o.name;
    const std::string where = file + ": object \"" + OneLine(path, 2 * kQuotedChars) + "\"";
    for (auto& [key, v] : j.items()) {
        if (key == "name") continue;
        if (key == "active") {
            if (!v.is_boolean()) throw LoadError{where + ": field \"active\": expected true or false"};
            o.active = v.get<bool>();
        } else if (key == "position") {
            o.position = ReadVector(v, {}, false, where + ": field \"position\"");
        } else if (key == "rotation") {
            // A lone number is a turn about z, so 90 becomes 0, 0, 90, unlike scale, where it
            // would fill all three axes.
            if (v.is_number()) o.rotation = {0, 0, ReadNumber(v, where + ": field \"rotation\"")};
            else o.rotation = ReadVector(v, {}, false, where + ": field \"rotation\"");
        } else if (key == "scale") {
            o.scale = ReadVector(v, {1, 1, 1}, true, where + ": field \"scale\"");
        } else if (key == "components") {
            if (!v.is_array()) throw LoadError{where + ": field \"components\": expected an array"};
            for (auto& cj : v) {
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    throw LoadError{where + ": a component has no \"type\""};
                const std::string type = cj["type"].get<std::string>();
                const ClassInfo* cls = ClassRegistry::Get().Find(type);
                // A registered class that has no create function is refused like an unknown one,
                // because BuildObject calls create without testing it.
                if (!cls || !cls->create) throw LoadError{where + ": component \"" + OneLine(type) + "\": no such component"};
                ComponentData c;
                c.cls = cls;
                for (auto& [fk, fv] : cj.items()) {
                    if (fk == "type") continue;
                    const std::string fwhere = where + ": component \"" + type + "\": field \"" + OneLine(fk) + "\"";
                    // Handled ahead of FindField because it is a setting of the component itself,
                    // stored apart from the class's fields.
                    if (fk == "enabled") {
                        if (!fv.is_boolean()) throw LoadError{fwhere + ": expected true or false"};
                        c.enabled = fv.get<bool>();
                        continue;
                    }
                    const FieldInfo* f = cls->FindField(fk);
                    if (!f) throw LoadError{fwhere + ": no such field"};
                    std::string problem = f->check(fv, names);
                    if (!problem.empty()) throw LoadError{fwhere + ": " + OneLine(problem, 4 * kQuotedChars)};
                    // The value is kept as JSON together with its field description; BuildScene
                    // applies it once there are objects to refer to.
                    c.fields.emplace_back(f, fv);
                }
                o.components.push_back(std::move(c));
            }
        } else if (key == "children") {
            if (!v.is_array()) throw LoadError{where + ": field \"children\": expected an array"};
            for (auto& ch : v) o.children.push_back(ReadObject(ch, path, names, file, depth + 1));
        } else {
            throw LoadError{where + ": field \"" + OneLine(key) + "\": no such field"};
        }
    }
    return o;
}

// Makes the object, then its components, then its children, so parents come before children in
// made. Field values are not set here; made records what is still to be filled in, and its
// pointers into the data require that data to outlive the build.
SceneObject* BuildObject(Runtime& rt, const ObjectData& d, SceneObject* parent, const std::string& prefix, NameResolver& names,
                         std::vector<std::pair<Component*, const ComponentData*>>& made) {
    SceneObject* o = rt.CreateObject(d.name, parent);
    auto self = o->shared_from_this();
    // emplace keeps the first entry, so with A/Play and B/Play in that order the bare name "Play"
    // means the one under A, while "B/Play" still reaches the other.
    names.byName.emplace(d.name, self);
    names.byName.emplace(prefix + d.name, self);
    o->transform().SetLocalPosition(d.position);
    o->transform().SetLocalEulerAngles(d.rotation);
    o->transform().SetLocalScale(d.scale);
    if (!d.active) o->SetActive(false);
    for (auto& cd : d.components) {
        auto c = cd.cls->create();
        c->SetEnabled(cd.enabled);
        // The raw pointer is taken before the move below hands the component to its object.
        made.emplace_back(c.get(), &cd);
        o->AttachWithoutHooks(std::move(c));
    }
    for (auto& ch : d.children) BuildObject(rt, ch, o, prefix + d.name + "/", names, made);
    return o;
}

// ---- methods named by scene data ----

// Every object of a file with its path ("Canvas/Play"), for the binding checks.
struct PlacedObject {
    // Points into the SceneData being checked, so a list of these is valid only while that data
    // stays unchanged.
    const ObjectData* data;
    std::string path;
};

void PlaceObjects(const std::vector<ObjectData>& objects, const std::string& prefix, std::vector<PlacedObject>& out) {
    for (auto& o : objects) {
        out.push_back({&o, prefix + o.name});
        PlaceObjects(o.children, prefix + o.name + "/", out);
    }
}

// One component with the method is enough, whether or not it is enabled.
bool HasMethod(const ObjectData& o, const std::string& method) {
    for (auto& c : o.components)
        if (c.cls && c.cls->FindMethod(method)) return true;
    return false;
}

// A button (or any field that binds a method) naming a method that no component of its target
// has: the error names the file, the object and the method.
std::string CheckMethodBindings(const SceneData& data) {
    std::vector<PlacedObject> all;
    PlaceObjects(data.objects, "", all);
    for (auto& p : all)
        for (auto& c : p.data->components)
            for (auto& [f, v] : c.fields) {
                // Only fields that bind a method and hold an object with a textual method are
                // looked at; other shapes pass here.
                if (!f->bindsMethod || !v.is_object() || !v.contains("method") || !v["method"].is_string()) continue;
                const std::string method = v["method"].get<std::string>();
                const std::string target = v.contains("target") && v["target"].is_string() ? v["target"].get<std::string>() : "";
                bool found = false, named = false;
                for (auto& q : all) {
                    // An empty target means the object that holds the field. Otherwise the target
                    // may be a bare name or a path, so "Play" and "Canvas/Play" both match the
                    // Play under Canvas, and the search goes on over further matches until one has
                    // the method.
                    if (target.empty() ? q.data != p.data : q.data->name != target && q.path != target) continue;
                    named = true;
                    if (HasMethod(*q.data, method)) { found = true; break; }
                }
                // A target that matches no object in the file leaves named false and is not
                // reported by this check.
                if (!found && named)
                    return data.file + ": object \"" + p.path + "\": component \"" + c.cls->name + "\": field \"" + f->name +
                           "\": no component of \"" + (target.empty() ? p.data->name : target) + "\" has a method " + method;
            }
    return {};
}

} // namespace

// Returns the first problem found, or an empty string. Each clip named in an Animator's states is
// looked up, and its events must name methods found on the Animator's own object; parents and
// children do not count. Callers run it before building, while refusing the scene costs nothing.
std::string CheckAnimationEvents(const SceneData& data, ClipLibrary& clips) {
    std::vector<PlacedObject> all;
    PlaceObjects(data.objects, "", all);
    for (auto& p : all)
        for (auto& c : p.data->components) {
            if (c.cls != &Animator::Info()) continue;
            for (auto& [f, v] : c.fields) {
                if (f->name != "states" || !v.is_object()) continue;
                for (auto& [state, path] : v.items()) {
                    if (!path.is_string()) continue;
                    auto clip = clips.Find(path.get<std::string>());
                    if (!clip) continue; // reported by the library; the state plays nothing
                    for (auto& e : clip->events)
                        if (!HasMethod(*p.data, e.method))
                            return OneLine(data.file + ": object \"" + p.path + "\": animator state \"" + state + "\": clip \"" +
                                               clip->path + "\" calls " + e.method + ", which no component of \"" + p.data->name + "\" has",
                                           kMaxMessageChars);
                }
            }
        }
    return {};
}

// The result holds either data or an error, never both, since data is moved in as the last step
// that can follow a success. The label starts the messages made here and is kept as the data's
// file name for later checks.
SceneReadResult ParseScene(const std::string& text, const std::string& label) {
    SceneReadResult out;
    if (auto problem = SizeProblem(text.size()); !problem.empty()) {
        out.error = label + ": " + problem;
        return out;
    }
    nlohmann::json j;
    if (std::string problem; !ParseJsonInput(text, j, problem)) {
        out.error = label + ": " + problem;
        return out;
    }
    try {
        if (!j.is_object()) throw LoadError{label + ": a scene file must be a JSON object with \"objects\""};
        // At the top level "name" and "comment" are accepted but not used; any other key besides
        // "objects" is an error.
        for (auto& [k, v] : j.items())
            if (k != "objects" && k != "name" && k != "comment") throw LoadError{label + ": field \"" + OneLine(k) + "\": no such field"};
        if (!j.contains("objects") || !j["objects"].is_array()) throw LoadError{label + ": field \"objects\": expected an array"};
        NameChecker names;
        // Has to finish before the first ReadObject, as the first object may refer to the last
        // one.
        CollectNames(j["objects"], "", names);
        auto data = std::make_shared<SceneData>();
        data->file = label;
        for (auto& o : j["objects"]) data->objects.push_back(ReadObject(o, "", names, label));
        // Runs after all objects are read, because the target of a binding may come later in the
        // file than the field naming it.
        if (std::string problem = CheckMethodBindings(*data); !problem.empty()) throw LoadError{problem};
        out.data = std::move(data);
    } catch (const LoadError& e) {
        out.error = OneLine(e.message, kMaxMessageChars); // names from the file are already cut; this is the last guard
    } catch (const std::exception& e) {
        // Exceptions of the JSON and standard libraries do not know the file, so the label is
        // added here.
        out.error = label + ": " + OneLine(e.what(), 4 * kQuotedChars);
    }
    return out;
}

// The same shown path serves for read errors and as the parse label, so both kinds of message name
// the file alike.
SceneReadResult ReadSceneFile(const std::filesystem::path& file) {
    std::string text, problem;
    if (!ReadInputFile(file, kMaxSceneBytes, text, problem)) return {nullptr, ShownPath(file) + ": " + problem};
    return ParseScene(text, ShownPath(file));
}

// Returns the roots in file order as plain pointers that own nothing. Components are attached
// without their hooks, so waking the objects is left to the caller.
std::vector<SceneObject*> BuildScene(Runtime& rt, const SceneData& data) {
    NameResolver names;
    std::vector<std::pair<Component*, const ComponentData*>> made;
    std::vector<SceneObject*> roots;
    // Roots get an empty prefix, so the path of a root is simply its name.
    for (auto& o : data.objects) roots.push_back(BuildObject(rt, o, nullptr, "", names, made));
    // Fields are set once every object exists, so references reach any object of the file.
    for (auto& [c, cd] : made)
        for (auto& [f, v] : cd->fields) f->apply(*c, v, names);
    return roots;
}

} // namespace cp
