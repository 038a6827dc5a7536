// GameObject: a named thing placed in the world, with a position, an orientation and its components.
//
// Contract: the game-object list s_gameObjects owns every object of the scene, in creation order. An object
// owns its components through a map keyed by component name (byte-wise order, unique keys); every
// component owns a reference back to its object. Objects and components live until DestroyGameObjects()
// breaks those cycles at exit; nothing else removes an object or a component.
// Single-threaded: objects are created and moved on the frame-loop thread.
#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorask {

class Component;

class GameObject {
public:
    using ComponentMap = std::map<std::string, std::shared_ptr<Component>>;

    // The orientation starts as the identity (1, 0, 0, 0) and the component map empty.
    GameObject(Vector3 position, std::string name);

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Enters the component under its current name. When a component of that name is already present the
    // map is unchanged and this reference is simply dropped; the caller's other references keep it alive.
    void AddComponent(std::shared_ptr<Component> component);

    const std::string& Name() const { return name_; }
    Vector3& Position() { return position_; }
    const Vector3& Position() const { return position_; }
    const Quaternion& Orientation() const { return orientation_; }
    const ComponentMap& Components() const { return components_; }

    // Drops every component reference the object holds. Only exit-time teardown uses it.
    void ReleaseComponents() { components_.clear(); }

private:
    std::string name_;
    Vector3 position_;
    Quaternion orientation_;
    ComponentMap components_;
};

// Every game object of the scene, in creation order; scene assembly appends to it.
extern std::vector<std::shared_ptr<GameObject>> s_gameObjects;

// Exit-time teardown: drops every object's components, then the list, so the reference cycles between
// objects and components are broken and both are destroyed once no registry holds them any more.
void DestroyGameObjects();

} // namespace vorask
