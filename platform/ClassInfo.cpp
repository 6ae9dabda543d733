/*
 * Searches class tables by name from the most derived class up to its bases, numbers each table so
 * that descent can be tested by a bit, and keeps the registry of tables by name. Bases must take
 * their kinds before a derived table does, because the bits are gathered once. The registry stores
 * addresses, so a registered table has to stay alive and in place.
 */
#include "platform/ClassInfo.h"

#include <atomic>

#include <algorithm>

#include "platform/Callback.h"
#include "platform/Log.h"

namespace cp {

// The nearest class wins, so a derived entry hides a base entry of the same name. The result
// points into the table's vector and dangles if that vector reallocates.
const MethodInfo* ClassInfo::FindMethod(const std::string& method) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& m : c->methods)
            if (m.name == method) return &m;
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(const std::string& field) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& f : c->fields)
            if (f.name == field) return &f;
    return nullptr;
}

bool ClassInfo::IsAByBases(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == &other) return true;
    return false;
}

// Relaxed order is enough: callers need distinct numbers, not ordering of other memory.
int NewClassKind() {
    static std::atomic<int> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// With kind 70 and a base of kind 3, this sets bit 6 of kinds[1] and bit 3 of kinds[0].
void ClassInfo::TakeKind() {
    kind = NewClassKind();
    kinds[0] = kinds[1] = 0;
    // A class past the bits still has its bases' (asked about them, it answers by a bit test).
    for (const ClassInfo* c = this; c; c = c->base)
        if (c->kind >= 0 && c->kind < kMostKinds) kinds[c->kind / 64] |= uint64_t{1} << (c->kind % 64);
}

ClassRegistry& ClassRegistry::Get() {
    static ClassRegistry registry;
    return registry;
}

// A second table of the same name takes the first one's slot, so names stay unique.
void ClassRegistry::Add(const ClassInfo& info) {
    for (auto*& c : classes_)
        if (c->name == info.name) { c = &info; return; }
    classes_.push_back(&info);
}

const ClassInfo* ClassRegistry::Find(const std::string& name) const {
    for (auto* c : classes_)
        if (c->name == name) return c;
    return nullptr;
}

std::vector<std::string> ClassRegistry::Names() const {
    std::vector<std::string> out;
    for (auto* c : classes_) out.push_back(c->name);
    std::sort(out.begin(), out.end());
    return out;
}

const std::string& Callback::name() const {
    static const std::string none;
    return name_ ? *name_ : none;
}

void ReportUnlistedMethod(const std::string& className) {
    LogError("a method of " + className + " is named by member but not listed in " + className +
             "::Info(); calls to it do nothing");
}

} // namespace cp
