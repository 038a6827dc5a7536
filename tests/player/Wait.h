// Bounded waits for tests that watch another process: poll a condition instead of sleeping a fixed time,
// and fail on time-out instead of waiting forever.
#pragma once

#include <chrono>
#include <thread>

namespace vorask::player {

// How long a program under test may take to show its window: Wine starts in a second or two on an idle
// machine and in half a minute or more on one loaded with other test processes.
inline constexpr std::chrono::seconds kStartTimeout{90};

// Polls condition every 20 ms until it holds or timeout has passed; whether it held.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace vorask::player
