#pragma once
// Easing curves: a position from 0 to 1 in, an eased position out (it may overshoot).
#include <optional>
#include <string_view>

namespace cp {

enum class Ease { Linear, EaseOutSine, EaseOutBounce, EaseOutBack, EaseInElastic, EaseOutElastic };

// The curves that need more than a line; Evaluate is the one to call.
float EvaluateCurve(Ease ease, float t);
float OutSineAnywhere(float t);

// sin(t * pi / 2): on [0, 1] by its series to the 11th power (within 1e-7 of the sine), which
// saves a tween step a library call.
inline float OutSine(float t) {
    if (!(t >= 0.0f && t <= 1.0f)) return OutSineAnywhere(t);
    // Evaluated in pairs of terms (Estrin's scheme), so that the steps do not wait on each other.
    const float x = t * 1.57079632679489662f, y = x * x;
    if (y < 1e-6f) return x * (1.0f - y * (1.0f / 6)); // the rest is below a float's precision, and its powers would be subnormal (slow)
    const float y2 = y * y, y4 = y2 * y2;
    const float a = 1.0f - y * (1.0f / 6), b = 1.0f / 120 - y * (1.0f / 5040), c = 1.0f / 362880 - y * (1.0f / 39916800);
    return x * (a + y2 * b + y4 * c);
}

inline float Evaluate(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::EaseOutSine: return OutSine(t);
    default: return EvaluateCurve(ease, t);
    }
}
std::optional<Ease> EaseFromName(std::string_view name); // "linear", "easeOutSine", ...
std::string_view EaseName(Ease ease);

} // namespace cp
