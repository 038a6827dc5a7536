// Frame pacing for Present: where the display offers no retrace to wait for (Xvfb, drivers that ignore the
// swap interval), a program presenting as fast as it can would draw thousands of frames a second on every
// core. The pacer holds presentation to the display's refresh rate (60 Hz when the display does not say)
// by waiting, after each swap, until one period has passed since the previous frame's deadline; where the
// swap itself waited for the retrace, that wait is already over and costs nothing.
//
// Contract: Wait allocates nothing and never waits more than one period. A frame later than a whole period
// restarts the schedule instead of being followed by a burst of unpaced frames. The environment variable
// VORASK_UNTHROTTLED (set, and not "0") turns pacing off, for benchmarks that want every frame they can get.
#pragma once

#include <chrono>

namespace vorask::gl {

class FramePacer {
public:
    // refreshRate in frames a second; 0 or less means the display does not say, and 60 is used.
    explicit FramePacer(int refreshRate);

    // Whether the environment asks for unthrottled frames.
    static bool Unthrottled();

    // Waits until the current frame's period has passed.
    void Wait();

    std::chrono::nanoseconds Period() const { return period_; }

private:
    using Clock = std::chrono::steady_clock;
    std::chrono::nanoseconds period_;
    Clock::time_point deadline_{};
};

} // namespace vorask::gl
