#include "backend/sdl/FramePacer.h"

namespace cp::sdl {

FramePacer::FramePacer(Clock::duration period, bool presentsWait) : period_(period), presentsWait_(presentsWait) {}

FramePacer::Clock::duration FramePacer::PeriodOf(int hz) {
    if (hz < 20 || hz > 500) hz = 60;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

FramePacer::Clock::time_point FramePacer::Presented(Clock::time_point now) {
    if (presentsWait_) {
        // Presents that really wait make frames at least most of a period apart.
        if (judged_++ == 0) judgeFrom_ = now;
        if (judged_ > kFramesToJudge) {
            if (now - judgeFrom_ < kFramesToJudge * period_ * 3 / 4) presentsWait_ = false;
            judged_ = 0;
        }
        if (presentsWait_) return now;
    }
    if (!scheduled_) {
        scheduled_ = true;
        deadline_ = now + period_;
        return now;
    }
    // A frame that ran late by more than half a period starts the schedule anew rather than
    // hurrying the next ones to catch up.
    if (now > deadline_ + period_ / 2) deadline_ = now;
    const Clock::time_point wake = now > deadline_ ? now : deadline_;
    deadline_ += period_;
    return wake;
}

} // namespace cp::sdl
