/*
 * Moves the caller's owner reference into the component, which keeps it.
 */
#include "scene/Component.h"

namespace vorask {

Component::Component(std::shared_ptr<GameObject> owner) : owner_(std::move(owner)) {}

Component::~Component() = default;

} // namespace vorask
