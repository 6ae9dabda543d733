/*
 * Computes the easing curves that Easing.h does not do inline, and maps curves to names and back.
 * Evaluate sends the less simple curves to EvaluateCurve, which picks the formula; both name
 * lookups search the one table, so they cannot disagree.
 */
#include "platform/Easing.h"

#include <array>
#include <cmath>
#include <utility>

namespace cp {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;           // of the duration
constexpr float kElasticPhase = kElasticPeriod / 4; // amplitude equals the change, so a quarter period

// Four arcs of one parabola that meet at 1. As k is d squared, the first reaches 1 at t = 1 / d;
// the second dips to 0.75 at 1.5 / d and is back at 1 at 2 / d.
float OutBounce(float t) {
    constexpr float k = 7.5625f, d = 2.75f;
    if (t < 1 / d) return k * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return k * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return k * t * t + 0.9375f; }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

float OutElastic(float t) {
    if (t <= 0) return 0;
    // The formula would end about 0.0005 above 1, so the end is set exactly.
    if (t >= 1) return 1;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - kElasticPhase) * (2 * kPi) / kElasticPeriod) + 1.0f;
}

// OutElastic turned round: equal to 1 - OutElastic(1 - t).
float InElastic(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    float u = t - 1;
    return -(std::pow(2.0f, 10.0f * u) * std::sin((u - kElasticPhase) * (2 * kPi) / kElasticPeriod));
}

constexpr std::array<std::pair<Ease, std::string_view>, 6> kNames{{
    {Ease::Linear, "linear"},
    {Ease::EaseOutSine, "easeOutSine"},
    {Ease::EaseOutBounce, "easeOutBounce"},
    {Ease::EaseOutBack, "easeOutBack"},
    {Ease::EaseInElastic, "easeInElastic"},
    {Ease::EaseOutElastic, "easeOutElastic"},
}};

} // namespace

float OutSineAnywhere(float t) { return std::sin(t * kPi / 2); }

float EvaluateCurve(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::EaseOutSine: return OutSine(t);
    case Ease::EaseOutBounce: return OutBounce(t);
    case Ease::EaseOutBack: {
        float u = t - 1;
        // Rises to about 1.1 near t = 0.58, then settles at 1.
        return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
    }
    case Ease::EaseInElastic: return InElastic(t);
    case Ease::EaseOutElastic: return OutElastic(t);
    }
    return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
    for (auto& [e, n] : kNames)
        if (n == name) return e;
    // Names match exactly, capitals included.
    return std::nullopt;
}

std::string_view EaseName(Ease ease) {
    for (auto& [e, n] : kNames)
        if (e == ease) return n;
    return "linear";
}

} // namespace cp
