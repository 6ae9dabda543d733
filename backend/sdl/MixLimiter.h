#pragma once
// What keeps the mixed sound from clipping. The mixer sums every clip at a fixed headroom (its
// master volume turned down by `headroom`), and this limiter, run on the summed stream, brings it
// back up by the same factor while holding the true peak (between samples too, seen at four
// times the rate) under the ceiling: the gain goes down smoothly over a short look-ahead, before
// a peak arrives, and comes back slowly. A single clip, which is made under the ceiling, passes
// untouched; only where clips add up does the gain dip.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cp::sdl {

class MixLimiter {
public:
    static constexpr float kCeilingDb = -1.3f;    // dBTP, under the -1 dBTP the mix must keep
    static constexpr double kLookAhead = 0.004;   // seconds: the gain is down before the peak
    static constexpr double kRelease = 0.12;      // seconds: time constant of the way back up
    static constexpr int kTaps = 8;               // per phase of the 4x true-peak interpolation

    // `headroom`: the factor the mixer's sum was turned down by, given back here.
    MixLimiter(int rate, int channels, float headroom);

    // Limits interleaved 16-bit frames in place (a delay of latency() frames).
    void Process(int16_t* samples, std::size_t frames);
    // The gain applied to the last frame put out.
    float gain() const { return lastGain_; }
    int latency() const { return delay_; }
    int channels() const { return channels_; }
    // Frames whose summed input was at full scale: the sum clipped before it reached here.
    std::uint64_t saturatedFrames() const { return saturated_; }

private:
    float TruePeakOfNewest(); // of the interval two taps behind the newest input
    void PushGain(float g);

    int channels_;
    float headroom_, ceiling_, releaseStep_;
    int window_;  // look-ahead in frames
    int delay_;   // frames from input to output
    // The last kTaps inputs of every channel (newest last), the delayed inputs, ring buffers.
    std::vector<float> history_;
    std::vector<float> delayed_;
    std::size_t delayAt_ = 0;
    // Sliding minimum of the gain each interval needs (a deque of increasing values).
    std::vector<std::pair<std::uint64_t, float>> minQueue_;
    std::size_t minHead_ = 0, minCount_ = 0;
    // The smoothed gain: the minimum, eased back up, then averaged over the window.
    float released_ = 1;
    std::vector<float> box_;
    std::size_t boxAt_ = 0;
    double boxSum_;
    std::uint64_t index_ = 0;
    float lastGain_ = 1;
    std::uint64_t saturated_ = 0;
    float phase_[3][kTaps];
};

} // namespace cp::sdl
