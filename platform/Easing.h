#pragma once
// Easing curves: a position from 0 to 1 in, an eased position out (it may overshoot).
#include <optional>
#include <string_view>

namespace cp {

enum class Ease { Linear, EaseOutSine, EaseOutBounce, EaseOutBack, EaseInElastic, EaseOutElastic };

float Evaluate(Ease ease, float t);
std::optional<Ease> EaseFromName(std::string_view name); // "linear", "easeOutSine", ...
std::string_view EaseName(Ease ease);

} // namespace cp
