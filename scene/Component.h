// Component: the base of everything a game object owns that gives it behaviour (a controller moves it,
// a renderable draws it, a camera looks from it).
//
// Contract: a component belongs to one game object for its whole life and holds a shared reference to it.
// Its name is its kind ("Main_Camera", "IKJL_Controller", "WSAD_Controller", "MeshRenderer"), set by the
// derived class's constructor; it is empty while only the base is constructed, so a component is added to
// its object only once fully constructed. The only virtual operation is the destructor.
#pragma once

#include <memory>
#include <string>

namespace vorask {

class GameObject;

class Component {
public:
    explicit Component(std::shared_ptr<GameObject> owner);
    virtual ~Component();

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const std::shared_ptr<GameObject>& Owner() const { return owner_; }
    const std::string& Name() const { return name_; }

protected:
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::shared_ptr<GameObject> owner_;
    std::string name_;
};

} // namespace vorask
