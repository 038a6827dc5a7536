/*
 * Fills the game-object list with the fixed scene. Each object enters the list first, and its
 * components are then created with that object passed in and attached to it. Effects and meshes
 * are named here only by path.
 */
#include "application/Scene.h"

#include "graphics/Camera.h"
#include "graphics/Renderable.h"
#include "scene/GameObject.h"
#include "scene/IKJLController.h"
#include "scene/WSADController.h"

#include <memory>

namespace vorask {

namespace {

constexpr const char* kDefaultEffect = "data/default.effect.binary";
constexpr const char* kTransparentEffect = "data/transparent.effect.binary";
constexpr const char* kBlueBall = "data/blueball.mesh.binary";

// Appends a new object to the game-object list and returns it, the owner of the components made next.
const std::shared_ptr<GameObject>& Spawn(Vector3 position) {
    s_gameObjects.push_back(std::make_shared<GameObject>(position, "default"));
    // The reference is to the list's newest element. BuildScene is done with each one before the
    // next Spawn, so it does not rely on elements keeping their place while the list grows.
    return s_gameObjects.back();
}

void AddRenderable(const std::shared_ptr<GameObject>& object, const char* effect, const char* mesh) {
    object->AddComponent(Graphics::CreateMeshRenderer(object, effect, mesh));
}

} // namespace

void BuildScene() {
    const auto& camera = Spawn({0.0f, 0.0f, 10.0f});
    camera->AddComponent(Graphics::CreateCamera(camera, 0.1f, 100.0f, 60.0f));
    camera->AddComponent(IKJLController::Create(camera));

    const auto& steerable = Spawn({0.0f, 0.0f, 0.0f});
    AddRenderable(steerable, kDefaultEffect, kBlueBall);
    steerable->AddComponent(WSADController::Create(steerable));

    AddRenderable(Spawn({3.0f, 0.0f, 0.0f}), kDefaultEffect, kBlueBall);
    AddRenderable(Spawn({0.0f, -1.0f, 0.0f}), kDefaultEffect, "data/floor.mesh.binary");
    AddRenderable(Spawn({4.0f, 0.0f, 0.0f}), kTransparentEffect, "data/greenball.mesh.binary");
}

} // namespace vorask
