// The limiter on the summed sound: a single clip under the ceiling passes as it was made; clips
// that add up are held under -1 dBTP, peaks between samples too; the gain moves smoothly and
// comes back once the loud part is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "backend/sdl/MixLimiter.h"

namespace cp::sdl::test {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr float kHeadroom = 2.0f; // as the device sums at half its volume

double Db(double v) { return 20 * std::log10(v); }

// Stereo frames of `f(t)` (full scale 1), as the mixer hands them over: at the headroom.
std::vector<int16_t> Mixed(double seconds, const std::function<double(double)>& f) {
    const std::size_t n = static_cast<std::size_t>(seconds * kRate);
    std::vector<int16_t> out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::clamp(f(static_cast<double>(i) / kRate) / kHeadroom * 32768.0, -32768.0, 32767.0);
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

// The true peak of the left channel, read at 8 times the rate with a longer windowed sinc.
double TruePeak(const std::vector<int16_t>& s) {
    const int n = static_cast<int>(s.size() / 2), half = 16;
    double peak = 0;
    for (int i = half; i + half < n; ++i) {
        for (int p = 0; p < 8; ++p) {
            double y = 0;
            for (int k = -half + 1; k <= half; ++k) {
                const double u = p / 8.0 - k;
                const double sinc = u == 0 ? 1 : std::sin(kPi * u) / (kPi * u);
                y += s[2 * (i + k)] / 32768.0 * sinc * 0.5 * (1 + std::cos(kPi * u / (half + 1)));
            }
            peak = std::max(peak, std::fabs(y));
        }
    }
    return peak;
}

struct Limited {
    std::vector<int16_t> out;
    std::vector<float> gains;
};

Limited Limit(std::vector<int16_t> in) {
    MixLimiter limiter(kRate, 2, kHeadroom);
    Limited r;
    // In the blocks the mixer hands over.
    for (std::size_t at = 0; at < in.size(); at += 2) {
        limiter.Process(&in[at], 1);
        r.gains.push_back(limiter.gain());
    }
    r.out = std::move(in);
    return r;
}

TEST(MixLimiter, OneClipUnderTheCeilingPassesAsItWasMade) {
    // A clip made to -1.6 dBTP (the loudest committed sound), high tones where samples miss the peak.
    const struct { const char* name; double hz, phase; } clips[] = {
        {"a low tone", 220, 0}, {"a tone at a quarter of the rate", kRate / 4.0, kPi / 4}, {"a click", 3000, 0}};
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const double amp = std::pow(10, -1.6 / 20);
        Limited r = Limit(Mixed(0.5, [&](double t) { return amp * std::sin(2 * kPi * c.hz * t + c.phase); }));
        EXPECT_GE(*std::min_element(r.gains.begin(), r.gains.end()), 0.999f);
        const MixLimiter probe(kRate, 2, kHeadroom);
        const std::vector<int16_t> want = Mixed(0.5, [&](double t) {
            const double d = t - static_cast<double>(probe.latency()) / kRate;
            return d < 0 ? 0.0 : amp * std::sin(2 * kPi * c.hz * d + c.phase);
        });
        int worst = 0;
        for (std::size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs((r.out[i] - want[i] * 2)));
        EXPECT_LE(worst, 3) << "in 16-bit steps: only the headroom's rounding";
    }
}

TEST(MixLimiter, ClipsThatAddUpStayUnderMinusOneTruePeak) {
    const struct { const char* name; std::function<double(double)> f; } mixes[] = {
        {"two clips at -1 dBTP together", [](double t) { return 2 * 0.89 * std::sin(2 * kPi * 440 * t); }},
        {"high tones whose peaks fall between samples", [](double t) { return 1.6 * std::sin(2 * kPi * kRate / 4.0 * t + kPi / 4); }},
        {"a click over music", [](double t) {
             const double click = (std::fmod(t, 0.25) < 0.004) ? 0.89 * std::sin(2 * kPi * 2500 * t) : 0;
             return 0.5 * std::sin(2 * kPi * 330 * t) + click + 0.4 * std::sin(2 * kPi * 5100 * t);
         }},
    };
    for (const auto& m : mixes) {
        SCOPED_TRACE(m.name);
        Limited r = Limit(Mixed(0.6, m.f));
        EXPECT_LE(Db(TruePeak(r.out)), -1.0);
    }
}

TEST(MixLimiter, TheGainDipsSmoothlyAndComesBack) {
    // Half a second of quiet music, a loud burst of 50 ms, then music again.
    Limited r = Limit(Mixed(1.5, [](double t) {
        const double music = 0.3 * std::sin(2 * kPi * 330 * t);
        return t >= 0.5 && t < 0.55 ? music + 1.5 * std::sin(2 * kPi * 880 * t) : music;
    }));
    float largestStep = 0;
    for (std::size_t i = 1; i < r.gains.size(); ++i) largestStep = std::max(largestStep, std::fabs(r.gains[i] - r.gains[i - 1]));
    const float least = *std::min_element(r.gains.begin(), r.gains.end());
    EXPECT_LT(least, 0.6f) << "the burst is brought down";
    EXPECT_LT(largestStep, 0.01f) << "no step in the gain: no click of its own";
    EXPECT_GE(r.gains[static_cast<std::size_t>(0.45 * kRate)], 0.999f) << "untouched before the look-ahead";
    EXPECT_GE(r.gains.back(), 0.98f) << "back up within a second";
}

} // namespace
} // namespace cp::sdl::test
