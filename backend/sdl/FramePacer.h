#pragma once
// Keeps the window's frame loop at the display's refresh rate. Where presents wait for the
// display (vsync), the loop needs nothing more; where they do not (SDL's software renderer, a
// driver that ignores vsync), it sleeps to the next frame's deadline, so that an idle scene costs
// a small part of a core instead of a whole one. Whether presents wait is learnt from the loop's
// own timing, not trusted from the renderer's flags. Pure timing arithmetic: the caller sleeps.
#include <chrono>

namespace cp::sdl {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // `period`: one refresh of the display; `presentsWait`: what the renderer claims.
    FramePacer(Clock::duration period, bool presentsWait);

    // After a frame was presented at `now`: until when to sleep (`now` or earlier: not at all).
    Clock::time_point Presented(Clock::time_point now);

    bool presentsWait() const { return presentsWait_; }
    Clock::duration period() const { return period_; }

    // The period of a display refreshing `hz` times a second (60 when unknown or absurd).
    static Clock::duration PeriodOf(int hz);

    // Frames watched before deciding that presents which were said to wait do not.
    static constexpr int kFramesToJudge = 30;

private:
    Clock::duration period_;
    bool presentsWait_;
    bool scheduled_ = false;
    Clock::time_point deadline_{};
    Clock::time_point judgeFrom_{};
    int judged_ = 0;
};

} // namespace cp::sdl
