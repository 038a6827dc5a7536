// Frame pacing: presentation never runs ahead of the refresh rate, a stall restarts the schedule instead of
// being made up with a burst, and the environment turns pacing off.
#include "platform/gl/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vorask::gl {
namespace {

using Clock = std::chrono::steady_clock;

TEST(FramePacer, TheRefreshRateSetsThePeriodAndAnUnknownRateIsSixtyHertz) {
    EXPECT_EQ(FramePacer(50).Period(), std::chrono::milliseconds(20));
    EXPECT_EQ(FramePacer(0).Period(), FramePacer(60).Period());
    EXPECT_EQ(FramePacer(-1).Period(), FramePacer(60).Period());
}

TEST(FramePacer, FramesComeNoFasterThanThePeriod) {
    FramePacer pacer(100);
    pacer.Wait(); // the first frame starts the schedule
    const auto start = Clock::now();
    for (int frame = 0; frame < 10; ++frame) {
        pacer.Wait();
    }
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100)); // ten periods of 10 ms at the least
}

TEST(FramePacer, AFrameLaterThanAPeriodRestartsTheSchedule) {
    FramePacer pacer(100);
    pacer.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // five periods late
    pacer.Wait(); // returns at once: there is no deadline left to keep
    const auto start = Clock::now();
    pacer.Wait(); // one period after the restart, not a burst of frames that catch up
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5));
}

TEST(FramePacer, TheEnvironmentTurnsPacingOff) {
    struct Case {
        const char* value;
        bool unthrottled;
    };
    for (const Case& c :
         {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true}, Case{"yes", true}}) {
        if (c.value == nullptr) {
            unsetenv("VORASK_UNTHROTTLED");
        } else {
            setenv("VORASK_UNTHROTTLED", c.value, 1);
        }
        EXPECT_EQ(FramePacer::Unthrottled(), c.unthrottled) << (c.value ? c.value : "unset");
    }
    unsetenv("VORASK_UNTHROTTLED");
}

} // namespace
} // namespace vorask::gl
