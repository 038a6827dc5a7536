/*
 * Moves the owner along all three axes by polling six keys once per update and scaling the summed
 * velocity by the elapsed time.
 */
#include "scene/WSADController.h"

#include "scene/GameObject.h"
#include "scene/KeyBindings.h"

namespace vorask {

namespace {

constexpr float kSpeed = 2.0f;

// Queried in this order every update.
constexpr KeyBinding kBindings[] = {
    {'a', 0, -kSpeed}, {'d', 0, +kSpeed}, {'w', 1, +kSpeed},
    {'s', 1, -kSpeed}, {'f', 2, +kSpeed}, {'r', 2, -kSpeed},
};

} // namespace

std::shared_ptr<WSADController> WSADController::Create(std::shared_ptr<GameObject> owner) {
    auto controller = std::make_shared<WSADController>(std::move(owner));
    s_controllers.emplace(controller->Name(), controller);
    return controller;
}

WSADController::WSADController(std::shared_ptr<GameObject> owner) : Controller(std::move(owner)) {
    SetName("WSAD_Controller");
}

void WSADController::Update() {
    // Bindings sum per axis: a with d gives -2 + 2 = 0, while a with w gives (-2, 2, 0), each axis
    // keeping its full rate.
    const Vector3 velocity = VelocityFromKeys(kBindings);
    const float dt = timer_.DeltaSeconds();
    timer_.Advance();
    Owner()->Position() += velocity * dt;
}

} // namespace vorask
