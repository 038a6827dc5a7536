#include "scene/GameObject.h"

#include "scene/Component.h"

namespace vorask {

std::vector<std::shared_ptr<GameObject>> s_gameObjects;

GameObject::GameObject(Vector3 position, std::string name)
    : name_(std::move(name)), position_(position), orientation_(Quaternion::Identity()) {}

void GameObject::AddComponent(std::shared_ptr<Component> component) {
    // The key is read now: the derived constructor has set the name by the time a factory returns.
    components_.try_emplace(component->Name(), component);
}

void DestroyGameObjects() {
    for (const std::shared_ptr<GameObject>& object : s_gameObjects) {
        object->ReleaseComponents();
    }
    s_gameObjects.clear();
}

} // namespace vorask
