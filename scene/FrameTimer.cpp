/*
 * Measures elapsed time with the performance counter: each Advance takes a sample, and
 * DeltaSeconds returns the gap between the last two, so repeated calls without an Advance between
 * them agree.
 */
#include "scene/FrameTimer.h"

#include "platform/Win32.h"

namespace vorask {

bool FrameTimer::Initialize() {
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
        return false;
    }
    secondsPerCount_ = 1.0 / static_cast<double>(frequency.QuadPart);
    LARGE_INTEGER start{};
    if (!QueryPerformanceCounter(&start)) {
        return false;
    }
    startCount_ = start.QuadPart;
    initialized_ = true;
    return true;
}

float FrameTimer::DeltaSeconds() {
    if (!initialized_) {
        Initialize();
    }
    // At 10,000,000 counts per second, samples of 500,000 and 660,000 give 0.016 seconds.
    return static_cast<float>(static_cast<double>(currentCount_ - previousCount_) * secondsPerCount_);
}

void FrameTimer::Advance() {
    if (!initialized_) {
        Initialize();
    }
    previousCount_ = currentCount_;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    currentCount_ = now.QuadPart - startCount_;
}

} // namespace vorask
