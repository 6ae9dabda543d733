/*
 * Turns the member pointers of a component class into a ClassInfo whose entries work on a plain
 * Component and JSON. ClassBuilder collects the names, and for each field the member's type picks
 * a FieldTraits, which supplies the two halves of loading: check, which describes a wrong value,
 * and apply, which stores a right one. Most apply functions convert without testing, so check must
 * have passed the same value first. The calls chain, and build() comes last, as it moves the
 * finished table out.
 */
#pragma once
// Builds a component class's table of methods and fields reachable by name:
//
//   const cp::ClassInfo& MainMenu::Info() {
//       static const cp::ClassInfo info = cp::ClassBuilder<MainMenu>("MainMenu")
//           .method("Play", &MainMenu::Play)
//           .field("PolicyBox", &MainMenu::PolicyBox)
//           .build();
//       return info;
//   }
#include <cfloat>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/ClassInfo.h"
#include <vector>

#include "platform/Component.h"
#include "platform/InputFile.h"
#include "platform/JsonInput.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace cp {

// How a field type is read from scene data: check() says what is wrong (empty when fine).
template <class F, class Enable = void> struct FieldTraits;

namespace detail {
// A 32-bit integer: checked before any conversion, so 18446744073709551615 never becomes -1.
inline bool FitsInt32(const nlohmann::json& v) {
    // The JSON library keeps unsigned and signed integers apart, and is_number_integer() is true
    // for both, so the unsigned case goes first. 2147483647 passes and 2147483648 does not; a
    // number written as 3.0 is no integer and fails below.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t(INT32_MAX);
    if (!v.is_number_integer()) return false;
    const int64_t n = v.get<int64_t>();
    return n >= INT32_MIN && n <= INT32_MAX;
}
// A number that a float holds (1e300 would become infinity).
inline bool FitsFloat(const nlohmann::json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // Written as a range that must hold, so a NaN, which fails every such comparison, is refused
    // too.
    return d >= -FLT_MAX && d <= FLT_MAX;
}
// Both bounds are inclusive. Limits of 2 and 3 give "an array of 2 to 3 numbers" in the message,
// equal limits just the one number.
inline std::string NumberArrayError(const nlohmann::json& v, std::size_t lo, std::size_t hi) {
    if (!v.is_array() || v.size() < lo || v.size() > hi)
        return "expected an array of " + std::to_string(lo) + (lo == hi ? "" : " to " + std::to_string(hi)) + " numbers";
    for (auto& e : v) {
        if (!e.is_number()) return "expected numbers in the array";
        if (!FitsFloat(e)) return "number out of range: " + JsonPreview(e);
    }
    return {};
}
// Names of content files in a field (a string, or the strings of an object or array): each must
// name a file inside the content folder. An empty string names none.
inline std::string ContentNamesProblem(const nlohmann::json& v) {
    // A value that is no string passes here, because its type is the business of the field's own
    // check, which contentField runs first.
    auto one = [](const nlohmann::json& e) -> std::string {
        if (!e.is_string() || e.get_ref<const std::string&>().empty()) return {};
        const std::string& name = e.get_ref<const std::string&>();
        const std::string why = ContentNameProblem(name);
        return why.empty() ? why : JsonPreview(e) + " is refused: " + why + "; it must name a file inside the content folder";
    };
    if (!v.is_object() && !v.is_array()) return one(v);
    // Going through a JSON object this way visits its values, so keys are not checked as file
    // names.
    for (auto& e : v)
        if (std::string problem = one(e); !problem.empty()) return problem;
    return {};
}
} // namespace detail

template <> struct FieldTraits<bool> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) { return v.is_boolean() ? "" : "expected true or false"; }
    static void apply(bool& f, const nlohmann::json& v, const ObjectResolver&) { f = v.get<bool>(); }
};
template <> struct FieldTraits<int> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) {
        if (!v.is_number_integer()) return "expected an integer";
        return detail::FitsInt32(v) ? "" : "integer out of range: " + JsonPreview(v);
    }
    // The narrowing keeps the value only because check has held it to 32 bits.
    static void apply(int& f, const nlohmann::json& v, const ObjectResolver&) { f = static_cast<int>(v.get<long long>()); }
};
template <> struct FieldTraits<float> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) {
        if (!v.is_number()) return "expected a number";
        return detail::FitsFloat(v) ? "" : "number out of range: " + JsonPreview(v);
    }
    static void apply(float& f, const nlohmann::json& v, const ObjectResolver&) { f = v.get<float>(); }
};
template <> struct FieldTraits<std::string> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) { return v.is_string() ? "" : "expected a string"; }
    static void apply(std::string& f, const nlohmann::json& v, const ObjectResolver&) { f = v.get<std::string>(); }
};
template <> struct FieldTraits<Vec2> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) { return detail::NumberArrayError(v, 2, 2); }
    static void apply(Vec2& f, const nlohmann::json& v, const ObjectResolver&) { f = {v[0].get<float>(), v[1].get<float>()}; }
};
template <> struct FieldTraits<Vec3> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) { return detail::NumberArrayError(v, 2, 3); }
    static void apply(Vec3& f, const nlohmann::json& v, const ObjectResolver&) {
        // Two numbers are enough: [3, 4] becomes (3, 4, 0).
        f = {v[0].get<float>(), v[1].get<float>(), v.size() > 2 ? v[2].get<float>() : 0.0f};
    }
};
template <> struct FieldTraits<Color> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) { return detail::NumberArrayError(v, 3, 4); }
    static void apply(Color& f, const nlohmann::json& v, const ObjectResolver&) {
        // Alpha may be left out and is then 1, so [1, 0, 0] is an opaque red. The parts need only
        // fit a float; they are not held to 0..1.
        f = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() > 3 ? v[3].get<float>() : 1.0f};
    }
};
template <> struct FieldTraits<ObjectRef> {
    static std::string check(const nlohmann::json& v, const ObjectResolver& names) {
        if (v.is_null()) return {};
        if (!v.is_string()) return "expected the name of an object of this scene";
        return names.Has(v.get<std::string>()) ? "" : "no object named \"" + v.get<std::string>() + "\" in this scene";
    }
    static void apply(ObjectRef& f, const nlohmann::json& v, const ObjectResolver& names) {
        // A null in the data clears the reference, so a field can be set to no object on purpose.
        f = v.is_null() ? ObjectRef() : ObjectRef(names.Resolve(v.get<std::string>()).get());
    }
};
template <> struct FieldTraits<std::map<std::string, std::string>> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) {
        if (!v.is_object()) return "expected an object of names";
        for (auto& [k, e] : v.items())
            if (!e.is_string()) return "expected a string for \"" + OneLine(k) + "\"";
        return {};
    }
    static void apply(std::map<std::string, std::string>& f, const nlohmann::json& v, const ObjectResolver&) {
        // Scene data replaces the whole map; entries the class put there as defaults do not
        // survive.
        f.clear();
        for (auto& [k, e] : v.items()) f[k] = e.get<std::string>();
    }
};
template <> struct FieldTraits<std::vector<std::string>> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) {
        if (!v.is_array()) return "expected an array of strings";
        for (auto& e : v)
            if (!e.is_string()) return "expected strings in the array";
        return {};
    }
    static void apply(std::vector<std::string>& f, const nlohmann::json& v, const ObjectResolver&) {
        f.clear();
        for (auto& e : v) f.push_back(e.get<std::string>());
    }
};
template <> struct FieldTraits<ClickBinding> {
    static std::string check(const nlohmann::json& v, const ObjectResolver& names) {
        if (!v.is_object() || !v.contains("method") || !v["method"].is_string())
            return "expected { \"target\": NAME, \"method\": NAME, \"argument\": INT }";
        // Unknown keys are refused because a misspelt optional key would otherwise be dropped in
        // silence and the click would run without it.
        for (auto& [k, e] : v.items())
            if (k != "target" && k != "method" && k != "argument") return "unknown key \"" + OneLine(k) + "\"";
        if (v.contains("target") && (!v["target"].is_string() || !names.Has(v["target"].get<std::string>())))
            return "no object named " + JsonPreview(v["target"]) + " in this scene";
        // Only the form is checked here: whether the target has a method of that name is not
        // tested.
        if (v.contains("argument") && !detail::FitsInt32(v["argument"])) return "\"argument\" must be a 32-bit integer";
        return {};
    }
    static void apply(ClickBinding& f, const nlohmann::json& v, const ObjectResolver&) {
        f.target = v.value("target", "");
        f.method = v["method"].get<std::string>();
        // Keeps a missing argument apart from a given 0, since `argument` is 0 in both cases.
        f.hasArgument = v.contains("argument");
        f.argument = f.hasArgument ? v["argument"].get<int>() : 0;
    }
};
// Enumerations: scene data names them by lower-case words; give a table with EnumNames<E>.
template <class E> struct EnumNames;
// Serves every enum that has no FieldTraits of its own. EnumNames<E> is only declared above, so an
// enum used as a field without a `table` of value and name pairs fails to compile.
template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string check(const nlohmann::json& v, const ObjectResolver&) {
        if (v.is_string())
            for (auto& [e, n] : EnumNames<E>::table)
                if (n == v.get<std::string>()) return {};
        // Reached by a wrong word and by a value that is no string alike, so both get the list of
        // accepted words.
        std::string all;
        for (auto& [e, n] : EnumNames<E>::table) all += (all.empty() ? "" : ", ") + std::string(n);
        return "expected one of " + all;
    }
    static void apply(E& f, const nlohmann::json& v, const ObjectResolver&) {
        // A word that is not in the table leaves the field as it was.
        for (auto& [e, n] : EnumNames<E>::table)
            if (n == v.get<std::string>()) f = e;
    }
};

template <class T> class ClassBuilder {
public:
    // The base table is kept by pointer, so it must outlive this one; a static inside Info() does.
    explicit ClassBuilder(std::string name, const ClassInfo* base = &Component::Info()) {
        info_.name = std::move(name);
        info_.base = base;
        // make_shared<T> would not compile for an abstract class, so such a class gets a table but
        // neither of the two creators.
        if constexpr (!std::is_abstract_v<T>) {
            info_.create = [] { return std::make_shared<T>(); };
            // Makes the same object as `create`, but object and reference counts together come
            // from blocks::Allocator.
            info_.createInPlay = [] { return std::allocate_shared<T>(blocks::Allocator<T>()); };
        }
    }
    ClassBuilder& method(std::string name, void (T::*m)()) {
        // The wrapper gives both kinds of method one signature and ignores the int here; `false`
        // records that none is taken. The cast is unchecked, so the component must really be a T.
        // The bare pointer `m` is stored as well, because Callback finds a method's name by
        // comparing it.
        info_.methods.push_back({std::move(name), false, [m](Component& c, int) { (static_cast<T&>(c).*m)(); }, m});
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*m)(int)) {
        info_.methods.push_back({std::move(name), true, [m](Component& c, int a) { (static_cast<T&>(c).*m)(a); }, m});
        return *this;
    }
    // F is deduced from the member, so a field of a type without FieldTraits fails to compile. The
    // last value marks click bindings among the fields.
    template <class F> ClassBuilder& field(std::string name, F T::*member) {
        info_.fields.push_back({std::move(name),
                                [](const nlohmann::json& v, const ObjectResolver& r) { return FieldTraits<F>::check(v, r); },
                                [member](Component& c, const nlohmann::json& v, const ObjectResolver& r) {
                                    FieldTraits<F>::apply(static_cast<T&>(c).*member, v, r);
                                },
                                std::is_same_v<F, ClickBinding>});
        return *this;
    }
    // A field naming content files (sounds, animation clips): refused when a name would reach
    // outside the content folder.
    template <class F> ClassBuilder& contentField(std::string name, F T::*member) {
        field(std::move(name), member);
        auto& f = info_.fields.back();
        // Copies the old check into the new one before replacing it. The type is judged first, and
        // the names are looked at only when it is right.
        f.check = [base = f.check](const nlohmann::json& v, const ObjectResolver& r) {
            std::string problem = base(v, r);
            return problem.empty() ? detail::ContentNamesProblem(v) : problem;
        };
        return *this;
    }
    // A field set through the component's own code (for values kept private).
    ClassBuilder& field(std::string name, std::function<std::string(const nlohmann::json&)> check,
                        std::function<void(T&, const nlohmann::json&)> apply) {
        // The custom functions are not given the object resolver, so a field of this kind cannot
        // look up scene objects by name.
        info_.fields.push_back({std::move(name), [check](const nlohmann::json& v, const ObjectResolver&) { return check(v); },
                                [apply](Component& c, const nlohmann::json& v, const ObjectResolver&) { apply(static_cast<T&>(c), v); },
                                false});
        return *this;
    }
    ClassInfo build() {
        // Has to run before the move, while `info_` still holds the table; for the same reason a
        // builder is good for one build().
        info_.TakeKind();
        return std::move(info_);
    }

private:
    ClassInfo info_;
};

} // namespace cp
