/*
 * Turns the keys held at each update into a displacement of the owner, added directly to its
 * position.
 */
#include "scene/IKJLController.h"

#include "scene/GameObject.h"
#include "scene/KeyBindings.h"

namespace vorask {

namespace {

constexpr float kSpeed = 2.0f;

// Queried in this order every update.
constexpr KeyBinding kBindings[] = {
    {'j', 0, -kSpeed},
    {'l', 0, +kSpeed},
    {'k', 2, +kSpeed},
    {'i', 2, -kSpeed},
};

} // namespace

std::shared_ptr<IKJLController> IKJLController::Create(std::shared_ptr<GameObject> owner) {
    auto controller = std::make_shared<IKJLController>(std::move(owner));
    s_controllers.emplace(controller->Name(), controller);
    return controller;
}

IKJLController::IKJLController(std::shared_ptr<GameObject> owner) : Controller(std::move(owner)) {
    SetName("IKJL_Controller");
}

void IKJLController::Update() {
    const Vector3 velocity = VelocityFromKeys(kBindings);
    // Read before Advance, so the step uses the interval between the two earlier samples and the
    // first update moves nothing; with 0.5 s a held j gives -2 * 0.5 = -1 along x.
    const float dt = timer_.DeltaSeconds();
    timer_.Advance();
    Owner()->Position() += velocity * dt;
}

} // namespace vorask
