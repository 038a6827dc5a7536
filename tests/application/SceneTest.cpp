/*
 * Checks that BuildScene fills the object list and the camera, controller and renderable
 * registries, and that ReleaseScene frees what was built. These lists are global, so TearDown
 * releases the scene again even after a test that already did, and a second release must be
 * harmless. Objects are matched by their index in s_gameObjects: 0 carries the camera, 1 to 4 are
 * drawn.
 */
#include "application/Scene.h"
#include "graphics/Camera.h"
#include "graphics/Device.h"
#include "graphics/Renderable.h"
#include "graphics/Teardown.h"
#include "scene/Controller.h"
#include "scene/GameObject.h"

#include "support/SystemTest.h"

#include <gmock/gmock.h>

namespace vorask {
namespace {

using testing::ElementsAre;

class SceneTest : public testing_support::SystemTest {
protected:
    void TearDown() override {
        Graphics::ReleaseScene();
        SystemTest::TearDown();
    }
};

TEST_F(SceneTest, HoldsOneCurrentCameraTwoControllersAndFourRenderablesInCreationOrder) {
    BuildScene(); // no device and no data/: the renderables are made all the same, empty

    ASSERT_EQ(s_gameObjects.size(), 5u);
    std::vector<Vector3> positions;
    for (const auto& object : s_gameObjects) {
        positions.push_back(object->Position());
        EXPECT_EQ(object->Name(), "default");
        EXPECT_EQ(object->Orientation(), Quaternion(1, 0, 0, 0));
    }
    EXPECT_THAT(positions, ElementsAre(Vector3(0, 0, 10), Vector3(0, 0, 0), Vector3(3, 0, 0),
                                       Vector3(0, -1, 0), Vector3(4, 0, 0)));

    ASSERT_EQ(Graphics::s_cameras.size(), 1u);
    EXPECT_EQ(Graphics::s_cameras.begin()->second, Graphics::s_currentCamera);
    EXPECT_EQ(Graphics::s_currentCamera->Owner(), s_gameObjects[0]);
    EXPECT_FLOAT_EQ(Graphics::s_currentCamera->NearPlane(), 0.1f);
    EXPECT_FLOAT_EQ(Graphics::s_currentCamera->FarPlane(), 100.0f);

    std::vector<std::string> controllers;
    std::vector<GameObject*> controlled;
    for (const auto& [name, controller] : s_controllers) {
        controllers.push_back(name);
        controlled.push_back(controller->Owner().get());
    }
    EXPECT_THAT(controllers, ElementsAre("IKJL_Controller", "WSAD_Controller"));
    EXPECT_THAT(controlled, ElementsAre(s_gameObjects[0].get(), s_gameObjects[1].get()));

    std::vector<GameObject*> drawn;
    for (const auto& [name, renderable] : Graphics::s_renderables) {
        drawn.push_back(renderable->Owner().get());
        EXPECT_EQ(renderable->Mesh(), nullptr) << "no data/ here";
    }
    // The registry is walked by name, then by insertion, so creation order appears here only while
    // the names do not sort otherwise.
    EXPECT_THAT(drawn, ElementsAre(s_gameObjects[1].get(), s_gameObjects[2].get(), s_gameObjects[3].get(),
                                   s_gameObjects[4].get()));

    std::vector<std::string> cameraComponents;
    for (const auto& [name, component] : s_gameObjects[0]->Components()) {
        cameraComponents.push_back(name);
    }
    EXPECT_THAT(cameraComponents, ElementsAre("IKJL_Controller", "Main_Camera")) << "byte order";
}

TEST_F(SceneTest, ReleaseLeavesNothingAlive) {
    BuildScene();
    // Weak pointers watch without owning; a shared one would itself keep the object alive. Objects
    // and components hold each other, so expiry proves that ReleaseScene broke the cycle.
    std::weak_ptr<GameObject> camera = s_gameObjects[0];
    std::weak_ptr<Graphics::Renderable> renderable = Graphics::s_renderables.begin()->second;

    Graphics::ReleaseScene();

    EXPECT_TRUE(camera.expired());
    EXPECT_TRUE(renderable.expired());
    EXPECT_EQ(Graphics::s_currentCamera, nullptr);
    EXPECT_TRUE(s_controllers.empty());
}

} // namespace
} // namespace vorask
