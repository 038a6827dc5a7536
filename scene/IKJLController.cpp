/*
 * Supplies KeyController with a fixed table of four keys, which its Update turns into motion along
 * x and z.
 */
#include "scene/IKJLController.h"

namespace vorask {

namespace {

// Rates of held keys add up, so j and l together give -2 + 2 = 0.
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
    return KeyController::Create<IKJLController>(std::move(owner));
}

IKJLController::IKJLController(std::shared_ptr<GameObject> owner)
    : KeyController(std::move(owner), "IKJL_Controller", kBindings) {}

} // namespace vorask
