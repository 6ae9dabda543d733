#pragma once
// Seedable random numbers. Integer draws include the lower bound and exclude the upper one.
#include <cstdint>
#include <random>

namespace cp {

class Random {
public:
    explicit Random(uint32_t seed = 1) : engine_(seed) {}
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // From lo (included) to hi (excluded); lo when hi <= lo.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        return std::uniform_int_distribution<int>(lo, hi - 1)(engine_);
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
