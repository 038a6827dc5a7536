/*
 * Builds cameras with their angle converted to radians (90 degrees becomes about 1.5708) and
 * shares each with a registry, the first also with the current-camera pointer that effects read
 * when uploading transforms.
 */
#include "graphics/Camera.h"

namespace vorask::Graphics {

Registry<Component> s_cameras;
std::shared_ptr<Camera> s_currentCamera;

Camera::Camera(std::shared_ptr<GameObject> owner, float nearPlane, float farPlane, float fieldOfViewDegrees,
               std::string name)
    : Component(std::move(owner)), nearPlane_(nearPlane), farPlane_(farPlane),
      fieldOfView_((fieldOfViewDegrees * 3.1415927f) / 180.0f) {
    SetName(std::move(name));
}

Camera::~Camera() = default;

std::shared_ptr<Camera> CreateCamera(std::shared_ptr<GameObject> owner, float nearPlane, float farPlane,
                                     float fieldOfViewDegrees) {
    auto camera =
        std::make_shared<Camera>(std::move(owner), nearPlane, farPlane, fieldOfViewDegrees, "Main_Camera");
    if (!s_currentCamera) {
        // This share keeps the camera alive whatever becomes of the caller's copy.
        s_currentCamera = camera;
    }
    s_cameras.emplace("Main_Camera", camera);
    return camera;
}

} // namespace vorask::Graphics
