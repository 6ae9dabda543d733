#pragma once
// State that outlives scenes but belongs to one runtime: the game's shared objects (made on first
// use) and the class-wide fields of components. A new runtime starts with all of it fresh, so a
// test needs no resets and two runs never see each other's values.
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace cp {

class SharedState {
public:
    SharedState() = default;
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

    // The one T of this runtime, made with `new T()` on first use (a class with a private
    // constructor befriends SharedState).
    template <class T> T& Get() {
        auto& slot = objects_[std::type_index(typeid(T))];
        if (!slot) slot = std::shared_ptr<void>(static_cast<void*>(new T()), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

    // The value behind the class-wide field at `key`, set to `initial` on first use.
    template <class T> T& Field(const void* key, const T& initial) {
        auto& slot = fields_[key];
        if (!slot) slot = std::shared_ptr<void>(static_cast<void*>(new T(initial)), [](void* p) { delete static_cast<T*>(p); });
        return *static_cast<T*>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
    std::unordered_map<const void*, std::shared_ptr<void>> fields_;
};

// A class-wide (static) field of a component whose value lives in the running runtime:
//   static inline ClassWide<int> BoxCount{1};
// reads and writes like a plain static (`BoxCount = 1; ++BoxCount; if (BoxCount > 3)`), and every
// runtime starts it at its initial value.
template <class T> class ClassWide {
public:
    explicit ClassWide(T initial) : initial_(std::move(initial)) {}
    ClassWide(const ClassWide&) = delete;
    ClassWide& operator=(const ClassWide&) = delete;

    T& value() const;
    operator T&() const { return value(); }
    // For values that test as true or false themselves (smart pointers).
    explicit operator bool() const requires std::is_class_v<T> { return static_cast<bool>(value()); }
    T& operator->() const { return value(); } // for pointer values: `instance->initialized`
    ClassWide& operator=(T v) {
        value() = std::move(v);
        return *this;
    }
    T& operator++() const { return ++value(); }
    T operator++(int) const { return value()++; }
    T& operator--() const { return --value(); }
    T operator--(int) const { return value()--; }
    T& operator+=(const T& v) const { return value() += v; }
    T& operator-=(const T& v) const { return value() -= v; }

private:
    T initial_;
};

// The shared state of the running runtime (Runtime::Current()).
SharedState& CurrentSharedState();

template <class T> T& ClassWide<T>::value() const { return CurrentSharedState().Field<T>(this, initial_); }

} // namespace cp
