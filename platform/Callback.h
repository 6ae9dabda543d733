#pragma once
// Naming a method that is called by name (a tween's completion, a delayed call, a button's click)
// by its member, so that a misspelt name fails to compile:
//
//   Then(&Milking::textB, object())      Invoke(&MainMenu::Banner_Ad, 1.0f)
//
// The member is looked up in its class's table (the ClassBuilder list in T::Info()), which holds
// the one name the method is reached by; scene data keeps naming methods by that name. A member
// left out of the table is an error, reported once for its class; the callback then does nothing.
#include <string>

#include "platform/ClassInfo.h"

namespace cp {

void ReportUnlistedMethod(const std::string& className);

namespace detail {
template <class M> const MethodInfo* FindMember(const ClassInfo& cls, M member) {
    for (const ClassInfo* c = &cls; c; c = c->base)
        for (const auto& m : c->methods)
            if (const M* p = std::any_cast<M>(&m.member); p && *p == member) return &m;
    return nullptr;
}
} // namespace detail

// The listed entry of `member` in T's table, or nullptr (reported once per class).
template <class T, class M> const MethodInfo* MethodOf(M T::*member) {
    const MethodInfo* m = detail::FindMember(T::Info(), member);
    if (!m) {
        static bool reported = false;
        if (!reported) ReportUnlistedMethod(T::Info().name);
        reported = true;
    }
    return m;
}

// An argument-less method reachable by name, or none (the default).
class Callback {
public:
    Callback() = default;
    template <class T> Callback(void (T::*member)()) {
        if (const MethodInfo* m = MethodOf(member)) name_ = &m->name;
    }
    explicit operator bool() const { return name_ != nullptr; }
    // The name the method is listed by ("" for none).
    const std::string& name() const;
    friend bool operator==(const Callback& a, const Callback& b) {
        return a.name_ == b.name_ || (a.name_ && b.name_ && *a.name_ == *b.name_);
    }

private:
    const std::string* name_ = nullptr; // into a class table, which lives for the whole run
};

} // namespace cp
