// One private Xvfb for every test of a process that talks to X through our Linux layer. SDL keeps its
// display connection until the process ends, so the server must outlive every suite that used it: it is
// started on first use and stopped at exit, and DISPLAY names it from then on.
#pragma once

#include "player/XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vorask::testing_support {

inline player::XServer& PrivateDisplay() {
    static const std::unique_ptr<player::XServer> server = [] {
        auto started = std::make_unique<player::XServer>();
        if (!started->Running()) {
            ADD_FAILURE() << "no private display: " << started->Error();
        }
        setenv("DISPLAY", started->DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        return started;
    }();
    return *server;
}

} // namespace vorask::testing_support
