// KeyController: the controller IKJLController and WSADController share. It moves its object by the held
// keys of its bindings (KeyBindings.h), each a velocity along one axis, times the interval between its
// timer's two previous samples.
//
// Contract: the bindings are a static table of the derived class, read on every update; the name is the
// derived class's kind. Create<T> makes a T, enters it in s_controllers under its name and returns it; the
// caller adds it to its object.
#pragma once

#include "scene/Controller.h"
#include "scene/FrameTimer.h"
#include "scene/KeyBindings.h"

#include <memory>
#include <span>
#include <string>

namespace vorask {

class GameObject;

class KeyController : public Controller {
public:
    // Moves the owner by the held keys times the interval between the timer's two previous samples.
    void Update() override;

protected:
    KeyController(std::shared_ptr<GameObject> owner, std::string name, std::span<const KeyBinding> bindings);

    template <typename T>
    static std::shared_ptr<T> Create(std::shared_ptr<GameObject> owner) {
        auto controller = std::make_shared<T>(std::move(owner));
        s_controllers.emplace(controller->Name(), controller);
        return controller;
    }

private:
    std::span<const KeyBinding> bindings_;
    FrameTimer timer_;
};

} // namespace vorask
