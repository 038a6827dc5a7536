// FrameTimer: elapsed time between samples of the performance counter, for one controller.
//
// Contract: starts zeroed and uninitialised; DeltaSeconds and Advance first try to initialise it. The delta
// is the interval between the two previous samples, so the first update after initialisation sees 0. When
// the counter cannot be used every call retries and the delta stays 0 (secondsPerCount stays 0).
#pragma once

#include <cstdint>

namespace vorask {

class FrameTimer {
public:
    // Reads the counter frequency and the start count; false, leaving the timer uninitialised, on failure.
    bool Initialize();

    // (currentCount - previousCount) in seconds, as a 32-bit float.
    float DeltaSeconds();

    // Takes a new sample: previousCount becomes currentCount, currentCount the counts since startCount.
    void Advance();

private:
    bool initialized_ = false;
    double secondsPerCount_ = 0.0;
    std::int64_t startCount_ = 0;
    std::int64_t currentCount_ = 0;
    std::int64_t previousCount_ = 0;
};

} // namespace vorask
