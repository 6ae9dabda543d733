#pragma once
// Seedable random numbers. Integer draws include the lower bound and exclude the upper one.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace cp {

// Draws from a standard engine that give the same numbers on every standard library (the engines
// are the same everywhere, the std:: distributions are not): the same seed plays the same game on
// the desktop and in the browser.
// A number in [0, 1).
template <class Engine> double UnitDraw(Engine& engine) {
    const uint64_t x = uint64_t(engine() - Engine::min());
    if constexpr (uint64_t(Engine::max() - Engine::min()) == std::numeric_limits<uint64_t>::max())
        return double(x >> 11) * 0x1p-53;
    else
        return double(x) / (double(uint64_t(Engine::max() - Engine::min())) + 1.0);
}
// From lo to hi, both included (lo when hi < lo).
template <class Int, class Engine> Int UniformInt(Engine& engine, Int lo, Int hi) {
    if (hi <= lo) return lo;
    // In doubles, so that no range overflows Int on the way.
    const double width = double(hi) - double(lo);
    const double n = std::floor(UnitDraw(engine) * (width + 1.0));
    return n >= width ? hi : Int(double(lo) + n);
}
// From lo (included) to hi (excluded: a draw that rounds to it gives the float just below).
template <class Engine> float UniformFloat(Engine& engine, float lo, float hi) {
    const float value = float(double(lo) + (double(hi) - double(lo)) * UnitDraw(engine));
    return value < hi || hi <= lo ? value : std::nextafter(hi, lo);
}
// True with probability p.
template <class Engine> bool Chance(Engine& engine, double p) { return UnitDraw(engine) < p; }

class Random {
public:
    explicit Random(uint32_t seed = 1) : engine_(seed) {}
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // From lo (included) to hi (excluded); lo when hi <= lo.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        return UniformInt(engine_, lo, hi - 1);
    }
    // From lo to hi, both included.
    float Range(float lo, float hi) {
        if (hi <= lo) return lo;
        return lo + (hi - lo) * Value();
    }
    float Value() { return static_cast<float>(engine_() & 0xFFFFFF) / static_cast<float>(0xFFFFFF); }

private:
    std::mt19937 engine_;
};

} // namespace cp
