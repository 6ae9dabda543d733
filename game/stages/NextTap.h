#pragma once
// A stage's way out through its Next button: the button's click on "PopSound", then the next
// scene in play order.
#include <string>

#include "game/flow/Scenes.h"

namespace cp {

class SceneLookup;

// Clicks and loads the scene after `stage`; `beforeLeaving`, when given, runs between the two
// (an advert shown on the way out).
void LeaveByNext(SceneLookup& lookup, const std::string& click, Scene stage, void (*beforeLeaving)() = nullptr);

// The tap on a Next button that `next` allows: leaves as above and clears `next`, so that the
// stage goes on once.
inline void TapNext(SceneLookup& lookup, const std::string& click, Scene stage, bool& next, void (*beforeLeaving)() = nullptr) {
    LeaveByNext(lookup, click, stage, beforeLeaving);
    next = false;
}

} // namespace cp
