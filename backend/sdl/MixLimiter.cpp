#include "backend/sdl/MixLimiter.h"

#include <algorithm>
#include <cmath>

namespace cp::sdl {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kFullScale = 32768.0f;
} // namespace

MixLimiter::MixLimiter(int rate, int channels, float headroom)
    : channels_(std::max(1, channels)), headroom_(headroom), ceiling_(std::pow(10.0f, kCeilingDb / 20)),
      releaseStep_(static_cast<float>(1 - std::exp(-1.0 / (kRelease * rate)))),
      window_(std::max(2, static_cast<int>(std::lround(kLookAhead * rate)))) {
    // The peak of an interval is known kTaps/2 frames after its first sample; the gain that
    // covers it comes out of the window's average `window_` frames later.
    delay_ = window_ + kTaps / 2 - 1;
    history_.assign(static_cast<std::size_t>(kTaps * channels_), 0.0f);
    delayed_.assign(static_cast<std::size_t>((delay_ + 1) * channels_), 0.0f);
    minQueue_.resize(static_cast<std::size_t>(window_ + 2));
    box_.assign(static_cast<std::size_t>(window_), 1.0f);
    boxSum_ = window_;
    // Windowed sinc at the three points between two samples (a quarter, half, three quarters).
    for (int p = 1; p <= 3; ++p) {
        for (int t = 0; t < kTaps; ++t) {
            const double u = p / 4.0 + (kTaps / 2 - 1) - t; // distance from tap t to the point
            const double sinc = std::sin(kPi * u) / (kPi * u);
            const double w = 0.5 * (1 + std::cos(kPi * u / (kTaps / 2 + 0.5)));
            phase_[p - 1][t] = static_cast<float>(sinc * w);
        }
    }
}

float MixLimiter::TruePeakOfNewest() {
    // The interval between taps kTaps/2 - 1 and kTaps/2: its two samples and three points between.
    float peak = 0;
    for (int c = 0; c < channels_; ++c) {
        const float* h = &history_[static_cast<std::size_t>(c * kTaps)];
        peak = std::max({peak, std::fabs(h[kTaps / 2 - 1]), std::fabs(h[kTaps / 2])});
        for (const auto& phase : phase_) {
            float y = 0;
            for (int t = 0; t < kTaps; ++t) y += h[t] * phase[t];
            peak = std::max(peak, std::fabs(y));
        }
    }
    return peak;
}

void MixLimiter::PushGain(float g) {
    // Sliding minimum over window_ + 1 intervals, so that both samples of a loud interval are
    // covered by the window's average.
    const std::size_t cap = minQueue_.size();
    while (minCount_ > 0) {
        auto& back = minQueue_[(minHead_ + minCount_ - 1) % cap];
        if (back.second < g) break;
        --minCount_;
    }
    minQueue_[(minHead_ + minCount_) % cap] = {index_, g};
    ++minCount_;
    while (minQueue_[minHead_].first + static_cast<std::uint64_t>(window_) + 1 <= index_) {
        minHead_ = (minHead_ + 1) % cap;
        --minCount_;
    }
    const float least = minQueue_[minHead_].second;
    // Back up slowly, never above what the window needs.
    released_ = std::min(least, released_ + (1 - released_) * releaseStep_);
    boxSum_ += released_ - box_[boxAt_];
    box_[boxAt_] = released_;
    boxAt_ = (boxAt_ + 1) % box_.size();
    if (boxAt_ == 0) { // no drift of the running sum
        boxSum_ = 0;
        for (float b : box_) boxSum_ += b;
    }
}

void MixLimiter::Process(int16_t* samples, std::size_t frames) {
    const std::size_t ch = static_cast<std::size_t>(channels_);
    const std::size_t slots = delayed_.size() / ch;
    for (std::size_t f = 0; f < frames; ++f) {
        int16_t* frame = samples + f * ch;
        bool full = false;
        for (std::size_t c = 0; c < ch; ++c) {
            full = full || frame[c] == 32767 || frame[c] == -32768;
            const float x = static_cast<float>(frame[c]) / kFullScale * headroom_;
            float* h = &history_[c * kTaps];
            std::copy(h + 1, h + kTaps, h);
            h[kTaps - 1] = x;
            delayed_[delayAt_ * ch + c] = x;
        }
        if (full) ++saturated_;
        const float peak = TruePeakOfNewest();
        PushGain(peak > ceiling_ ? ceiling_ / peak : 1.0f);
        ++index_;
        const float g = static_cast<float>(std::min(1.0, boxSum_ / static_cast<double>(window_)));
        lastGain_ = g;
        // The frame `delay_` frames back leaves now, under the gain that covers it.
        const std::size_t out = (delayAt_ + slots - static_cast<std::size_t>(delay_)) % slots;
        for (std::size_t c = 0; c < ch; ++c) {
            const float y = delayed_[out * ch + c] * g * kFullScale;
            frame[c] = static_cast<int16_t>(std::lround(std::clamp(y, -32768.0f, 32767.0f)));
        }
        delayAt_ = (delayAt_ + 1) % slots;
    }
}

} // namespace cp::sdl
