/*
 * Empties the registries and camera references, then destroys the game objects, and calls ShutDown
 * last, because mesh destructors still use TriangleMesh::s_device.
 */
#include "graphics/Teardown.h"

#include "graphics/Camera.h"
#include "graphics/Device.h"
#include "graphics/Renderable.h"
#include "scene/Controller.h"
#include "scene/GameObject.h"

namespace vorask::Graphics {

void ReleaseScene() {
    ClearRenderables();
    ResetLastDrawn();
    ClearControllers();
    s_cameras.clear();
    s_currentCamera.reset();
    DestroyGameObjects();
    ShutDown();
}

} // namespace vorask::Graphics
