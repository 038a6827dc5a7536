/*
 * Moves the owner on each update by its summed key velocities times the timer's delta.
 */
#include "scene/KeyController.h"

#include "scene/GameObject.h"

namespace vorask {

KeyController::KeyController(std::shared_ptr<GameObject> owner, std::string name,
                             std::span<const KeyBinding> bindings)
    : Controller(std::move(owner)), bindings_(bindings) {
    SetName(std::move(name));
}

void KeyController::Update() {
    const Vector3 velocity = VelocityFromKeys(bindings_);
    const float dt = timer_.DeltaSeconds();
    // Sampled after the delta is read, so the interval ending now moves the object next update.
    timer_.Advance();
    Owner()->Position() += velocity * dt;
}

} // namespace vorask
