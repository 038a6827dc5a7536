#include "platform/gl/FramePacer.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace vorask::gl {

FramePacer::FramePacer(int refreshRate)
    : period_(std::chrono::nanoseconds(1'000'000'000LL / (refreshRate > 0 ? refreshRate : 60))) {}

bool FramePacer::Unthrottled() {
    const char* value = std::getenv("VORASK_UNTHROTTLED");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void FramePacer::Wait() {
    const Clock::time_point now = Clock::now();
    deadline_ += period_;
    if (deadline_ < now - period_ || deadline_ > now + period_) {
        deadline_ = now; // the first frame, or one that came too late to keep the schedule
        return;
    }
    // clock_nanosleep to an absolute time on a monotonic clock: accurate to tens of microseconds.
    std::this_thread::sleep_until(deadline_);
}

} // namespace vorask::gl
