/*
 * Keeps callbacks in a list under rising handles and calls them in the order they subscribed.
 */
#include "game/presentation/interaction/DragEvent.h"

#include <algorithm>

namespace cp {

DragEvent::Handle DragEvent::Subscribe(std::function<void()> callback) {
    // Handles start at 1, so unsubscribing 0 removes nothing.
    if (!callback) return 0;
    Handle h = next_++;
    subscribers_.emplace_back(h, std::move(callback));
    return h;
}

void DragEvent::Unsubscribe(Handle handle) {
    std::erase_if(subscribers_, [handle](const auto& s) { return s.first == handle; });
}

void DragEvent::Raise() {
    if (subscribers_.empty()) return;
    // A callback removed during the raise is still called this time.
    auto snapshot = subscribers_;
    for (auto& [handle, callback] : snapshot) callback();
}

} // namespace cp
