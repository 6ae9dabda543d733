// The window's frame pacing: sleeps to the display's refresh where presents do not wait, never
// where they do, learns that presents said to wait do not, and starts anew after a stall
// instead of rushing frames to catch up.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "backend/sdl/FramePacer.h"

namespace cp::sdl::test {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr Clock::duration kPeriod = microseconds(16667);

// Runs frames whose work (start to present) takes `work` each, sleeping as the pacer says;
// returns the times at which frames start.
std::vector<Clock::time_point> Frames(FramePacer& pacer, const std::vector<Clock::duration>& work, Clock::duration present = {}) {
    std::vector<Clock::time_point> starts;
    Clock::time_point t{};
    for (Clock::duration w : work) {
        starts.push_back(t);
        t += w + present; // a waiting present takes the rest of the period
        const Clock::time_point wake = pacer.Presented(t);
        if (wake > t) t = wake;
    }
    return starts;
}

TEST(FramePacer, SleepsToEachRefreshWherePresentsDoNotWait) {
    FramePacer pacer(kPeriod, false);
    const auto starts = Frames(pacer, std::vector<Clock::duration>(20, microseconds(1500)));
    for (std::size_t i = 2; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], kPeriod) << "frame " << i;
}

TEST(FramePacer, NeverSleepsWherePresentsWait) {
    FramePacer pacer(kPeriod, true);
    Clock::time_point t{};
    for (int i = 0; i < 3 * FramePacer::kFramesToJudge; ++i) {
        t += kPeriod; // each present returns at the next refresh
        EXPECT_EQ(pacer.Presented(t), t);
    }
    EXPECT_TRUE(pacer.presentsWait());
}

TEST(FramePacer, LearnsThatPresentsSaidToWaitDoNot) {
    FramePacer pacer(kPeriod, true);
    const auto starts = Frames(pacer, std::vector<Clock::duration>(FramePacer::kFramesToJudge + 10, milliseconds(1)));
    EXPECT_FALSE(pacer.presentsWait());
    EXPECT_EQ(starts.back() - starts[starts.size() - 2], kPeriod);
}

TEST(FramePacer, AStallStartsTheScheduleAnew) {
    FramePacer pacer(kPeriod, false);
    std::vector<Clock::duration> work(10, milliseconds(2));
    work[4] = milliseconds(50); // a long frame
    const auto starts = Frames(pacer, work);
    EXPECT_EQ(starts[5] - starts[4], milliseconds(50)); // no sleep after it
    EXPECT_EQ(starts[6] - starts[5], kPeriod);          // and no rush of short frames
    EXPECT_EQ(starts[7] - starts[6], kPeriod);
    // Slightly late frames keep the cadence.
    FramePacer steady(kPeriod, false);
    std::vector<Clock::duration> jitter(10, milliseconds(2));
    jitter[4] = kPeriod + milliseconds(3);
    const auto s = Frames(steady, jitter);
    EXPECT_EQ(s[7] - s[2], 5 * kPeriod);
}

TEST(FramePacer, PeriodOfTheDisplayOrSixtyHertz) {
    EXPECT_EQ(FramePacer::PeriodOf(144), std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 144)));
    for (int hz : {0, -1, 5, 10000}) EXPECT_EQ(FramePacer::PeriodOf(hz), FramePacer::PeriodOf(60)) << hz;
}

} // namespace
} // namespace cp::sdl::test
