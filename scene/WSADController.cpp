/*
 * Binds six keys, a pair for each axis, in a table that KeyController reads on every update.
 */
#include "scene/WSADController.h"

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
    return KeyController::Create<WSADController>(std::move(owner));
}

// The base keeps only a span, so kBindings needs static storage to outlive every controller.
WSADController::WSADController(std::shared_ptr<GameObject> owner)
    : KeyController(std::move(owner), "WSAD_Controller", kBindings) {}

} // namespace vorask
