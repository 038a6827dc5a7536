// WSADController: moves its object by the keys A, D, W, S, F, R, 2 world units per second per axis. It steers
// a sphere: A and D move it along x, W and S along y, F and R along z.
#pragma once

#include "scene/Controller.h"
#include "scene/FrameTimer.h"

#include <memory>

namespace vorask {

class GameObject;

class WSADController : public Controller {
public:
    // Creates the controller, enters it in s_controllers under "WSAD_Controller" and returns it; the
    // caller adds it to owner.
    static std::shared_ptr<WSADController> Create(std::shared_ptr<GameObject> owner);

    explicit WSADController(std::shared_ptr<GameObject> owner);

    // Moves the owner by the held keys times the interval between the timer's two previous samples.
    void Update() override;

private:
    FrameTimer timer_;
};

} // namespace vorask
