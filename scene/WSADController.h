// WSADController: moves its object by the keys A, D, W, S, F, R, 2 world units per second per axis. It steers
// a sphere: A and D move it along x, W and S along y, F and R along z.
#pragma once

#include "scene/KeyController.h"

#include <memory>

namespace vorask {

class GameObject;

class WSADController : public KeyController {
public:
    // Creates the controller, enters it in s_controllers under "WSAD_Controller" and returns it; the
    // caller adds it to owner.
    static std::shared_ptr<WSADController> Create(std::shared_ptr<GameObject> owner);

    explicit WSADController(std::shared_ptr<GameObject> owner);
};

} // namespace vorask
