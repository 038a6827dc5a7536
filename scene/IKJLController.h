// IKJLController: moves its object by the keys J, L, K, I, 2 world units per second per axis. It steers
// the camera: J and L move it along x, K and I along z (never along y).
#pragma once

#include "scene/KeyController.h"

#include <memory>

namespace vorask {

class GameObject;

class IKJLController : public KeyController {
public:
    // Creates the controller, enters it in s_controllers under "IKJL_Controller" and returns it; the
    // caller adds it to owner.
    static std::shared_ptr<IKJLController> Create(std::shared_ptr<GameObject> owner);

    explicit IKJLController(std::shared_ptr<GameObject> owner);
};

} // namespace vorask
