/*
 * Runs Graphics::Initialize, Render and ShutDown against a fake Direct3D 9 that records calls, and
 * compares that record and the static pointers with what each step should leave behind. The
 * fixture hands a test a window and an empty call log, and its tear-down shuts the graphics down
 * before the system fixture goes. The device, the window and the render registry are statics, so
 * what a test leaves in them would reach the next one.
 */
#include "graphics/Device.h"
#include "graphics/Renderable.h"
#include "graphics/ShaderCollection.h"
#include "graphics/TriangleMesh.h"

#include "support/SystemTest.h"

#include <gmock/gmock.h>

namespace vorask {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class DeviceTest : public testing_support::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        window_ = CreateTestWindow();
        // Drops whatever the set-up recorded, so a test can match the whole log from its own first
        // call on.
        fake::ClearCalls();
    }

    void TearDown() override {
        // Tests that end with a live device rely on this; after a test's own ShutDown it makes no
        // further calls.
        Graphics::ShutDown();
        SystemTest::TearDown();
    }

    HWND window_ = nullptr;
};

// ElementsAre matches the complete log in order, so an extra, missing or moved call fails the
// test. The zero back-buffer size in a windowed device makes Direct3D take the size from the
// window's client area.
TEST_F(DeviceTest, InitializeCreatesTheWindowedDeviceAndSetsTheDepthStates) {
    ASSERT_TRUE(Graphics::Initialize(window_));

    // The handle can differ from run to run, so it is formatted as the fake prints it. It is
    // expected twice: as the focus window and as hDeviceWindow.
    const std::string w = fake::Format(window_);
    EXPECT_THAT(
        fake::CallTexts(),
        ElementsAre("Direct3DCreate9(32)",
                    "IDirect3D9::CreateDevice(0, 1, " + w +
                        ", 0x40, BackBufferWidth=0, BackBufferHeight=0, BackBufferFormat=22, "
                        "BackBufferCount=1, MultiSampleType=0, MultiSampleQuality=0, SwapEffect=1, "
                        "hDeviceWindow=" +
                        w +
                        ", Windowed=1, EnableAutoDepthStencil=1, AutoDepthStencilFormat=80, Flags=0x0, "
                        "FullScreen_RefreshRateInHz=0, PresentationInterval=0x0, out)",
                    "IDirect3DDevice9::SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE)",
                    "IDirect3DDevice9::SetRenderState(D3DRS_ZWRITEENABLE, TRUE)",
                    "IDirect3DDevice9::SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL)"));
    EXPECT_EQ(Graphics::s_renderingWindow, window_);
    ASSERT_NE(Graphics::s_device, nullptr);
    // Meshes and shaders use their own static copies of the device pointer, so Initialize has to
    // set these too and ShutDown has to clear them.
    EXPECT_EQ(Graphics::TriangleMesh::s_device, Graphics::s_device);
    EXPECT_EQ(Graphics::ShaderCollection::s_device, Graphics::s_device);
}

TEST_F(DeviceTest, FailedCreationLeavesNothingAllocated) {
    for (const char* service : {"Direct3DCreate9", "IDirect3D9::CreateDevice"}) {
        fake::Reset();
        // The fixture's SetUp ran once, before the loop, so each round repeats it by hand on a
        // reset fake, which also gives it a new window.
        SetUp();
        fake::FailCall(service, 1, static_cast<std::uint32_t>(D3DERR_NOTAVAILABLE));

        EXPECT_FALSE(Graphics::Initialize(window_)) << service;

        // In the second round the Direct3D object already exists when CreateDevice fails, so
        // Initialize itself must have released it: no ShutDown has run yet.
        EXPECT_THAT(fake::LiveObjects(), IsEmpty()) << service;
        EXPECT_EQ(Graphics::s_direct3D, nullptr);
        EXPECT_EQ(Graphics::s_device, nullptr);
        EXPECT_EQ(Graphics::TriangleMesh::s_device, nullptr);
    }
    // Checked after the loop, so it speaks for the last round, in which CreateDevice failed.
    EXPECT_EQ(Graphics::s_renderingWindow, nullptr) << "a failed device creation shuts down completely";
}

TEST_F(DeviceTest, FrameClearsToOpaqueBlackDrawsInOneSceneAndPresents) {
    ASSERT_TRUE(Graphics::Initialize(window_));
    fake::ClearCalls();

    Graphics::Render();
    Graphics::Render();

    // Nothing is in the scene, so EndScene follows BeginScene directly. The clear depth of 1 is
    // the farthest, so geometry passes the less-or-equal test.
    const std::vector<std::string> frame = {"IDirect3DDevice9::Clear(0, null, 0x3, 0xff000000, 1, 0)",
                                            "IDirect3DDevice9::BeginScene()", "IDirect3DDevice9::EndScene()",
                                            "IDirect3DDevice9::Present(null, null, null, null)"};
    std::vector<std::string> twoFrames = frame;
    twoFrames.insert(twoFrames.end(), frame.begin(), frame.end());
    EXPECT_EQ(fake::CallTexts(), twoFrames);
}

TEST_F(DeviceTest, ShutDownReleasesDeviceThenDirect3DAndForgetsEverything) {
    ASSERT_TRUE(Graphics::Initialize(window_));
    s_gameObjects.push_back(std::make_shared<GameObject>(Vector3{}, "default"));
    // The test creates neither file, so the renderable owns no Direct3D object and the log below
    // holds just the two releases.
    auto renderable = std::make_shared<Graphics::Renderable>(s_gameObjects.back(), "none.effect.binary",
                                                             "none.mesh.binary", "MeshRenderer");
    Graphics::s_renderables.emplace("MeshRenderer", renderable);
    Graphics::s_lastDrawn = renderable;
    fake::ClearCalls();

    EXPECT_TRUE(Graphics::ShutDown());

    // The device goes before the Direct3D object that created it.
    EXPECT_THAT(fake::CallTexts(), ElementsAre("IDirect3DDevice9::Release()", "IDirect3D9::Release()"));
    EXPECT_THAT(fake::LiveObjects(), IsEmpty());
    EXPECT_TRUE(Graphics::s_renderables.empty());
    EXPECT_EQ(Graphics::s_lastDrawn, nullptr);
    EXPECT_EQ(Graphics::s_device, nullptr);
    EXPECT_EQ(Graphics::s_direct3D, nullptr);
    EXPECT_EQ(Graphics::s_renderingWindow, nullptr);
    EXPECT_EQ(Graphics::TriangleMesh::s_device, nullptr);
    EXPECT_EQ(Graphics::ShaderCollection::s_device, nullptr);

    fake::ClearCalls();
    EXPECT_TRUE(Graphics::ShutDown()) << "a second shutdown changes nothing";
    EXPECT_THAT(fake::Calls(), IsEmpty());
}

// Without a device ShutDown still returns true, but it returns before clearing the registry.
TEST_F(DeviceTest, ShutDownBeforeInitializeOnlyForgetsTheWindow) {
    Graphics::s_renderingWindow = window_;
    s_gameObjects.push_back(std::make_shared<GameObject>(Vector3{}, "default"));
    Graphics::s_renderables.emplace(
        "MeshRenderer", std::make_shared<Graphics::Renderable>(s_gameObjects.back(), "none.effect.binary",
                                                               "none.mesh.binary", "MeshRenderer"));

    EXPECT_TRUE(Graphics::ShutDown());

    EXPECT_EQ(Graphics::s_renderingWindow, nullptr);
    EXPECT_EQ(Graphics::s_renderables.size(), 1u) << "the render registry is not touched";
    EXPECT_THAT(fake::Calls(), IsEmpty());
    // ShutDown in the tear-down would leave this entry too, as there is no device, so the test
    // removes it itself.
    Graphics::ClearRenderables();
}

} // namespace
} // namespace vorask
