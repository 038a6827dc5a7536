// Controller: the components that move their game object once per frame, and the controller registry.
//
// Contract: every controller is entered in s_controllers when its factory creates it; the frame loop calls
// UpdateControllers() once per idle frame, before drawing, which updates them in registry order (name
// order, then creation order). ClearControllers() drops the registry's references at teardown; the
// controllers stay alive as components of their objects. Single-threaded, no allocation per update.
#pragma once

#include "scene/Component.h"
#include "scene/Registry.h"

namespace vorask {

class Controller : public Component {
public:
    using Component::Component;
    ~Controller() override;

    // One frame of behaviour; the base class does nothing.
    virtual void Update();
};

extern Registry<Controller> s_controllers;

void UpdateControllers();
void ClearControllers();

} // namespace vorask
