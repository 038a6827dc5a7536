/*
 * Walks the controller registry to run each entry's virtual Update, and empties it on
 * ClearControllers.
 */
#include "scene/Controller.h"

namespace vorask {

Registry<Controller> s_controllers;

Controller::~Controller() = default;

void Controller::Update() {}

void UpdateControllers() {
    for (const auto& [name, controller] : s_controllers) {
        controller->Update();
    }
}

void ClearControllers() {
    s_controllers.clear();
}

} // namespace vorask
