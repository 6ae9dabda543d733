#pragma once
// An argument-less multicast callback of the drag components. Anyone may subscribe and
// unsubscribe; only the drag component that owns it raises it.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace cp {

class DragGesture;

class DragEvent {
public:
    using Handle = std::uint64_t;
    Handle Subscribe(std::function<void()> callback);
    void Unsubscribe(Handle handle);

private:
    friend class DragGesture;
    // Calls the subscribers present when it starts, so a callback may (un)subscribe safely.
    void Raise();
    std::vector<std::pair<Handle, std::function<void()>>> subscribers_;
    Handle next_ = 1;
};

} // namespace cp
