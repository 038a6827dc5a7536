// Camera: the component an object looks from. Its owner's position is the eye; the view is always
// axis-aligned, looking along world -z with +x right and +y up. The first camera created is the current
// camera for the rest of the run.
#pragma once

#include "scene/Component.h"
#include "scene/Registry.h"

#include <memory>

namespace vorask::Graphics {

class Camera : public Component {
public:
    // fieldOfViewDegrees is the full vertical angle; it is stored in radians.
    Camera(std::shared_ptr<GameObject> owner, float nearPlane, float farPlane, float fieldOfViewDegrees,
           std::string name);
    ~Camera() override;

    float NearPlane() const { return nearPlane_; }
    float FarPlane() const { return farPlane_; }
    float FieldOfView() const { return fieldOfView_; }

private:
    float nearPlane_;
    float farPlane_;
    float fieldOfView_;
};

extern Registry<Component> s_cameras;
extern std::shared_ptr<Camera> s_currentCamera;

// A camera named "Main_Camera", current if it is the first, entered in s_cameras; the caller adds it to
// owner.
std::shared_ptr<Camera> CreateCamera(std::shared_ptr<GameObject> owner, float nearPlane, float farPlane,
                                     float fieldOfViewDegrees);

} // namespace vorask::Graphics
